// SPDX-License-Identifier: BSD-2-Clause
// The hook of the FP trap check: one VFP register write, which must trap as
// an undefined instruction with FPEXC.EN clear and CPACR denying cp10 and
// cp11, and end the run as a failure.  Written as an instruction, since the
// kernel's flags keep the compiler from emitting one.
#include "metal.h"

extern "C" void metal_probe(void) { asm volatile(".fpu vfpv3-d16\n\tvmov s0, r0" ::: "memory"); }
