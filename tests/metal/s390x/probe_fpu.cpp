// SPDX-License-Identifier: BSD-2-Clause
// The hook of the FP trap check: one write of f8, an additional
// floating-point register, which must trap with CR0's AFP-register control
// off and end the run as a failure.  Loads, stores and moves of the basic
// registers f0, f2, f4 and f6 stay allowed whatever CR0 says, so a probe
// writing one of them would run on (a BFP instruction traps even on f0);
// tools/check-object finds any FP register in the routine's object, those
// included.  Written as an instruction, since the kernel's flags keep the
// compiler from emitting one.
#include "metal.h"

extern "C" void metal_probe(void) { asm volatile("ldgr %%f8,%%r0" ::: "memory"); }
