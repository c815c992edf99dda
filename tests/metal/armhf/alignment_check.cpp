// SPDX-License-Identifier: BSD-2-Clause
// Alignment checking on (SCTLR.A) for the kernels of alignment_check.sh:
// any misaligned access is then a data abort.
extern "C" bool metal_alignment_check(void) { return true; }
