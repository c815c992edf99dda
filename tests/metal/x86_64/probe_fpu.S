/* SPDX-License-Identifier: BSD-2-Clause */
/*
 * metal_probe for the kernel that must trap: one SSE floating-point
 * instruction, as a compiler emits for double arithmetic or for copying
 * memory through the vector registers.  With CR4.OSFXSR clear and CR0.EM
 * set it raises #UD.
 */
	.text
	.globl metal_probe
metal_probe:
	mulsd %xmm0, %xmm0
	ret

	.section .note.GNU-stack, "", @progbits
