/* SPDX-License-Identifier: BSD-2-Clause */
/* The aarch64 kernel's own sizes, shared by the exception entry (boot.S), the
 * linker script and the C++ side.  Plain numbers only: the assembler and the
 * linker read it too. */
#ifndef METAL_AARCH64_LAYOUT_H
#define METAL_AARCH64_LAYOUT_H

/* The start of the virt board's RAM, where qemu -kernel loads the image. */
#define KERNEL_BASE 0x40000000

/* The saved registers: x0-x30, ELR_EL1, SPSR_EL1, and the interrupted
 * stack pointer in the last slot. */
#define EXC_FRAME 272
#define EXC_SP (EXC_FRAME - 8)

#include "paged_layout.h"

#endif
