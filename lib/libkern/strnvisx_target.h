/* SPDX-License-Identifier: BSD-2-Clause */
/*
 * What strnvisx needs to know of the machine it is compiled for, as a few
 * facts derived from the compiler's own ISA-level macros, never from the
 * architecture's name alone: a kernel tree may build for an older or
 * stricter CPU than the distribution's default.  Internal to libkern.
 *
 * Where a fact is unknown the general-register form is chosen, which is
 * correct on every machine and calls nothing.
 */
#ifndef LIBKERN_STRNVISX_TARGET_H
#define LIBKERN_STRNVISX_TARGET_H

/*
 * STRNVISX_UNALIGNED_WORDS: a word load or store at any address is one
 * instruction.  Elsewhere the compiler puts a word together from bytes (or
 * from lwl/lwr halves on MIPS), so loops over words are left rolled.  RISC-V
 * kernels may not assume misaligned access is cheap (it can trap to
 * firmware); GCC 12 defines __ARM_FEATURE_UNALIGNED on aarch64 even under
 * -mstrict-align, where it then builds loads from bytes all the same.
 */
#if defined(__x86_64__) || defined(__i386__) || defined(__powerpc__) || defined(__s390__) || \
	((defined(__aarch64__) || defined(__arm__)) && defined(__ARM_FEATURE_UNALIGNED))
#define STRNVISX_UNALIGNED_WORDS 1
#endif

/*
 * STRNVISX_HAS_CTZ: counting trailing and leading zeros is an instruction
 * (or two), so the builtins stay in line; elsewhere they would be calls into
 * the compiler's runtime (__ctzsi2, __clzdi2).  x86 has bsf and bsr from the
 * 386 on; aarch64 and Arm from v5 in Arm state have clz (__ARM_FEATURE_CLZ);
 * PowerPC has cntlzw/cntlzd; IBM Z has flogr from the z9-109 (architecture
 * level 7); MIPS has clz from MIPS32 (ISA revision 1); RISC-V with Zbb.
 */
#if defined(__x86_64__) || defined(__i386__) || defined(__powerpc__) ||         \
	((defined(__aarch64__) || defined(__arm__)) && defined(__ARM_FEATURE_CLZ)) || \
	(defined(__s390__) && defined(__ARCH__) && __ARCH__ >= 7) ||               \
	(defined(__mips__) && defined(__mips_isa_rev) && __mips_isa_rev >= 1) ||     \
	(defined(__riscv) && defined(__riscv_zbb))
#define STRNVISX_HAS_CTZ 1
#endif

/*
 * STRNVISX_HAS_BSWAP: on a big-endian machine, reversing the bytes of a
 * word is in line (an instruction, or a short sequence the compiler emits
 * itself), not a call to __bswapsi2.  MIPS has wsbh from revision 2 only.
 * Little-endian machines never reverse a word.
 */
#if !defined(__mips__) || (defined(__mips_isa_rev) && __mips_isa_rev >= 2)
#define STRNVISX_HAS_BSWAP 1
#endif

/*
 * STRNVISX_OUT_OF_LINE: code a short call never runs may be a function of
 * its own.  Not in position-independent MIPS code, where a call goes through
 * the GOT and needs _gp_disp from whatever links the object; nor in
 * position-independent 32-bit x86 code built by Clang, which loads the GOT's
 * address for a call even to a function of the same file.
 */
#if !(defined(__mips__) && defined(__PIC__)) && \
	!(defined(__i386__) && defined(__PIC__) && defined(__clang__))
#define STRNVISX_OUT_OF_LINE 1
#endif

/*
 * STRNVISX_SMALL: the build asks for size (-Os, -Oz): loops stay rolled, the
 * hot paths are built once for both sets of bytes to escape, any pad goes to
 * the one scan, and a word with escapes goes out with its first escape's unit
 * written over it, never through the branch-free dense encoder.
 */
#if defined(__OPTIMIZE_SIZE__)
#define STRNVISX_SMALL 1
#endif

#endif /* LIBKERN_STRNVISX_TARGET_H */
