/* SPDX-License-Identifier: BSD-2-Clause */
/* The armhf kernel's own sizes, shared by the exception entry (boot.S), the
 * linker script and the C++ side.  Plain numbers only: the assembler and the
 * linker read it too. */
#ifndef METAL_ARMHF_LAYOUT_H
#define METAL_ARMHF_LAYOUT_H

/* The start of the virt board's RAM, where qemu -kernel loads the image. */
#define KERNEL_BASE 0x40000000

/* The registers an interrupt saves on the interrupted stack: r0-r12 and
 * SVC mode's lr.  Its return address and CPSR go above them and the
 * scribbled bytes, just below the interrupted stack pointer. */
#define EXC_FRAME 56
#define EXC_RETURN 8

/* Processor modes, as CPSR.M holds them. */
#define MODE_SVC 0x13
#define MODE_HYP 0x1a

#include "paged_layout.h"

#endif
