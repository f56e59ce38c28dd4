# SPDX-License-Identifier: GPL-2.0-or-later
# GCC before 13 drops the headers' diagnostic pragmas from a precompiled
# header: the false warnings that libstdc++ silences in its string code would
# stop the build, so code compiled with one is compiled without them.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    set(varek_precompiled_options -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread)
endif()

# varek_precompiled_qt(TARGET): in the sanitizer and fuzz builds the target's
# sources start from a precompiled header of Qt and the standard library,
# which takes about half off their compile. The normal build compiles them
# without it, with every warning, as the package is built.
function(varek_precompiled_qt target)
    if(VAREK_SANITIZE STREQUAL "" AND NOT VAREK_FUZZ)
        return()
    endif()
    target_precompile_headers(${target} PRIVATE
        <QApplication> <QDir> <QFile> <QFileInfo> <QRegularExpression> <QString> <QTimer> <QWidget>
        <algorithm> <cstring> <filesystem> <functional> <map> <memory> <string> <vector>)
    target_compile_options(${target} PRIVATE ${varek_precompiled_options})
endfunction()
