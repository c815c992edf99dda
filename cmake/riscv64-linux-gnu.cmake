# 64-bit RISC-V, built with Debian's cross toolchain (g++-riscv64-linux-gnu)
# for its user-space ABI (rv64gc, lp64d) and run under qemu-user
# (qemu-riscv64).  The object checks also compile the routine for the
# kernel ISA (lib/libkern/CMakeLists.txt).
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(vorn_triplet riscv64-linux-gnu)
set(vorn_qemu qemu-riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
