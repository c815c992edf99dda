/* SPDX-License-Identifier: BSD-2-Clause */
/* The powerpc kernel's own sizes, shared by the entry and exception code
 * (boot.S), the linker script and the C++ side.  Plain numbers only: the
 * assembler and the linker read it too. */
#ifndef METAL_POWERPC_LAYOUT_H
#define METAL_POWERPC_LAYOUT_H

/* Where the image is linked and where qemu -kernel loads it: 1 MiB into the
 * board's RAM, which starts at 0, so that the megabyte below stays unmapped
 * and a null pointer faults. */
#define KERNEL_BASE 0x00100000

/* The saved registers, above the two words a called function may write at
 * the stack pointer it is given (the back chain and the LR save word): r0-r31,
 * then SRR0, SRR1, CR, LR, CTR and XER. */
#define EXC_GPR(n) (8 + 4 * (n))
#define EXC_SRR0 136
#define EXC_SRR1 140
#define EXC_CR 144
#define EXC_LR 148
#define EXC_CTR 152
#define EXC_XER 156
#define EXC_FRAME 160

#include "paged_layout.h"

#endif
