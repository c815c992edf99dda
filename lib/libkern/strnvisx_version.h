/* SPDX-License-Identifier: BSD-2-Clause */
/* The vorn release these files come from.  Written from the version in
 * CMakeLists.txt by "make version" (from strnvisx_version.h.in); the test
 * version_agrees fails when the two differ. */
#ifndef STRNVISX_VERSION_H
#define STRNVISX_VERSION_H

#define VORN_VERSION_MAJOR 1
#define VORN_VERSION_MINOR 0
#define VORN_VERSION_PATCH 1
#define VORN_VERSION_STRING "1.0.1"

#endif /* STRNVISX_VERSION_H */
