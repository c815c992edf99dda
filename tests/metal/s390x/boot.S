/* SPDX-License-Identifier: BSD-2-Clause */
// Entry from qemu's -kernel loader, and the interruption entries.  qemu
// starts the ELF file at its entry in 64-bit addressing mode, in supervisor
// state, with DAT off and every interruption masked.  Everything the C++
// side needs before it can run is here: a stack, a zeroed .bss, the
// AFP-register and vector controls off, and a new PSW for every class.

#include "layout.h"

/* The PSW of every handler: 64-bit addressing, DAT off so that the lowcore
 * is at hand by its real address, every interruption masked. */
#define PSW_HANDLER 0x0000000180000000

	.section .text.boot, "ax"
	.global _start
_start:
	larl	%r15, __stack_top - ABI_SAVE_AREA
	// CR0 bits 45 (AFP-register control) and 46 (vector enablement
	// control) off: an FP instruction naming f1, f3, f5 or f7-f15, every
	// BFP or DFP one and every vector one is a data exception.
	stctg	%c0, %c0, 0(%r15)
	lg	%r0, 0(%r15)
	nilh	%r0, 0xfff9
	stg	%r0, 0(%r15)
	lctlg	%c0, %c0, 0(%r15)
	larl	%r1, new_psws
	mvc	LC_NEW_PSWS(6 * 16, %r0), 0(%r1)
	larl	%r2, __bss_start
	larl	%r3, __bss_end
	lghi	%r0, 0
1:	clgr	%r2, %r3
	jhe	2f
	stg	%r0, 0(%r2)
	aghi	%r2, 8
	j	1b
2:	brasl	%r14, metal_main
3:	j	3b

	.section .rodata
	.balign	8
new_psws:
	.quad	PSW_HANDLER, restart_entry
	.quad	PSW_HANDLER, external_entry
	.quad	PSW_HANDLER, svc_entry
	.quad	PSW_HANDLER, program_entry
	.quad	PSW_HANDLER, machine_check_entry
	.quad	PSW_HANDLER, io_entry

// Each class saves the registers in its own save area in the lowcore, so
// that a program check in a handler keeps the first one's registers.
.macro entry name, kind
	.balign	8
\name:
	stmg	%r0, %r15, LC_SAVE_AREAS + 0x80 * \kind
	lghi	%r2, \kind
	j	interruption
.endm

	.text
	entry	restart_entry, KIND_RESTART
	entry	external_entry, KIND_EXTERNAL
	entry	svc_entry, KIND_SVC
	entry	program_entry, KIND_PROGRAM
	entry	machine_check_entry, KIND_MACHINE_CHECK
	entry	io_entry, KIND_IO

// The frame goes on the stack it finds, the routine's own for the timer's
// interruption, below the bytes an interruption overwrites.  A fault can
// come from the stack itself (an overflow into the guard page below it),
// or %r15 may not point into the stack at all; such a report moves to a
// stack of its own.
interruption:
	sllg	%r11, %r2, 4
	aghi	%r11, LC_OLD_PSWS		// the class's old PSW
	sllg	%r12, %r2, 7
	aghi	%r12, LC_SAVE_AREAS		// its save area
	tmll	%r15, 7
	jnz	1f
	larl	%r1, __stack_bottom + EXC_RESERVE + EXC_HANDLER_STACK
	clgr	%r15, %r1
	jl	1f
	larl	%r1, __stack_top
	clgr	%r15, %r1
	jle	2f
1:	larl	%r15, __fault_stack_top
2:	aghi	%r15, -EXC_RESERVE
	lgr	%r10, %r15
	mvc	0(128, %r10), 0(%r12)
	mvc	EXC_PSW(16, %r10), 0(%r11)
	mvc	EXC_INFO(EXC_FRAME - EXC_INFO, %r10), LC_INFO
	aghi	%r15, -ABI_SAVE_AREA
	lgr	%r3, %r10
	brasl	%r14, metal_exception
	// Back to where the interruption came from, with the PSW the frame
	// holds.
	mvc	LC_RETURN_PSW(16, %r0), EXC_PSW(%r10)
	lmg	%r0, %r15, 0(%r10)
	lpswe	LC_RETURN_PSW

	.section .note.GNU-stack, "", @progbits
