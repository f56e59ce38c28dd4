# SPDX-License-Identifier: GPL-2.0-or-later
# Fuzz builds: -DVAREK_FUZZ=ON with clang. Every object carries libFuzzer's
# coverage and AddressSanitizer+UBSan; only the fuzz targets link libFuzzer's
# main. Line tables (-g1) are all that a finding's report needs; lld links,
# as in the sanitizer builds.
option(VAREK_FUZZ "Build the fuzz targets (needs clang)" OFF)
if(VAREK_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        message(FATAL_ERROR "VAREK_FUZZ needs clang: -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14")
    endif()
    if(NOT VAREK_SANITIZE STREQUAL "")
        message(FATAL_ERROR "VAREK_FUZZ brings its own sanitizers: leave VAREK_SANITIZE empty")
    endif()
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined -g1)
    add_link_options(-fsanitize=address,undefined -fuse-ld=lld)
endif()
