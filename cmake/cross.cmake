# SPDX-License-Identifier: BSD-2-Clause
# The toolchain of any target of the table (targets/), named with
# -DVORN_TARGET=NAME: Debian's cross compiler for its triplet
# (g++-<triplet>), or Clang for it with -DVORN_COMPILER=clang; the target's
# libraries and headers under /usr/<triplet>; and qemu-user to run its
# programs.
if(NOT VORN_TARGET)
	message(FATAL_ERROR "cmake/cross.cmake: name the target with -DVORN_TARGET=NAME (tools/targets list)")
endif()
# try_compile reads this file again, in a project of its own.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VORN_TARGET VORN_COMPILER VORN_CLANG)
include(${CMAKE_CURRENT_LIST_DIR}/targets.cmake)
vorn_targets(vorn_triplet get ${VORN_TARGET} triplet)
vorn_targets(vorn_processor get ${VORN_TARGET} processor)
vorn_targets(vorn_qemu get ${VORN_TARGET} qemu)

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR ${vorn_processor})
if(VORN_COMPILER STREQUAL "clang")
	if(NOT VORN_CLANG)
		set(VORN_CLANG clang-19)
	endif()
	vorn_targets(vorn_clang_target get ${VORN_TARGET} clang)
	vorn_targets(vorn_clang_flags get ${VORN_TARGET} clang-flags)
	set(CMAKE_C_COMPILER ${VORN_CLANG})
	string(REPLACE "clang" "clang++" CMAKE_CXX_COMPILER ${VORN_CLANG})
	set(CMAKE_C_COMPILER_TARGET ${vorn_clang_target})
	set(CMAKE_CXX_COMPILER_TARGET ${vorn_clang_target})
	set(CMAKE_C_FLAGS_INIT "${vorn_clang_flags}")
	set(CMAKE_CXX_FLAGS_INIT "${vorn_clang_flags}")
	# The target's own binutils, which read its objects as GCC's do.
	set(CMAKE_OBJCOPY ${vorn_triplet}-objcopy CACHE FILEPATH "")
	set(CMAKE_NM ${vorn_triplet}-nm CACHE FILEPATH "")
	set(CMAKE_OBJDUMP ${vorn_triplet}-objdump CACHE FILEPATH "")
	set(CMAKE_READELF ${vorn_triplet}-readelf CACHE FILEPATH "")
	set(CMAKE_AR ${vorn_triplet}-ar CACHE FILEPATH "")
	set(CMAKE_RANLIB ${vorn_triplet}-ranlib CACHE FILEPATH "")
elseif(NOT VORN_COMPILER OR VORN_COMPILER STREQUAL "gcc")
	set(CMAKE_C_COMPILER ${vorn_triplet}-gcc)
	set(CMAKE_CXX_COMPILER ${vorn_triplet}-g++)
else()
	message(FATAL_ERROR "cmake/cross.cmake: VORN_COMPILER is gcc or clang, not ${VORN_COMPILER}")
endif()

set(CMAKE_FIND_ROOT_PATH /usr/${vorn_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# CTest runs every target program through this; -L finds the target's
# dynamic loader and C library.
if(NOT vorn_qemu STREQUAL "native")
	find_program(VORN_QEMU ${vorn_qemu} REQUIRED)
	set(CMAKE_CROSSCOMPILING_EMULATOR "${VORN_QEMU};-L;/usr/${vorn_triplet}")
endif()
