/* Sizes shared by the trap entry (boot.S), the linker script and the C++
 * side.  Plain numbers only: the assembler and the linker read it too. */
#ifndef METAL_RISCV64_LAYOUT_H
#define METAL_RISCV64_LAYOUT_H

/* Where OpenSBI's fw_dynamic, qemu's default firmware, starts the next
 * stage in S-mode. */
#define KERNEL_BASE 0x80200000
#define PAGE_SIZE 4096

/* The saved registers: slot n holds xn (slot 2 the interrupted stack
 * pointer, slot 0 nothing), then sepc and sstatus. */
#define EXC_FRAME 272
#define EXC_SEPC 256
#define EXC_SSTATUS 264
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
