/* SPDX-License-Identifier: BSD-2-Clause */
// Entry from qemu's -kernel loader, the drop to SVC mode and the exception
// vectors, in Arm state whatever the kernel's C++ is built as.  Everything
// the C++ side needs before it can run is here: a stack, a zeroed .bss, the
// FPU off, and no exception taken to Hyp mode.

#include "layout.h"

	.syntax	unified
	.arm
	.arch	armv7-a
	.arch_extension virt
	.fpu	vfpv3-d16

	.section .text.boot, "ax"
	.global	_start
	.type	_start, %function
_start:
	cpsid	aif
	mrs	r4, cpsr
	and	r4, r4, #0x1f			// the mode qemu started the kernel in
	cmp	r4, #MODE_HYP
	bne	in_svc

// Started in Hyp mode (virtualization=on): to SVC mode with nothing trapped
// to Hyp: no FP trap, the physical counter and timer PL1's own, the virtual
// count equal to the physical.
	mov	r0, #0
	mcr	p15, 4, r0, c1, c1, 0		// HCR: no traps, no stage 2
	mcr	p15, 4, r0, c1, c1, 3		// HSTR: no CP15 traps
	movw	r0, #0x33ff
	mcr	p15, 4, r0, c1, c1, 2		// HCPTR: RES1, TCP10 and TCP11 clear
	mov	r0, #3
	mcr	p15, 4, r0, c14, c1, 0		// CNTHCTL: PL1PCTEN, PL1PCEN
	mov	r0, #0
	mov	r1, #0
	mcrr	p15, 4, r0, r1, c14		// CNTVOFF
	mov	r0, #(MODE_SVC | 0x1c0)		// SVC mode, A, I and F masked
	msr	spsr_cxsf, r0			// SPSR_hyp
	adr	r0, in_svc
	msr	elr_hyp, r0
	eret

in_svc:
	ldr	sp, =__stack_top
	// The FPU off: FPEXC.EN cleared, which takes cp10 and cp11 opened in
	// CPACR for a moment, then both closed, so that any VFP or Advanced
	// SIMD instruction is undefined.
	mov	r0, #(0xf << 20)
	mcr	p15, 0, r0, c1, c0, 2		// CPACR: cp10, cp11 full access
	isb
	mov	r0, #0
	vmsr	fpexc, r0
	mcr	p15, 0, r0, c1, c0, 2		// CPACR: no access
	isb
	ldr	r0, =__bss_start
	ldr	r1, =__bss_end
	mov	r2, #0
	mov	r3, #0
1:	cmp	r0, r1
	strdlo	r2, r3, [r0], #8
	blo	1b
	mov	r0, r4
	bl	metal_main
2:	wfi
	b	2b
	.ltorg

// The table, at VBAR: one branch a kind.  Reset does not come through it,
// nor does the Hyp trap outside Hyp mode.
	.text
	.balign	32
	.global	metal_vectors
metal_vectors:
	b	.
	b	undefined_entry
	b	supervisor_call_entry
	b	prefetch_abort_entry
	b	data_abort_entry
	b	.
	b	interrupt_entry
	b	fiq_entry

// Every exception but the timer's ends the run: it is reported from a stack
// of its own, since the fault may come from the stack itself.  r0 is the
// kind (its slot in the table), r1 the exception's lr, r2 its SPSR.
.macro fatal name, kind
\name:
	ldr	sp, =__fault_stack_top
	mov	r0, #\kind
	mov	r1, lr
	mrs	r2, spsr
	bl	metal_fault
.endm
	fatal	undefined_entry, 1
	fatal	supervisor_call_entry, 2
	fatal	prefetch_abort_entry, 3
	fatal	data_abort_entry, 4
	fatal	fiq_entry, 7

// The timer's interrupt, taken on the stack it interrupted (SVC mode's, the
// routine's own) as a kernel takes it: the return address and CPSR just
// below the interrupted stack pointer, then the bytes the handler
// overwrites, then r0-r12 and SVC mode's lr (struct exception_frame).
interrupt_entry:
	sub	lr, lr, #4
	srsdb	sp!, #MODE_SVC
	cps	#MODE_SVC
	sub	sp, sp, #EXC_SCRIBBLE
	push	{r0-r12, lr}
	mov	r4, sp				// the frame; r4 itself is saved in it
	bic	sp, sp, #7			// 8-byte aligned for the call
	mov	r0, r4
	bl	metal_interrupt
	mov	sp, r4
	pop	{r0-r12, lr}
	add	sp, sp, #EXC_SCRIBBLE
	rfeia	sp!
	.ltorg

// Semihosting's SYS_EXIT, with r0 the reason it reports (qemu leaves with
// status 0 for ApplicationExit and 1 for any other).  Without semihosting
// the call is an ordinary supervisor call, which the fault handler reports.
	.global	metal_semihosting_exit
	.type	metal_semihosting_exit, %function
metal_semihosting_exit:
	mov	r1, r0
	mov	r0, #0x18
	svc	#0x123456
	bx	lr

	.section .note.GNU-stack, "", %progbits
