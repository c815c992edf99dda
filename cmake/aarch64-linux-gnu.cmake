# 64-bit little-endian Arm, built with Debian's cross toolchain
# (g++-aarch64-linux-gnu) and run under qemu-user (qemu-aarch64).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(vorn_triplet aarch64-linux-gnu)
set(vorn_qemu qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
