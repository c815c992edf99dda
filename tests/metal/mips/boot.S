/* SPDX-License-Identifier: BSD-2-Clause */
// Entry from qemu's malta boot stub, which jumps to the ELF entry in kseg0
// with Status.BEV set (the boot ROM's exception vectors), and the exception
// vectors.  Everything the C++ side needs before it can run is here: a
// stack, a zeroed .bss, the vectors at EBase, Status with the FPU
// (coprocessor 1) unusable and interrupts off.
//
// Every C++ function is o32 PIC code, which computes $gp from $t9 on entry:
// so the calls from here go through $t9.

#include "layout.h"

	.set	noreorder
	.set	noat

	.section .text.boot, "ax"
	.global	_start
_start:
	// Kernel mode, EXL, ERL, BEV, CU1 and every interrupt mask bit clear.
	// EBase first: exceptions go to it from the moment BEV is clear.
	lui	$t0, %hi(metal_vectors)
	addiu	$t0, $t0, %lo(metal_vectors)
	mtc0	$t0, $15, 1			// EBase
	mtc0	$zero, $12			// Status
	mtc0	$zero, $13			// Cause: IV clear, vectored interrupts off
	ehb
	lui	$sp, %hi(__stack_top)
	addiu	$sp, $sp, %lo(__stack_top)
	lui	$t0, %hi(__bss_start)
	addiu	$t0, $t0, %lo(__bss_start)
	lui	$t1, %hi(__bss_end)
	addiu	$t1, $t1, %lo(__bss_end)
1:	sltu	$t2, $t0, $t1
	beqz	$t2, 2f
	nop
	sw	$zero, 0($t0)
	b	1b
	addiu	$t0, $t0, 4
2:	lui	$t9, %hi(metal_main)
	addiu	$t9, $t9, %lo(metal_main)
	jalr	$t9
	addiu	$sp, $sp, -ARG_SAVE
3:	wait
	b	3b
	nop

// EBase + 0: the TLB refill, taken on a miss with Status.EXL clear.  The
// only mapped addresses are the windows' pairs of pages in kseg2, each one
// a pair of EntryLo words in tlb_pairs; a guard page's has V clear, so the
// access raises a TLB invalid exception next.  A miss anywhere else is a
// fault: the general entry reports it, with Cause and BadVAddr as they are.
	.section .text.vectors, "ax"
	.balign	4096
	.global	metal_vectors
metal_vectors:
	mfc0	$k0, $8				// BadVAddr
	lui	$k1, %hi(WINDOWS_BASE)
	subu	$k0, $k0, $k1
	srl	$k0, $k0, PAGE_SHIFT + 1
	sltiu	$k1, $k0, WINDOW_PAIRS
	beqz	$k1, exception_entry
	sll	$k0, $k0, 3
	lui	$k1, %hi(tlb_pairs)
	addiu	$k1, $k1, %lo(tlb_pairs)
	addu	$k1, $k1, $k0
	lw	$k0, 0($k1)
	lw	$k1, 4($k1)
	mtc0	$k0, $2				// EntryLo0
	mtc0	$k1, $3				// EntryLo1
	ehb
	tlbwr
	eret

// EBase + 0x180: every other exception, interrupts included (Cause.IV is
// clear), with Status.EXL set, so no interrupt nests.  The frame goes on
// the stack it finds, the routine's own for an interrupt, below the bytes
// an interrupt overwrites.  A stack pointer outside the kernel's stack, or
// too close to its bottom, or misaligned, would make saving the frame fault
// again for ever, so such a report moves to a stack of its own.
	.org	0x180
exception_entry:
	move	$k1, $sp
	andi	$k0, $sp, 7
	bnez	$k0, 1f
	lui	$k0, %hi(__stack_bottom + EXC_RESERVE + EXC_HANDLER_STACK)
	addiu	$k0, $k0, %lo(__stack_bottom + EXC_RESERVE + EXC_HANDLER_STACK)
	sltu	$k0, $sp, $k0
	bnez	$k0, 1f
	lui	$k0, %hi(__stack_top)
	addiu	$k0, $k0, %lo(__stack_top)
	sltu	$k0, $k0, $sp
	beqz	$k0, 2f
	nop
1:	lui	$sp, %hi(__fault_stack_top)
	addiu	$sp, $sp, %lo(__fault_stack_top)
2:	addiu	$sp, $sp, -EXC_RESERVE
	sw	$1, 1 * 4($sp)
	sw	$2, 2 * 4($sp)
	sw	$3, 3 * 4($sp)
	sw	$4, 4 * 4($sp)
	sw	$5, 5 * 4($sp)
	sw	$6, 6 * 4($sp)
	sw	$7, 7 * 4($sp)
	sw	$8, 8 * 4($sp)
	sw	$9, 9 * 4($sp)
	sw	$10, 10 * 4($sp)
	sw	$11, 11 * 4($sp)
	sw	$12, 12 * 4($sp)
	sw	$13, 13 * 4($sp)
	sw	$14, 14 * 4($sp)
	sw	$15, 15 * 4($sp)
	sw	$16, 16 * 4($sp)
	sw	$17, 17 * 4($sp)
	sw	$18, 18 * 4($sp)
	sw	$19, 19 * 4($sp)
	sw	$20, 20 * 4($sp)
	sw	$21, 21 * 4($sp)
	sw	$22, 22 * 4($sp)
	sw	$23, 23 * 4($sp)
	sw	$24, 24 * 4($sp)
	sw	$25, 25 * 4($sp)
	sw	$28, 28 * 4($sp)
	sw	$k1, 29 * 4($sp)
	sw	$30, 30 * 4($sp)
	sw	$31, 31 * 4($sp)
	mfhi	$t0
	sw	$t0, EXC_HI($sp)
	mflo	$t0
	sw	$t0, EXC_LO($sp)
	mfc0	$t0, $14			// EPC
	sw	$t0, EXC_EPC($sp)
	mfc0	$t0, $12			// Status
	sw	$t0, EXC_STATUS($sp)
	mfc0	$t0, $13			// Cause
	sw	$t0, EXC_CAUSE($sp)
	mfc0	$t0, $8				// BadVAddr
	sw	$t0, EXC_BADVADDR($sp)
	move	$a0, $sp
	lui	$t9, %hi(metal_exception)
	addiu	$t9, $t9, %lo(metal_exception)
	jalr	$t9
	addiu	$sp, $sp, -ARG_SAVE
	addiu	$sp, $sp, ARG_SAVE
	// Status as it was on entry, EXL set, before EPC is live again.
	lw	$t0, EXC_STATUS($sp)
	mtc0	$t0, $12
	lw	$t0, EXC_EPC($sp)
	mtc0	$t0, $14
	lw	$t0, EXC_HI($sp)
	mthi	$t0
	lw	$t0, EXC_LO($sp)
	mtlo	$t0
	ehb
	lw	$1, 1 * 4($sp)
	lw	$2, 2 * 4($sp)
	lw	$3, 3 * 4($sp)
	lw	$4, 4 * 4($sp)
	lw	$5, 5 * 4($sp)
	lw	$6, 6 * 4($sp)
	lw	$7, 7 * 4($sp)
	lw	$8, 8 * 4($sp)
	lw	$9, 9 * 4($sp)
	lw	$10, 10 * 4($sp)
	lw	$11, 11 * 4($sp)
	lw	$12, 12 * 4($sp)
	lw	$13, 13 * 4($sp)
	lw	$14, 14 * 4($sp)
	lw	$15, 15 * 4($sp)
	lw	$16, 16 * 4($sp)
	lw	$17, 17 * 4($sp)
	lw	$18, 18 * 4($sp)
	lw	$19, 19 * 4($sp)
	lw	$20, 20 * 4($sp)
	lw	$21, 21 * 4($sp)
	lw	$22, 22 * 4($sp)
	lw	$23, 23 * 4($sp)
	lw	$24, 24 * 4($sp)
	lw	$25, 25 * 4($sp)
	lw	$28, 28 * 4($sp)
	lw	$30, 30 * 4($sp)
	lw	$31, 31 * 4($sp)
	lw	$sp, 29 * 4($sp)
	eret

	.bss
	.balign	16
	.global	__stack_bottom, __stack_top, __fault_stack_top
__stack_bottom:
	.space	STACK_SIZE
__stack_top:
	.space	FAULT_STACK_SIZE
__fault_stack_top:
