/* SPDX-License-Identifier: BSD-2-Clause */
// The fuzz target: one input chooses a whole call of strnvisx, which is made
// on buffers placed against inaccessible pages and compared with the
// reference model.
#ifndef VORN_FUZZ_STRNVISX_FUZZ_H
#define VORN_FUZZ_STRNVISX_FUZZ_H

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace vorn_fuzz {

// The input's first bytes choose the call; shorter inputs read as if padded
// with zeros, so that every input is a call.
//   0-3  flags, little-endian: every bit, not only the two options
//   4    capacity: low 2 bits 0 none, 1 small (byte 5 & 15), 2 near the text
//        (its length + 1 + byte 5 % 9 - 4, at least 0), 3 large (byte 5 odd:
//        SIZE_MAX, even: the length + 1 + 64 * byte 5)
//   5    the capacity's parameter
//   6    source placement: bit 4 set: from the lower guard page on, else up to
//        the upper one; bits 0-3: bytes of space left between them
//   7    destination placement, the same way
//   8..  the source
constexpr size_t header_size = 8;

// Makes the call the input chooses.  On a difference from the model it
// prints what differed and traps.  When out is given, the bytes written and
// the result are appended to it, as one line of text.
void run(const uint8_t *data, size_t size, std::string *out = nullptr);

} // namespace vorn_fuzz

#endif
