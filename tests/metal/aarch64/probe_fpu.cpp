// SPDX-License-Identifier: BSD-2-Clause
// The hook of the FP trap check: one FP/SIMD register write, which must trap
// with CPACR_EL1.FPEN = 0 and end the run as a failure.  Written as an
// instruction, since the kernel's flags keep the compiler from emitting one.
#include "metal.h"

extern "C" void metal_probe(void) { asm volatile("fmov d0, xzr"); }
