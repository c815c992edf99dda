/* SPDX-License-Identifier: BSD-2-Clause */
/*
 * The interrupt and exception entries.  Every gate is a ring-0 interrupt
 * gate, and an interrupt taken in ring 0 stays on the stack it interrupted:
 * within a call, the routine's own, just below its stack pointer.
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
	pushl %eax
	movl $0xdeadbeef, %eax
	.set offset, 4
	.rept 63
	movl %eax, -offset(%esp)
	.set offset, offset + 4
	.endr
	incl timer_ticks
	movb $0x20, %al /* end of interrupt, to the master PIC */
	outb %al, $0x20
	popl %eax
	iret

	.globl spurious_entry
spurious_entry:
	iret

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
	pushl $0
	.endif
	pushl $\vector
	jmp exception_common
.endm

	.set v, 0
	.rept 256
	.if (v != TIMER_VECTOR) && (v != SPURIOUS_VECTOR)
	exception %v
	.endif
	.set v, v + 1
	.endr

/* arch_exception(vector, error, eip, cr2), its arguments on the stack. */
exception_common:
	movl 0(%esp), %eax  /* vector */
	movl 4(%esp), %edx  /* error code */
	movl 8(%esp), %ecx  /* eip */
	andl $-16, %esp
	subl $12, %esp
	movl %cr2, %ebx
	pushl %ebx
	pushl %ecx
	pushl %edx
	pushl %eax
	call arch_exception
1:	cli
	hlt
	jmp 1b

/* The entries, in vector order, for the IDT. */
.macro entry vector
	.long exception_\vector
.endm
	.section .rodata
	.balign 4
	.globl vector_entries
vector_entries:
	.set v, 0
	.rept 256
	.if v == TIMER_VECTOR
	.long timer_entry
	.elseif v == SPURIOUS_VECTOR
	.long spurious_entry
	.else
	entry %v
	.endif
	.set v, v + 1
	.endr

	.section .note.GNU-stack, "", @progbits
