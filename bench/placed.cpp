// SPDX-License-Identifier: BSD-2-Clause
// One copy of a contender, PLACED_OFFSET bytes past the start of a 64-byte
// line of code: the source file PLACED_SOURCE, with its function renamed on
// the command line.  The same loop can run up to half as fast again at one
// such offset as at another (how its branches and its loop tops fall into
// the processor's fetch blocks), and where the linker puts a single copy is
// chance: one change anywhere in a program moved a contender's ratio on one
// input from 8.3x to 12.3x.  So the benchmark runs each contender as four
// copies, 16 bytes apart.
//
// The padding comes before the copy's functions in this object's text: g++
// keeps the order of the file with -fno-toplevel-reorder, and clang++ puts a
// file's top-level assembly first.
#define PLACED_TEXT(n) PLACED_TEXT_(n)
#define PLACED_TEXT_(n) ".text\n\t.balign 64\n\t.skip " #n "\n"
__asm__(PLACED_TEXT(PLACED_OFFSET));

#include PLACED_SOURCE
