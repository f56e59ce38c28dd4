# SPDX-License-Identifier: GPL-2.0-or-later
# Compiles through ccache where it is installed, unless a launcher is given.
# The test programs share a precompiled header, which ccache caches only when
# told that its defines and time macros may be taken as they are. Paths are
# taken relative to the tree, so that a copy of the tree (the package build's)
# finds what the tree's own builds compiled.
find_program(VAREK_CCACHE ccache)
if(VAREK_CCACHE AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
    set(launcher ${CMAKE_COMMAND} -E env CCACHE_SLOPPINESS=pch_defines,time_macros
        CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} ${VAREK_CCACHE})
    set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
endif()
