# SPDX-License-Identifier: BSD-2-Clause
# Writes the version header from the one version, in CMakeLists.txt:
#   cmake -DVERSION=X.Y.Z -DOUT=FILE -P cmake/version_header.cmake
# (make version does, into lib/libkern/strnvisx_version.h).
if(NOT VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
	message(FATAL_ERROR "version_header: VERSION is '${VERSION}', not X.Y.Z")
endif()
set(PROJECT_VERSION ${VERSION})
set(PROJECT_VERSION_MAJOR ${CMAKE_MATCH_1})
set(PROJECT_VERSION_MINOR ${CMAKE_MATCH_2})
set(PROJECT_VERSION_PATCH ${CMAKE_MATCH_3})
configure_file(${CMAKE_CURRENT_LIST_DIR}/../lib/libkern/strnvisx_version.h.in ${OUT} @ONLY)
