# 32-bit big-endian MIPS (o32), built with Debian's cross toolchain
# (g++-mips-linux-gnu) and run under qemu-user (qemu-mips).
set(CMAKE_SYSTEM_PROCESSOR mips)
set(vorn_triplet mips-linux-gnu)
set(vorn_qemu qemu-mips)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
