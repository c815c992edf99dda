// SPDX-License-Identifier: BSD-2-Clause
// The hook of the FPU trap check: one FP register write, which must raise
// Coprocessor Unusable with Status.CU1 clear and end the run as a failure.
// The kernel's code is soft-float, whose assembler refuses FP instructions
// unless told otherwise for this one.
#include "metal.h"

extern "C" void metal_probe(void)
{
	asm volatile(".set push\n\t.set hardfloat\n\tmtc1 $zero, $f0\n\t.set pop");
}
