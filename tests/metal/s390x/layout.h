/* SPDX-License-Identifier: BSD-2-Clause */
/* The s390x kernel's own sizes and places, shared by the interrupt entry
 * (boot.S), the linker script and the C++ side.  Plain numbers only: the
 * assembler and the linker read it too. */
#ifndef METAL_S390X_LAYOUT_H
#define METAL_S390X_LAYOUT_H

/* Where the ELF file is linked and loaded: above the lowcore (the first
 * 8 KiB) and clear of 0x10000, where qemu's loader would take the image for
 * a Linux kernel and write a command line into it; a segment (1 MiB) of its
 * own, so that its page tables start one. */
#define KERNEL_BASE 0x100000

/* The saved registers: r0-r15, the old PSW, then the lowcore's interruption
 * parameters (0x80-0xaf: the external interruption code, the program
 * interruption code and its length, the data-exception code, the
 * translation-exception identification). */
#define EXC_PSW 128
#define EXC_INFO 144
#define EXC_FRAME 192
/* Below the frame, the register save area the ABI has a caller provide. */
#define ABI_SAVE_AREA 160

/* The lowcore, addressed as real storage: the old PSWs of the six
 * interruption classes, the new PSWs, the interruption parameters; then,
 * in its part left to the program, a save area for the registers of each
 * class and the PSW an interruption returns through. */
#define LC_OLD_PSWS 0x120
#define LC_NEW_PSWS 0x1a0
#define LC_INFO 0x80
#define LC_SAVE_AREAS 0x200 /* 0x80 bytes a class */
#define LC_RETURN_PSW 0x500

/* The interruption classes, in the lowcore's order of their PSWs. */
#define KIND_RESTART 0
#define KIND_EXTERNAL 1
#define KIND_SVC 2
#define KIND_PROGRAM 3
#define KIND_MACHINE_CHECK 4
#define KIND_IO 5

#include "paged_layout.h"

#endif
