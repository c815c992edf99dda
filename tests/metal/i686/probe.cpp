// SPDX-License-Identifier: BSD-2-Clause
// The kernel's metal_probe: nothing to do.  probe_fpu.S replaces it in the
// kernel that shows an x87 instruction traps.
#include "metal.h"

extern "C" void metal_probe(void) {}
