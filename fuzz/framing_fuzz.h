/* SPDX-License-Identifier: BSD-2-Clause */
// The fuzz target of the tool's framing and decoder: one input chooses the
// tool's options, where its bytes come from (memory, a pipe, a file at an
// offset) and how they arrive, in reads of random sizes; the text must be
// what one call of the routine's model on each whole record of the part
// that -j and -N choose gives, and decoding it must give that part back
// where the options keep every byte.
#ifndef VORN_FUZZ_FRAMING_FUZZ_H
#define VORN_FUZZ_FRAMING_FUZZ_H

#include <stddef.h>
#include <stdint.h>

namespace vorn_framing_fuzz {

// The input's first bytes choose the run; shorter inputs read as if padded
// with zeros.
//   0  options: bit 0 -o, bit 1 -t, bits 2-3 framing (0 and 3 none, 1 -w,
//      2 -l), bit 4 -a, bit 5 -s, bit 6 the source can be read again (a
//      file, at an offset), bit 7 the bytes are also decoded as text
//   1  the width: 1 + the low 7 bits, times 61 more with bit 7
//   2  the size (-s): the byte itself, or times 257 (see byte 4)
//   3  the seed of the chunk sizes
//   4  bits 0-2: pad runs held in memory, 1 to 8; bit 3: the size is
//      byte 2 times 257; bits 4-7: the file offset of the source's byte 0,
//      times 97
//   5  -j: the low 7 bits, times 97 with bit 7
//   6  -N with bit 7: the low 7 bits, times 131 with bit 1 of byte 7
//   7  bit 0 -H; bit 2: a source that cannot be read again comes through
//      a pipe (if it fits in one), not from memory; bit 3: -u, in place of
//      -o
//   8.. the source
constexpr size_t header_size = 8;

// Runs the tool's framing as the input chooses.  On a difference it prints
// what differed and traps.
void run(const uint8_t *data, size_t size);

} // namespace vorn_framing_fuzz

#endif
