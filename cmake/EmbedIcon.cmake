# SPDX-License-Identifier: GPL-2.0-or-later
# embed_icon(OUTPUT ID DIR SIZES...): writes the pointer table of one icon
# whose pictures are DIR/varek-<size>.png, each embedded as a byte array.
# It runs when CMake configures; a changed picture configures again.
function(embed_icon output id dir)
    set(code "// Generated from the icon's PNG files; do not edit.\n")
    string(APPEND code "#include \"resources/ids.h\"\n#include \"resources/tables.h\"\n\nnamespace {\n\n")
    set(entries "")
    foreach(size IN LISTS ARGN)
        set(png ${dir}/varek-${size}.png)
        set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${png})
        file(READ ${png} hex HEX)
        string(REGEX REPLACE "(..)" "0x\\1," hex "${hex}")
        string(APPEND code "const BYTE abPng${size}[] = {\n    ${hex}\n};\n\n")
        string(APPEND entries "    {${size}, ${size}, abPng${size}, sizeof abPng${size}},\n")
    endforeach()
    string(APPEND code "const ICONIMAGEDEF aImages[] = {\n${entries}};\n\n}  // namespace\n\n")
    string(APPEND code "const POINTERDEF aPointers[] = {\n    {${id}, aImages, sizeof aImages / sizeof aImages[0]},\n};\n")
    string(APPEND code "const USHORT cPointers = sizeof aPointers / sizeof aPointers[0];\n")
    file(CONFIGURE OUTPUT ${output} CONTENT "${code}" @ONLY)
endfunction()
