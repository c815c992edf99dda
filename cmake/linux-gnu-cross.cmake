# What every toolchain file beside this one shares: Debian's cross compiler
# for the triplet (g++-<triplet>), the target's libraries and headers under
# /usr/<triplet>, and qemu-user to run the target's programs.  The including
# file sets CMAKE_SYSTEM_PROCESSOR, vorn_triplet and vorn_qemu.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${vorn_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${vorn_triplet}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${vorn_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# CTest runs every target program through this; -L finds the target's
# dynamic loader and C library.
find_program(VORN_QEMU ${vorn_qemu} REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${VORN_QEMU};-L;/usr/${vorn_triplet}")
