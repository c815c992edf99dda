/* SPDX-License-Identifier: BSD-2-Clause */
// Entry from qemu's -kernel loader, the drop to EL1 and the exception
// vectors.  Everything the C++ side needs before it can run is here: a stack,
// a zeroed .bss, FP/SIMD access off, and no exception routed above EL1.

#include "layout.h"

	.section .text.boot, "ax"
	.global _start
_start:
	msr	daifset, #0xf
	mrs	x19, CurrentEL
	ubfx	x19, x19, #2, #2
	cmp	x19, #3
	b.eq	from_el3
	cmp	x19, #2
	b.eq	from_el2
	b	at_el1

// Straight to EL1 in the Secure state: the GIC's interrupts are then the
// Secure group 0 ones that EL1 can program, as without security extensions.
// EL3 keeps no vectors of its own, so nothing may be routed to it.
from_el3:
	mov	x0, #(1 << 10) | (1 << 8) | (3 << 4)	// RW, HCE, RES1
	msr	scr_el3, x0
	msr	cptr_el3, xzr				// FP/SIMD left to CPACR_EL1
	mrs	x0, id_aa64pfr0_el1
	ubfx	x0, x0, #24, #4				// GIC system registers
	cbz	x0, 1f
	mov	x0, #0xf				// SRE, DFB, DIB, Enable
	msr	S3_6_C12_C12_5, x0			// ICC_SRE_EL3
	isb
1:	mov	x0, #0x3c5				// EL1h, DAIF masked
	msr	spsr_el3, x0
	adr	x0, at_el1
	msr	elr_el3, x0
	eret

// To EL1 with nothing trapped to EL2: AArch64 at EL1, no FP trap, the
// counters and timers EL1's own, the virtual count equal to the physical.
from_el2:
	mov	x0, #(1 << 31)				// HCR_EL2.RW
	msr	hcr_el2, x0
	mov	x0, #0x33ff				// CPTR_EL2 RES1, TFP clear
	msr	cptr_el2, x0
	mov	x0, #3					// EL1PCTEN, EL1PCEN
	msr	cnthctl_el2, x0
	msr	cntvoff_el2, xzr
	mrs	x0, id_aa64pfr0_el1
	ubfx	x0, x0, #24, #4
	cbz	x0, 1f
	mov	x0, #0xf
	msr	S3_4_C12_C9_5, x0			// ICC_SRE_EL2
	isb
1:	mov	x0, #0x3c5
	msr	spsr_el2, x0
	adr	x0, at_el1
	msr	elr_el2, x0
	eret

at_el1:
	msr	spsel, #1
	ldr	x0, =__stack_top
	mov	sp, x0
	msr	cpacr_el1, xzr				// FPEN = 0: FP/SIMD traps
	isb
	ldr	x0, =__bss_start
	ldr	x1, =__bss_end
1:	cmp	x0, x1
	b.hs	2f
	stp	xzr, xzr, [x0], #16
	b	1b
2:	mov	x0, x19
	bl	metal_main
3:	wfi
	b	3b

// The table: 16 entries of 0x80 bytes.  Each one reserves the frame (and,
// above it, the bytes an interrupt overwrites below the interrupted stack
// pointer) on the stack it was taken on: the routine's own, for the kinds
// that this kernel expects.
.macro vector kind
	.balign	0x80
	sub	sp, sp, #EXC_RESERVE
	stp	x0, x1, [sp]
	add	x0, sp, #EXC_RESERVE
	str	x0, [sp, #EXC_SP]
	mov	x0, #\kind
	b	exception_common
.endm

	.text
	.balign	0x800
	.global	metal_vectors
metal_vectors:
	vector	0	// current EL, SP_EL0: synchronous
	vector	1	//   IRQ
	vector	2	//   FIQ
	vector	3	//   SError
	.balign	0x80	// current EL, SP_EL1: synchronous
	b	sync_current
	vector	5	//   IRQ
	vector	6	//   FIQ
	vector	7	//   SError
	vector	8	// lower EL, AArch64
	vector	9
	vector	10
	vector	11
	vector	12	// lower EL, AArch32
	vector	13
	vector	14
	vector	15

// A fault can come from the stack itself: an overflow into the guard page
// below it, or a misaligned stack pointer.  Saving the frame there would
// fault again for ever, so such a report moves to a stack of its own.
sync_current:
	msr	tpidr_el1, x0
	msr	tpidrro_el0, x1
	mov	x0, sp
	msr	tpidr_el0, x0
	tst	x0, #15
	b.ne	1f
	sub	x0, x0, #EXC_RESERVE + EXC_HANDLER_STACK
	ldr	x1, =__stack_bottom
	cmp	x0, x1
	b.hs	2f
1:	ldr	x0, =__fault_stack_top
	mov	sp, x0
2:	sub	sp, sp, #EXC_RESERVE
	mrs	x0, tpidr_el1
	mrs	x1, tpidrro_el0
	stp	x0, x1, [sp]
	mrs	x0, tpidr_el0
	str	x0, [sp, #EXC_SP]
	mov	x0, #4
	b	exception_common

exception_common:
	stp	x2, x3, [sp, #16 * 1]
	stp	x4, x5, [sp, #16 * 2]
	stp	x6, x7, [sp, #16 * 3]
	stp	x8, x9, [sp, #16 * 4]
	stp	x10, x11, [sp, #16 * 5]
	stp	x12, x13, [sp, #16 * 6]
	stp	x14, x15, [sp, #16 * 7]
	stp	x16, x17, [sp, #16 * 8]
	stp	x18, x19, [sp, #16 * 9]
	stp	x20, x21, [sp, #16 * 10]
	stp	x22, x23, [sp, #16 * 11]
	stp	x24, x25, [sp, #16 * 12]
	stp	x26, x27, [sp, #16 * 13]
	stp	x28, x29, [sp, #16 * 14]
	mrs	x2, elr_el1
	mrs	x3, spsr_el1
	stp	x30, x2, [sp, #16 * 15]
	str	x3, [sp, #16 * 16]
	mov	x1, sp
	bl	metal_exception
	ldr	x3, [sp, #16 * 16]
	ldp	x30, x2, [sp, #16 * 15]
	msr	elr_el1, x2
	msr	spsr_el1, x3
	ldp	x28, x29, [sp, #16 * 14]
	ldp	x26, x27, [sp, #16 * 13]
	ldp	x24, x25, [sp, #16 * 12]
	ldp	x22, x23, [sp, #16 * 11]
	ldp	x20, x21, [sp, #16 * 10]
	ldp	x18, x19, [sp, #16 * 9]
	ldp	x16, x17, [sp, #16 * 8]
	ldp	x14, x15, [sp, #16 * 7]
	ldp	x12, x13, [sp, #16 * 6]
	ldp	x10, x11, [sp, #16 * 5]
	ldp	x8, x9, [sp, #16 * 4]
	ldp	x6, x7, [sp, #16 * 3]
	ldp	x4, x5, [sp, #16 * 2]
	ldp	x2, x3, [sp, #16 * 1]
	ldp	x0, x1, [sp]
	add	sp, sp, #EXC_RESERVE
	eret
