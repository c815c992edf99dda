/* SPDX-License-Identifier: BSD-2-Clause */
/*
 * metal_probe for the kernel that must trap: one x87 instruction, as a
 * 32-bit x86 compiler emits for float and double arithmetic.  With CR0.EM
 * set it raises #NM.
 */
	.text
	.globl metal_probe
metal_probe:
	fldz
	ret

	.section .note.GNU-stack, "", @progbits
