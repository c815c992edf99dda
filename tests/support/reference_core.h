/* SPDX-License-Identifier: BSD-2-Clause */
// The reference model without a library: it writes into the caller's
// buffer and allocates nothing, so the test kernels, which have no C or C++
// library, compile the very same model as the hosted tests (reference.h is
// built on top of it).  Like the rest of the model, it works from what the
// output must be: the complete encoding as a run of units, cut to the
// capacity.
#ifndef VORN_TESTS_REFERENCE_CORE_H
#define VORN_TESTS_REFERENCE_CORE_H

#include <stddef.h>

namespace vorn_test {

// What one source byte becomes: one, two or four bytes.
struct Unit {
	unsigned char bytes[4];
	size_t length;
	size_t size() const { return length; }
	const unsigned char *begin() const { return bytes; }
	const unsigned char *end() const { return bytes + length; }
};

Unit encode_unit(unsigned char b, int flags);

// The source bytes [first, last) that are encoded under flags: all of
// them, or what trimming leaves.
struct Span {
	size_t first, last;
};
Span encoded_span(const unsigned char *src, size_t slen, int flags);

// The length of the complete encoding, without the terminator.
size_t encoded_length(const unsigned char *src, size_t slen, int flags);

struct Outcome {
	size_t written; // bytes strnvisx writes from dst[0] on, the NUL included
	int result;
};

// Writes into out what strnvisx must write into a destination of dlen
// bytes, and returns how much that is and the result.  out must hold the
// smaller of dlen and encoded_length(src, slen, flags) + 1 bytes.
Outcome model_into(unsigned char *out, const unsigned char *src, size_t slen, size_t dlen,
		   int flags);

} // namespace vorn_test

#endif
