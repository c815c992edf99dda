/* SPDX-License-Identifier: BSD-2-Clause */
// Entry from qemu's -kernel loader on the ppce500 board, the exception
// vectors and the entry code they share.  Everything the C++ side needs
// before it can run is here: a stack, a zeroed .bss, FP and SPE off,
// interrupts masked and the vectors in place.
//
// qemu starts the kernel in supervisor state with MSR 0, on one TLB1 entry
// that maps the first 64 MiB of address space 0.  The C++ side replaces that
// entry with the kernel's own pages, which it cannot do while it runs from
// it: so it runs in address space 1 meanwhile, on an entry set up here.

#include "layout.h"

// Machine checks on; external and critical interrupts, FP and SPE (and so
// the e500's only floating-point unit), problem state all off.
#define MSR_ME 0x1000
#define MSR_IS 0x20
#define MSR_DS 0x10

#define SPR_IVPR 63
#define SPR_IVOR0 400
#define SPR_IVOR32 528
#define SPR_MAS0 624
#define SPR_MAS1 625
#define SPR_MAS2 626
#define SPR_MAS3 627
#define SPR_MAS7 944

	.section .text.boot, "ax"
	.global _start
_start:
	li	%r0, MSR_ME
	mtmsr	%r0
	isync

	// The vectors: IVPR holds the upper half of their addresses, each
	// IVORn the lower half of vector n's.  They follow this code, in the
	// first 64 KiB of the image.
	lis	%r3, metal_vectors@h
	mtspr	SPR_IVPR, %r3
	.irp	n, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15
	li	%r3, vector_\n@l
	mtspr	SPR_IVOR0 + \n, %r3
	.endr
	.irp	n, 32, 33, 34, 35
	li	%r3, vector_\n@l
	mtspr	SPR_IVOR32 + \n - 32, %r3
	.endr

	// TLB1 entry 1: the first 16 MiB again, supervisor read, write and
	// execute, in address space 1.
	lis	%r3, 0x1001		// MAS0: TLB1, entry 1
	mtspr	SPR_MAS0, %r3
	lis	%r3, 0x8000
	ori	%r3, %r3, 0x1700	// MAS1: valid, TS 1, 16 MiB
	mtspr	SPR_MAS1, %r3
	li	%r3, 0			// MAS2: address 0, cached
	mtspr	SPR_MAS2, %r3
	mtspr	SPR_MAS7, %r3
	li	%r3, 0x15		// MAS3: address 0, SX SW SR
	mtspr	SPR_MAS3, %r3
	isync
	tlbwe
	isync
	lis	%r3, in_space_1@ha
	addi	%r3, %r3, in_space_1@l
	mtsrr0	%r3
	li	%r3, MSR_ME | MSR_IS | MSR_DS
	mtsrr1	%r3
	rfi

in_space_1:
	lis	%r3, __bss_start@ha
	addi	%r3, %r3, __bss_start@l
	lis	%r4, __bss_end@ha
	addi	%r4, %r4, __bss_end@l
	li	%r0, 0
1:	cmplw	%r3, %r4
	bge	2f
	stw	%r0, 0(%r3)
	addi	%r3, %r3, 4
	b	1b
2:	lis	%r1, __stack_top@ha
	addi	%r1, %r1, __stack_top@l
	stwu	%r0, -16(%r1)		// the first frame: a null back chain
	bl	metal_main
3:	b	3b

// Returns to its caller in address space 0, where the C++ side has put the
// kernel's pages.
	.global	metal_leave_space_1
metal_leave_space_1:
	mflr	%r3
	mtsrr0	%r3
	mfmsr	%r3
	rlwinm	%r3, %r3, 0, 28, 25	// IS and DS clear
	mtsrr1	%r3
	rfi

// One vector a kind of exception, its IVOR number: each passes its number
// on, keeping r3 in SPRG0.
.macro vector n, entry
	.balign	16
vector_\n:
	mtsprg	0, %r3
	li	%r3, \n
	b	\entry
.endm

	.balign	16
	.global	metal_vectors
metal_vectors:
	vector	0, fault_entry		// critical input
	vector	1, fault_entry		// machine check
	vector	2, fault_entry		// data storage
	vector	3, fault_entry		// instruction storage
	vector	4, fault_entry		// external input
	vector	5, fault_entry		// alignment
	vector	6, fault_entry		// program
	vector	7, fault_entry		// FP unavailable
	vector	8, fault_entry		// system call
	vector	9, fault_entry		// auxiliary processor unavailable
	vector	10, interrupt_entry	// decrementer
	vector	11, fault_entry		// fixed-interval timer
	vector	12, fault_entry		// watchdog
	vector	13, fault_entry		// data TLB error
	vector	14, fault_entry		// instruction TLB error
	vector	15, fault_entry		// debug
	vector	32, fault_entry		// SPE unavailable
	vector	33, fault_entry		// SPE floating-point data
	vector	34, fault_entry		// SPE floating-point round
	vector	35, fault_entry		// performance monitor

// The timer's interrupt is taken on the stack it finds: the routine's own.
// The frame goes below the bytes an interrupt overwrites.
interrupt_entry:
	mtsprg	1, %r1
	b	save
// A fault can come from the stack itself (an overflow into the guard page
// below it), where saving the frame would fault again for ever; and no
// fault returns.  So each is reported on a stack of its own.
fault_entry:
	mtsprg	1, %r1
	lis	%r1, __fault_stack_top@ha
	addi	%r1, %r1, __fault_stack_top@l
save:
	addi	%r1, %r1, -EXC_RESERVE
	stw	%r0, EXC_GPR(0)(%r1)
	stw	%r2, EXC_GPR(2)(%r1)
	stmw	%r4, EXC_GPR(4)(%r1)
	mfsprg	%r0, 1
	stw	%r0, EXC_GPR(1)(%r1)
	stw	%r0, 0(%r1)		// the back chain, for a debugger
	mfsprg	%r0, 0
	stw	%r0, EXC_GPR(3)(%r1)
	mfsrr0	%r0
	stw	%r0, EXC_SRR0(%r1)
	mfsrr1	%r0
	stw	%r0, EXC_SRR1(%r1)
	mfcr	%r0
	stw	%r0, EXC_CR(%r1)
	mflr	%r0
	stw	%r0, EXC_LR(%r1)
	mfctr	%r0
	stw	%r0, EXC_CTR(%r1)
	mfxer	%r0
	stw	%r0, EXC_XER(%r1)
	mr	%r4, %r1
	bl	metal_exception
	lwz	%r0, EXC_SRR0(%r1)
	mtsrr0	%r0
	lwz	%r0, EXC_SRR1(%r1)
	mtsrr1	%r0
	lwz	%r0, EXC_CR(%r1)
	mtcr	%r0
	lwz	%r0, EXC_LR(%r1)
	mtlr	%r0
	lwz	%r0, EXC_CTR(%r1)
	mtctr	%r0
	lwz	%r0, EXC_XER(%r1)
	mtxer	%r0
	lmw	%r4, EXC_GPR(4)(%r1)
	lwz	%r0, EXC_GPR(0)(%r1)
	lwz	%r2, EXC_GPR(2)(%r1)
	lwz	%r3, EXC_GPR(3)(%r1)
	lwz	%r1, EXC_GPR(1)(%r1)
	rfi

// The stack is not executable, which the linker is told by this note.
	.section .note.GNU-stack, "", @progbits
