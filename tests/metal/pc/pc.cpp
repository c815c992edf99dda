// SPDX-License-Identifier: BSD-2-Clause
// The part of the architecture layer the two PC kernels (x86_64, i686)
// share: the console, the way out, the timer and the two windows.
#include "pc.h"

namespace {

// The PIT at 1193182 Hz / divisor: about 239 kHz.  qemu counts a
// nanosecond an instruction (run.sh), so one tick every 4200 instructions
// or so, which lands some 160,000 inside calls on either kernel.  Each tick
// costs qemu about 10 us, so a faster timer would slow the run more than
// the margin is worth.
constexpr uint16_t pit_divisor = 5;

} // namespace

alignas(pc::page) unsigned char pc::window_area[pc::window_area_size];

extern "C" void metal_putc(char c) { pc::serial_putc(c); }

extern "C" void metal_exit(int passed) { pc::debug_exit(passed != 0); }

extern "C" void metal_timer_init(void) { pc::pit_start(pit_divisor); }

extern "C" metal_window metal_source_window(void)
{
	return {pc::window_area + pc::source_page * pc::page, pc::window_pages * pc::page};
}

extern "C" metal_window metal_dest_window(void)
{
	return {pc::window_area + pc::dest_page * pc::page, pc::window_pages * pc::page};
}
