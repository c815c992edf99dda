// SPDX-License-Identifier: BSD-2-Clause
// Every kernel's start of its timer, but for the one no_timer.cpp builds.
#include "metal.h"

extern "C" void metal_start_timer(void) { metal_timer_init(); }
