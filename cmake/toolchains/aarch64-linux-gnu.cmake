# Cross build for Linux on 64-bit ARM with Debian's g++-aarch64-linux-gnu.
# The tool is linked statically (QUARZSET_STATIC); every program runs under
# qemu user emulation, so ctest runs the unit tests and the end-to-end cases
# as on the build machine.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(QUARZSET_CROSS_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${QUARZSET_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${QUARZSET_CROSS_TRIPLE}-g++)

# The target's headers and libraries come with the cross compiler.
set(CMAKE_FIND_ROOT_PATH /usr/${QUARZSET_CROSS_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -L gives the dynamically linked test programs the target's loader and
# libraries; the static tool does not need it.
find_program(QUARZSET_QEMU_AARCH64 NAMES qemu-aarch64 qemu-aarch64-static)
if(QUARZSET_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${QUARZSET_QEMU_AARCH64} -L /usr/${QUARZSET_CROSS_TRIPLE})
endif()

# A Debian package made from this build is one for arm64.
set(QUARZSET_DEB_ARCHITECTURE arm64 CACHE STRING "Debian architecture of the package")
