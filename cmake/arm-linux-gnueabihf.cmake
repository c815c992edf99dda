# 32-bit little-endian Arm, hard-float ABI, built with Debian's cross
# toolchain (g++-arm-linux-gnueabihf), whose code is Thumb-2 by default, and
# run under qemu-user (qemu-arm).
set(CMAKE_SYSTEM_PROCESSOR arm)
set(vorn_triplet arm-linux-gnueabihf)
set(vorn_qemu qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
