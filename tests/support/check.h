/* SPDX-License-Identifier: BSD-2-Clause */
// Calling strnvisx on buffers that show every byte it touches, and comparing
// the outcome with an expected rendering.  No test framework in here, so a
// fuzzer can use it as well as the tests.
#ifndef VORN_TESTS_CHECK_H
#define VORN_TESTS_CHECK_H

#include <stddef.h>

#include <string>

#include "reference.h"

namespace vorn_test {

// Fills every destination byte the call must not write.
constexpr unsigned char sentinel = 0xa5;

// Calls strnvisx(dst, dlen, src, slen, flags), where dst lies inside
// [region, region + region_len) and the caller has filled that region with
// the sentinel.  Returns an empty string when the bytes written, the bytes
// left alone and the result are exactly those of want; otherwise a
// description of the call and of the difference.
std::string call_and_compare(unsigned char *region, size_t region_len, unsigned char *dst,
			     size_t dlen, const unsigned char *src, size_t slen, int flags,
			     const Rendering &want);

// The same, with dst at dst_align (0..15)
// bytes past a 16-byte boundary, inside a sentinel-filled buffer with spare
// bytes before and after it.  Returns an empty string when the bytes written,
// the bytes left alone and the result are exactly those of want; otherwise a
// description of the call and of the difference.
std::string run_and_compare(const unsigned char *src, size_t slen, size_t dlen, int flags,
			    const Rendering &want, size_t dst_align = 0);

// The same, with want taken from the model and the source copied to
// src_align (0..15) bytes past a 16-byte boundary.
std::string against_model(const Bytes &src, size_t dlen, int flags, size_t src_align = 0,
			  size_t dst_align = 0);

// "61 5c 0a" <-> bytes.
Bytes from_hex(const char *text);
std::string to_hex(const unsigned char *p, size_t n);
inline std::string to_hex(const Bytes &b) { return to_hex(b.data(), b.size()); }

} // namespace vorn_test

#endif
