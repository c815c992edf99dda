/* SPDX-License-Identifier: BSD-2-Clause */
/* The riscv64 kernel's own sizes, shared by the trap entry (boot.S), the
 * linker script and the C++ side.  Plain numbers only: the assembler and the
 * linker read it too. */
#ifndef METAL_RISCV64_LAYOUT_H
#define METAL_RISCV64_LAYOUT_H

/* Where OpenSBI's fw_dynamic, qemu's default firmware, starts the next
 * stage in S-mode. */
#define KERNEL_BASE 0x80200000

/* The saved registers: slot n holds xn (slot 2 the interrupted stack
 * pointer, slot 0 nothing), then sepc and sstatus. */
#define EXC_FRAME 272
#define EXC_SEPC 256
#define EXC_SSTATUS 264

#include "paged_layout.h"

#endif
