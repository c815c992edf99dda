// SPDX-License-Identifier: BSD-2-Clause
// The one run-time helper the kernel's own code needs: the division of
// 64-bit values, which the compiler calls for by its Arm EABI name for the
// driver's counts and random numbers.  The kernel links no library, and the
// build makes this helper local to the kernel's own code (CMakeLists.txt),
// so a call from the routine to it would not link.
#include <stdint.h>

extern "C" uint64_t metal_udivmod(uint64_t n, uint64_t d, uint64_t *remainder);

namespace {

// The cores the kernel runs on (Cortex-A15 and A7) divide in hardware.
inline uint32_t udiv(uint32_t n, uint32_t d)
{
	uint32_t q;
	asm(".arch_extension idiv\n\tudiv %0, %1, %2" : "=r"(q) : "r"(n), "r"(d));
	return q;
}

} // namespace

// 16 bits at a time while the divisor has no more (every division the
// driver makes), each step a 32-bit division; bit by bit otherwise.
extern "C" uint64_t metal_udivmod(uint64_t n, uint64_t d, uint64_t *remainder)
{
	uint64_t q = 0;
	if (d >> 16 == 0) {
		const uint32_t d32 = uint32_t(d);
		uint32_t r = 0;
		for (int shift = 48; shift >= 0; shift -= 16) {
			const uint32_t part = r << 16 | uint32_t(n >> shift & 0xffff);
			const uint32_t digit = udiv(part, d32);
			r = part - digit * d32;
			q = q << 16 | digit;
		}
		*remainder = r;
		return q;
	}
	uint64_t r = 0;
	for (int bit = 63; bit >= 0; --bit) {
		r = r << 1 | (n >> bit & 1);
		if (r >= d) {
			r -= d;
			q |= uint64_t(1) << bit;
		}
	}
	*remainder = r;
	return q;
}

// The EABI's form: n in r0:r1 and d in r2:r3, the quotient back in r0:r1
// and the remainder in r2:r3.
extern "C" __attribute__((naked)) void __aeabi_uldivmod()
{
	asm("push	{r4, lr}\n\t"
	    "sub	sp, sp, #16\n\t"
	    "add	r4, sp, #8\n\t"
	    "str	r4, [sp]\n\t"
	    "bl	metal_udivmod\n\t"
	    "ldrd	r2, r3, [sp, #8]\n\t"
	    "add	sp, sp, #16\n\t"
	    "pop	{r4, pc}");
}
