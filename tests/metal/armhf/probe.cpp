// SPDX-License-Identifier: BSD-2-Clause
// The hook as every run links it: it does nothing.
#include "metal.h"

extern "C" void metal_probe(void) {}
