// One more copy of the byte loop, BYTE_LOOP_OFFSET bytes past the start of a
// 64-byte line.  A loop of one byte at a time runs up to half as fast again at
// one such offset as at another on some machines (how its branches fall into
// fetch blocks), and where the linker puts a single copy is chance: the
// benchmark runs four copies, 16 bytes apart, and compares with the fastest.
// The padding below comes before the function in this object's text: g++
// keeps the order of the file with -fno-toplevel-reorder, and clang++ puts a
// file's top-level assembly first.
#define BYTE_LOOP_TEXT(n) BYTE_LOOP_TEXT_(n)
#define BYTE_LOOP_TEXT_(n) ".text\n\t.balign 64\n\t.skip " #n "\n"
__asm__(BYTE_LOOP_TEXT(BYTE_LOOP_OFFSET));

#define byte_loop_strnvisx BYTE_LOOP_NAME
#include "byte_loop.cpp"
