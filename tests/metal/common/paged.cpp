// SPDX-License-Identifier: BSD-2-Clause
// The windows of a paged test kernel, where common/paged.ld places them.
#include "metal.h"
#include "paged.h"

extern "C" metal_window metal_source_window(void) { return {__source_window, WINDOW_SIZE}; }
extern "C" metal_window metal_dest_window(void) { return {__dest_window, WINDOW_SIZE}; }
