/* Sizes shared by the exception entry (boot.S), the linker script and the
 * C++ side.  Plain numbers only: the assembler and the linker read it too. */
#ifndef METAL_AARCH64_LAYOUT_H
#define METAL_AARCH64_LAYOUT_H

#define RAM_BASE 0x40000000
#define PAGE_SIZE 4096

/* The saved registers: x0-x30, ELR_EL1, SPSR_EL1, and the interrupted
 * stack pointer in the last slot. */
#define EXC_FRAME 272
#define EXC_SP (EXC_FRAME - 8)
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
/* RAM the translation tables map page by page; the kernel lies in it. */
#define MAPPED_SIZE (4 * 1024 * 1024)

#endif
