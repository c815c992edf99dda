// SPDX-License-Identifier: BSD-2-Clause
// The hook of the FP trap check: one floating-point instruction of the
// e500's own unit, an embedded double-precision add, which must trap with
// MSR[SPE] = 0 and end the run as a failure.  (A classic FP instruction
// would trap on the e500 whatever the MSR, as an illegal one.)  Written as
// an instruction, since the kernel's flags keep the compiler from emitting
// one.
#include "metal.h"

extern "C" void metal_probe(void)
{
	asm volatile(".machine push\n\t.machine e500\n\tefdadd 0, 0, 0\n\t.machine pop" ::: "r0");
}
