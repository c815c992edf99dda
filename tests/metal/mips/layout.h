/* SPDX-License-Identifier: BSD-2-Clause */
/* The mips kernel's own sizes and addresses, shared by the entry and the
 * exception vectors (boot.S) and the C++ side.  Plain numbers only: the
 * assembler reads it too. */
#ifndef METAL_MIPS_LAYOUT_H
#define METAL_MIPS_LAYOUT_H

/* The two windows and the pages around them live in kseg2, which only the
 * TLB maps: the refill handler loads each pair of pages from a table of
 * WINDOW_PAIRS entries, and finds the guard pages there invalid. */
#define WINDOWS_BASE 0xc0000000
#define PAGE_SHIFT 12

/* The saved registers: slot n holds $n (slot 29 the interrupted stack
 * pointer, slot 0 nothing), then hi, lo and the CP0 registers. */
#define EXC_HI 128
#define EXC_LO 132
#define EXC_EPC 136
#define EXC_STATUS 140
#define EXC_CAUSE 144
#define EXC_BADVADDR 148
#define EXC_FRAME 152
/* o32: the four words a callee may store its argument registers in, which
 * the caller reserves above its stack pointer. */
#define ARG_SAVE 16

#include "paged_layout.h"

/* In pages from WINDOWS_BASE: a guard page, the source window, a guard
 * page, the destination window, a guard page; the table covers them in
 * pairs, as a TLB entry maps them. */
#define WINDOW_PAGES (WINDOW_SIZE / PAGE_SIZE)
#define SOURCE_PAGE 1
#define DEST_PAGE (SOURCE_PAGE + WINDOW_PAGES + 1)
#define WINDOW_PAIRS ((DEST_PAGE + WINDOW_PAGES + 1 + 1) / 2)

#endif
