# SPDX-License-Identifier: GPL-2.0-or-later
# A sanitizer's report names each frame, inlined ones too, from the line
# tables alone (-g1): the code is the same as with full debug information,
# and the build takes a good part less time. These builds link with lld,
# several times faster than the system's linker, which the normal build and
# the package keep.
if(VAREK_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined -g1)
    add_link_options(-fsanitize=address,undefined -fuse-ld=lld)
elseif(VAREK_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer -g1)
    add_link_options(-fsanitize=thread -fuse-ld=lld)
elseif(NOT VAREK_SANITIZE STREQUAL "")
    message(FATAL_ERROR "VAREK_SANITIZE must be address, thread or empty")
endif()
