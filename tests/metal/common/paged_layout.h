/* SPDX-License-Identifier: BSD-2-Clause */
/* Sizes the paged test kernels share, read by their entry
 * code, their linker script (common/paged.ld) and their C++ side.  Plain
 * numbers only.  Each architecture's layout.h defines KERNEL_BASE and
 * EXC_FRAME, its saved registers, and includes this. */
#ifndef METAL_PAGED_LAYOUT_H
#define METAL_PAGED_LAYOUT_H

#define PAGE_SIZE 4096

/* Bytes just below the interrupted stack pointer that every interrupt
 * overwrites, above the saved registers. */
#define EXC_SCRIBBLE 256
#define EXC_RESERVE (EXC_FRAME + EXC_SCRIBBLE)
/* What the C++ handler may use below its frame. */
#define EXC_HANDLER_STACK 2048

#define STACK_SIZE (64 * 1024)
#define FAULT_STACK_SIZE (8 * 1024)
/* Each window: whole pages, with an unmapped page on both sides. */
#define WINDOW_SIZE (256 * 1024)
/* Memory the translation tables map page by page; the kernel lies in it. */
#define MAPPED_SIZE (4 * 1024 * 1024)

#endif
