/* SPDX-License-Identifier: BSD-2-Clause */
// A slow, obviously correct model of strnvisx, written from what the output
// must be rather than from how the routine gets there: build the complete
// encoding as a list of units, then cut it to the capacity.  Shared by the
// tests, the benchmark and the fuzzer; reference_core.h is the same model
// without a library, for the test kernels.
#ifndef VORN_TESTS_REFERENCE_H
#define VORN_TESTS_REFERENCE_H

#include <stddef.h>

#include <vector>

#include "reference_core.h"

namespace vorn_test {

using Bytes = std::vector<unsigned char>;

// The units that src[0..slen) becomes under flags, trimming included.
std::vector<Unit> encode_units(const unsigned char *src, size_t slen, int flags);

struct Rendering {
	Bytes written; // every byte strnvisx writes, from dst[0] on, the NUL included
	int result;
};

// What strnvisx must write into a buffer of dlen bytes, and what it returns.
Rendering model(const unsigned char *src, size_t slen, size_t dlen, int flags);
inline Rendering model(const Bytes &src, size_t dlen, int flags)
{
	return model(src.data(), src.size(), dlen, flags);
}

} // namespace vorn_test

#endif
