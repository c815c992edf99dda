/* SPDX-License-Identifier: BSD-2-Clause */
// Entry from OpenSBI in S-mode, and the trap entry.  Everything the C++ side
// needs before it can run is here: a stack, a zeroed .bss, the FPU and the
// vector unit off, and interrupts off.

#include "layout.h"

	.section .text.boot, "ax"
	.global _start
_start:
	csrw	sie, zero
	li	t0, (1 << 1) | (3 << 13) | (3 << 9)	// SIE, FS, VS
	csrc	sstatus, t0
	lla	sp, __stack_top
	lla	t0, __bss_start
	lla	t1, __bss_end
1:	bgeu	t0, t1, 2f
	sd	zero, 0(t0)
	addi	t0, t0, 8
	j	1b
2:	la	t0, trap_scratch
	csrw	sscratch, t0
	lla	t0, metal_trap_entry
	csrw	stvec, t0
	call	metal_main
3:	wfi
	j	3b

// Every trap comes here (stvec direct), on the stack it finds: the
// routine's own for an interrupt.  The frame goes below the bytes an
// interrupt overwrites.  A fault can come from the stack itself (an
// overflow into the guard page below it), and saving the frame there would
// fault again for ever, so such a report moves to a stack of its own.
// sscratch points at two words where t0 and t1 wait while that is decided.
	.text
	.balign	4
	.global	metal_trap_entry
metal_trap_entry:
	csrrw	t0, sscratch, t0
	sd	t1, 0(t0)
	sd	sp, 8(t0)
	andi	t1, sp, 15
	bnez	t1, 1f
	lla	t1, __stack_bottom + EXC_RESERVE + EXC_HANDLER_STACK
	bgeu	sp, t1, 2f
1:	la	sp, __fault_stack_top
2:	addi	sp, sp, -EXC_RESERVE
	ld	t1, 8(t0)
	sd	t1, 2 * 8(sp)
	ld	t1, 0(t0)
	sd	t1, 6 * 8(sp)
	csrrw	t1, sscratch, t0
	sd	t1, 5 * 8(sp)
	sd	x1, 1 * 8(sp)
	sd	x3, 3 * 8(sp)
	sd	x4, 4 * 8(sp)
	sd	x7, 7 * 8(sp)
	sd	x8, 8 * 8(sp)
	sd	x9, 9 * 8(sp)
	sd	x10, 10 * 8(sp)
	sd	x11, 11 * 8(sp)
	sd	x12, 12 * 8(sp)
	sd	x13, 13 * 8(sp)
	sd	x14, 14 * 8(sp)
	sd	x15, 15 * 8(sp)
	sd	x16, 16 * 8(sp)
	sd	x17, 17 * 8(sp)
	sd	x18, 18 * 8(sp)
	sd	x19, 19 * 8(sp)
	sd	x20, 20 * 8(sp)
	sd	x21, 21 * 8(sp)
	sd	x22, 22 * 8(sp)
	sd	x23, 23 * 8(sp)
	sd	x24, 24 * 8(sp)
	sd	x25, 25 * 8(sp)
	sd	x26, 26 * 8(sp)
	sd	x27, 27 * 8(sp)
	sd	x28, 28 * 8(sp)
	sd	x29, 29 * 8(sp)
	sd	x30, 30 * 8(sp)
	sd	x31, 31 * 8(sp)
	csrr	t1, sepc
	sd	t1, EXC_SEPC(sp)
	csrr	t1, sstatus
	sd	t1, EXC_SSTATUS(sp)
	mv	a0, sp
	call	metal_exception
	ld	t1, EXC_SSTATUS(sp)
	csrw	sstatus, t1
	ld	t1, EXC_SEPC(sp)
	csrw	sepc, t1
	ld	x1, 1 * 8(sp)
	ld	x3, 3 * 8(sp)
	ld	x4, 4 * 8(sp)
	ld	x5, 5 * 8(sp)
	ld	x6, 6 * 8(sp)
	ld	x7, 7 * 8(sp)
	ld	x8, 8 * 8(sp)
	ld	x9, 9 * 8(sp)
	ld	x10, 10 * 8(sp)
	ld	x11, 11 * 8(sp)
	ld	x12, 12 * 8(sp)
	ld	x13, 13 * 8(sp)
	ld	x14, 14 * 8(sp)
	ld	x15, 15 * 8(sp)
	ld	x16, 16 * 8(sp)
	ld	x17, 17 * 8(sp)
	ld	x18, 18 * 8(sp)
	ld	x19, 19 * 8(sp)
	ld	x20, 20 * 8(sp)
	ld	x21, 21 * 8(sp)
	ld	x22, 22 * 8(sp)
	ld	x23, 23 * 8(sp)
	ld	x24, 24 * 8(sp)
	ld	x25, 25 * 8(sp)
	ld	x26, 26 * 8(sp)
	ld	x27, 27 * 8(sp)
	ld	x28, 28 * 8(sp)
	ld	x29, 29 * 8(sp)
	ld	x30, 30 * 8(sp)
	ld	x31, 31 * 8(sp)
	ld	x2, 2 * 8(sp)
	sret

	.bss
	.balign	16
trap_scratch:
	.zero	16
