# SPDX-License-Identifier: MIT
# Cross-build for 64-bit Windows with Debian's mingw-w64 (package g++-mingw-w64-x86-64).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VELMORA_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VELMORA_MINGW_PREFIX}-gcc)
set(CMAKE_CXX_COMPILER ${VELMORA_MINGW_PREFIX}-g++)
set(CMAKE_RC_COMPILER ${VELMORA_MINGW_PREFIX}-windres)

# Only the cross tool chain's own headers and libraries: the host's /usr/include must never leak in.
set(CMAKE_FIND_ROOT_PATH /usr/${VELMORA_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained file: no libgcc, libstdc++ or winpthread DLLs beside the program. A
# screen saver has no console; under Wine a GUI program's standard output still reaches the shell.
# No link time in the PE header, so that two builds of one commit are byte-identical.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -mwindows -Wl,--no-insert-timestamp")
