// SPDX-License-Identifier: BSD-2-Clause
// The hook of the FPU trap check: one FP register write, which must trap
// with sstatus.FS = 0 and end the run as a failure.  Given as its encoding,
// since the kernel's ISA (rv64imac) has no F or D for the assembler.
#include "metal.h"

extern "C" void metal_probe(void) { asm volatile(".4byte 0xf2000053"); /* fmv.d.x f0, zero */ }
