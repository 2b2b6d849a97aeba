# Cross build for 64-bit Windows with Debian's g++-mingw-w64-x86-64. The
# program is linked statically (no MinGW runtime DLL beside it) and runs under
# Wine for the end-to-end cases.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUARZSET_CROSS_TRIPLE x86_64-w64-mingw32)
# The compilers with POSIX threads: GoogleTest needs std::mutex, which the
# default (win32) thread model lacks. The tool itself starts no thread.
set(CMAKE_C_COMPILER ${QUARZSET_CROSS_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUARZSET_CROSS_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${QUARZSET_CROSS_TRIPLE}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QUARZSET_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Wine runs the programs; the project's CMake file gives it a prefix of its
# own inside the build tree (see QUARZSET_WINE_PREFIX there).
find_program(QUARZSET_WINE NAMES wine wine64)
if(QUARZSET_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUARZSET_WINE})
endif()
