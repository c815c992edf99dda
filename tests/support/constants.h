/* SPDX-License-Identifier: BSD-2-Clause */
// Constants the tests share, each defined here alone.
#ifndef VORN_TESTS_CONSTANTS_H
#define VORN_TESTS_CONSTANTS_H

#include <stddef.h>

#include "strnvisx.h"

namespace vorn_test {

// Every combination of the two option bits.
constexpr int all_flags[] = {0, STRNVISX_OCTAL, STRNVISX_TRIM, STRNVISX_OCTAL | STRNVISX_TRIM};

// The routine's unit of work: 8 bytes on 64-bit targets, 4 on 32-bit.
constexpr size_t word_size = sizeof(size_t);

} // namespace vorn_test

#endif
