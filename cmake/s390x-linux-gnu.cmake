# 64-bit big-endian IBM Z, built with Debian's cross toolchain
# (g++-s390x-linux-gnu) and run under qemu-user (qemu-s390x).
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(vorn_triplet s390x-linux-gnu)
set(vorn_qemu qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
