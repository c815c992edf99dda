// SPDX-License-Identifier: BSD-2-Clause
// The hook of the FP trap check: one write of f8, an additional
// floating-point register, which must trap with CR0's AFP-register control
// off and end the run as a failure.  The basic registers f0, f2, f4 and f6
// stay usable by the old hexadecimal instructions whatever CR0 says, so a
// write of one of them would not trap; the routine's object is checked for
// every FP register instead.  Written as an instruction, since the kernel's
// flags keep the compiler from emitting one.
#include "metal.h"

extern "C" void metal_probe(void) { asm volatile("ldgr %%f8,%%r0" ::: "memory"); }
