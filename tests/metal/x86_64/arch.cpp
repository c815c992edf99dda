// SPDX-License-Identifier: BSD-2-Clause
// The x86-64 layer of the test kernel: the page tables with their holes
// and the IDT; the PC's console, way out, timer and windows are pc.cpp's.
// boot.S has already switched the x87 and SSE units off and entered long
// mode.
#include "pc.h"

extern "C" {
extern uint64_t boot_pd[512]; // the first GiB, in 2 MiB pages
extern const uint64_t vector_entries[256];
volatile uint64_t timer_ticks; // counted by timer_entry in vectors.S
void arch_main();
[[noreturn]] void arch_exception(uint64_t vector, uint64_t error, uint64_t rip, uint64_t cr2);
}

namespace {

// --- pages ---
using pc::page;
constexpr uint64_t present = 0x1, writable = 0x2, large = 0x80;

// Page tables for the 2 MiB pages that hold a hole, split on demand.
alignas(page) uint64_t tables[4][512];
unsigned tables_used;

// The entry of the 4 KiB page at p, its 2 MiB page split into a table of
// them first.
uint64_t &page_entry(const void *p)
{
	const uintptr_t addr = reinterpret_cast<uintptr_t>(p);
	uint64_t &pde = boot_pd[addr >> 21];
	if (pde & large) {
		if (tables_used == sizeof tables / sizeof tables[0])
			metal_trap("arch: out of page tables", 0, addr);
		uint64_t *t = tables[tables_used++];
		const uint64_t base = pde & ~uint64_t{0x1fffff} & ~large;
		for (uint64_t i = 0; i < 512; ++i)
			t[i] = (base + i * page) | present | writable;
		pde = reinterpret_cast<uintptr_t>(t) | present | writable;
	}
	return reinterpret_cast<uint64_t *>(pde & ~uint64_t{0xfff})[(addr >> 12) & 511];
}

void make_holes()
{
	pc::make_holes([](const void *p) { page_entry(p) &= ~writable; },
		       [](const void *p) { page_entry(p) = 0; });
}

// --- interrupts ---
struct Gate {
	uint16_t offset_low, selector;
	uint8_t ist, type;
	uint16_t offset_mid;
	uint32_t offset_high, reserved;
};
alignas(16) Gate idt[256];

void idt_init()
{
	for (unsigned v = 0; v < 256; ++v) {
		const uint64_t e = vector_entries[v];
		// ist 0: every entry stays on the stack it interrupted.
		idt[v] = {static_cast<uint16_t>(e), 0x08, 0, 0x8e, static_cast<uint16_t>(e >> 16),
			  static_cast<uint32_t>(e >> 32), 0};
	}
	struct __attribute__((packed)) {
		uint16_t limit;
		uint64_t base;
	} const idtr{sizeof idt - 1, reinterpret_cast<uintptr_t>(idt)};
	asm volatile("lidt %0" : : "m"(idtr));
}

} // namespace

extern "C" void arch_exception(uint64_t vector, uint64_t error, uint64_t rip, uint64_t cr2)
{
	pc::trap(vector, error, rip, cr2);
}

extern "C" uint64_t metal_interrupts(void) { return timer_ticks; }

extern "C" void arch_main()
{
	pc::serial_init();
	idt_init();
	make_holes();
	pc::check_fpu_off();
	pc::pic_init();
	asm volatile("sti");
	metal_run("x86_64");
}
