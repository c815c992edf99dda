/* SPDX-License-Identifier: BSD-2-Clause */
/*
 * The interrupt and exception entries.  Every gate is an interrupt gate
 * with no IST stack, so the CPU pushes its frame on the stack of whatever
 * it interrupted: within a call, the routine's own stack, just below its
 * stack pointer.
 */
#define TIMER_VECTOR 32
#define SPURIOUS_VECTOR 39 /* the master PIC's IRQ 7, masked: spurious only */

	.text

/*
 * The timer.  Besides counting, it overwrites the 256 bytes below the
 * frame the CPU gave it, as a handler that pushes and calls freely would:
 * code that keeps anything below its stack pointer loses it here.
 */
	.globl timer_entry
timer_entry:
	pushq %rax
	movabsq $0xdeadbeefdeadbeef, %rax
	.set offset, 16
	.rept 31
	movq %rax, -offset+8(%rsp)
	.set offset, offset + 8
	.endr
	lock incq timer_ticks(%rip)
	movb $0x20, %al /* end of interrupt, to the master PIC */
	outb %al, $0x20
	popq %rax
	iretq

	.globl spurious_entry
spurious_entry:
	iretq

/*
 * Everything else is fatal: report the vector, its error code, where it
 * happened and, for a page fault, the address.  The CPU pushes an error
 * code for some exceptions only; the others get a zero in its place.
 */
	.altmacro
.macro exception vector
	.balign 16
exception_\vector:
	.if (\vector == 8) || (\vector >= 10 && \vector <= 14) || (\vector == 17) || (\vector == 21) || (\vector == 29) || (\vector == 30)
	.else
	pushq $0
	.endif
	pushq $\vector
	jmp exception_common
.endm

	.set v, 0
	.rept 256
	.if (v != TIMER_VECTOR) && (v != SPURIOUS_VECTOR)
	exception %v
	.endif
	.set v, v + 1
	.endr

exception_common:
	movq 0(%rsp), %rdi  /* vector */
	movq 8(%rsp), %rsi  /* error code */
	movq 16(%rsp), %rdx /* rip */
	movq %cr2, %rcx
	andq $-16, %rsp
	call arch_exception
1:	cli
	hlt
	jmp 1b

/* The entries, in vector order, for the IDT. */
.macro entry vector
	.quad exception_\vector
.endm
	.section .rodata
	.balign 8
	.globl vector_entries
vector_entries:
	.set v, 0
	.rept 256
	.if v == TIMER_VECTOR
	.quad timer_entry
	.elseif v == SPURIOUS_VECTOR
	.quad spurious_entry
	.else
	entry %v
	.endif
	.set v, v + 1
	.endr

	.section .note.GNU-stack, "", @progbits
