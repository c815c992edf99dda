/* SPDX-License-Identifier: BSD-2-Clause */
/*
 * What strnvisx needs to know of the machine it is compiled for: two facts,
 * from the compiler's own ISA-level macros, never from the architecture's
 * name alone, since a kernel tree may build for an older or stricter CPU
 * than the distribution's default.  Internal to libkern; the routine's
 * stages read them as constants, and have no #if of their own.
 */
#ifndef STRNVISX_TARGET_H
#define STRNVISX_TARGET_H

/*
 * STRNVISX_WORDS: 1 where the word path is built.  It needs a word loaded and
 * stored at any address in one instruction, as Linux's
 * HAVE_EFFICIENT_UNALIGNED_ACCESS means it, and a word's trailing zeros
 * counted in line: x86 from the 386 (bsf); PowerPC (from cntlzw); IBM Z from
 * the z9-109, architecture level 7 (flogr); Arm where the compiler says it
 * may access unaligned words and has clz.  Elsewhere a word would be put
 * together from bytes (RISC-V, MIPS, Arm under -mno-unaligned-access) or
 * counting zeros would call the compiler's runtime, and a build for size
 * wants the smaller code: there, and on a machine not named here, the routine
 * is its byte loop alone.  GCC 12 for aarch64 still says it may access
 * unaligned words under -mstrict-align, and there puts the word path's
 * unaligned words together from bytes, unless the tree also undefines
 * __ARM_FEATURE_UNALIGNED or sets STRNVISX_WORDS to 0.  A tree that sets it
 * to 1 where the machine lacks either gets code that keeps the routine's
 * results but may be slow, or call the compiler's runtime for the count.
 */
#ifndef STRNVISX_WORDS
#if !defined(__OPTIMIZE_SIZE__) &&                                              \
	(defined(__x86_64__) || defined(__i386__) || defined(__powerpc__) ||   \
	 (defined(__s390x__) && defined(__ARCH__) && __ARCH__ >= 7) ||        \
	 ((defined(__aarch64__) || defined(__arm__)) && defined(__ARM_FEATURE_UNALIGNED) && \
	  defined(__ARM_FEATURE_CLZ)))
#define STRNVISX_WORDS 1
#else
#define STRNVISX_WORDS 0
#endif
#endif

/*
 * STRNVISX_BIG_ENDIAN: 1 where the first byte of a word in memory is its most
 * significant.  Only the two helpers that turn a byte's place in memory into
 * bits of a word and back read it (first_low, store_unit).  A tree may set
 * it, from its own configuration (Linux: CONFIG_CPU_BIG_ENDIAN), for a
 * compiler that does not define __BYTE_ORDER__; set against the machine's
 * order, the word path puts bytes in the wrong places.
 */
#ifndef STRNVISX_BIG_ENDIAN
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
#define STRNVISX_BIG_ENDIAN 1
#else
#define STRNVISX_BIG_ENDIAN 0
#endif
#endif

#endif /* STRNVISX_TARGET_H */
