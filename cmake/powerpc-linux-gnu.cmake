# 32-bit big-endian PowerPC, built with Debian's cross toolchain
# (g++-powerpc-linux-gnu) and run under qemu-user (qemu-ppc).
set(CMAKE_SYSTEM_PROCESSOR powerpc)
set(vorn_triplet powerpc-linux-gnu)
set(vorn_qemu qemu-ppc)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
