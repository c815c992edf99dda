# 32-bit x86, built with Debian's cross toolchain (g++-i686-linux-gnu)
# and run under qemu-user (qemu-i386), like every other target, rather
# than on the host's own 32-bit support, which not every machine has.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(vorn_triplet i686-linux-gnu)
set(vorn_qemu qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/linux-gnu-cross.cmake)
