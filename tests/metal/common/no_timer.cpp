// SPDX-License-Identifier: BSD-2-Clause
// The start of the timer in the kernel that must fail its count: no start.
// Nothing else differs, so the failure shows that the count means something.
#include "metal.h"

extern "C" void metal_start_timer(void) {}
