// SPDX-License-Identifier: BSD-2-Clause
// The i686 layer of the test kernel: the two-level page tables with their
// holes and the IDT; the PC's console, way out, timer and windows are
// pc.cpp's.  boot.S has already switched the x87 and SSE units off and
// turned paging on.
#include "pc.h"

extern "C" {
extern uint32_t boot_page_table[1024]; // the first 4 MiB, in 4 KiB pages
extern unsigned char kernel_end[];
extern const uint32_t vector_entries[256];
volatile uint32_t timer_ticks; // counted by timer_entry in vectors.S
void arch_main();
[[noreturn]] void arch_exception(uint32_t vector, uint32_t error, uint32_t eip, uint32_t cr2);
}

namespace {

// --- pages ---
constexpr uint32_t writable = 0x2;

uint32_t &page_entry(const void *p) { return boot_page_table[reinterpret_cast<uintptr_t>(p) / pc::page]; }

void make_holes()
{
	// The one page table maps the first 4 MiB, where the whole kernel lies.
	if (reinterpret_cast<uintptr_t>(kernel_end) > 1024 * pc::page)
		metal_trap("arch: the kernel outgrew its page table", 0, reinterpret_cast<uintptr_t>(kernel_end));
	pc::make_holes([](const void *p) { page_entry(p) &= ~writable; },
		       [](const void *p) { page_entry(p) = 0; });
}

// --- interrupts ---
struct Gate {
	uint16_t offset_low, selector;
	uint8_t zero, type;
	uint16_t offset_high;
};
alignas(8) Gate idt[256];

void idt_init()
{
	for (unsigned v = 0; v < 256; ++v) {
		const uint32_t e = vector_entries[v];
		// A ring-0 interrupt gate: every entry stays on the stack it
		// interrupted.
		idt[v] = {static_cast<uint16_t>(e), 0x08, 0, 0x8e, static_cast<uint16_t>(e >> 16)};
	}
	struct __attribute__((packed)) {
		uint16_t limit;
		uint32_t base;
	} const idtr{sizeof idt - 1, reinterpret_cast<uintptr_t>(idt)};
	asm volatile("lidt %0" : : "m"(idtr));
}

} // namespace

extern "C" void arch_exception(uint32_t vector, uint32_t error, uint32_t eip, uint32_t cr2)
{
	pc::trap(vector, error, eip, cr2);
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
	metal_run("i686");
}
