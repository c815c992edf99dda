// SPDX-License-Identifier: BSD-2-Clause
// The i686 layer of the test kernel: the two-level page tables with their
// holes, the IDT, and the PC's console, way out and timer (pc.h).  boot.S
// has already switched the x87 and SSE units off and turned paging on.
#include "pc.h"

extern "C" {
extern uint32_t boot_page_table[1024]; // the first 4 MiB, in 4 KiB pages
extern unsigned char stack_guard[];
extern const unsigned char read_only_start[], read_only_end[]; // code and constants
extern unsigned char kernel_end[];
extern const uint32_t vector_entries[256];
volatile uint32_t timer_ticks; // counted by timer_entry in vectors.S
void arch_main();
[[noreturn]] void arch_exception(uint32_t vector, uint32_t error, uint32_t eip, uint32_t cr2);
}

namespace {

// --- pages ---
constexpr uintptr_t page = 4096;
constexpr uint32_t writable = 0x2;

constexpr unsigned window_pages = 16; // 64 KiB each
// In pages: a hole, the source window, two holes, the destination window,
// a hole.  Two holes between them, so that each window has one of its own.
constexpr unsigned source_page = 1, dest_page = source_page + window_pages + 2;
alignas(page) unsigned char window_area[(dest_page + window_pages + 1) * page];

uint32_t &page_entry(const void *p) { return boot_page_table[reinterpret_cast<uintptr_t>(p) / page]; }

void unmap(const void *p) { page_entry(p) = 0; }

void make_holes()
{
	// The one page table maps the first 4 MiB, where the whole kernel lies.
	if (reinterpret_cast<uintptr_t>(kernel_end) > 1024 * page)
		metal_trap("arch: the kernel outgrew its page table", 0, reinterpret_cast<uintptr_t>(kernel_end));
	// Not a hole, but of a kind: CR0.WP makes a write to code or constants
	// fault in ring 0 as well.
	for (const unsigned char *p = read_only_start; p < read_only_end; p += page)
		page_entry(p) &= ~writable;
	unmap(nullptr); // a null pointer faults too
	unmap(stack_guard);
	unmap(window_area + (source_page - 1) * page);
	unmap(window_area + (source_page + window_pages) * page);
	unmap(window_area + (dest_page - 1) * page);
	unmap(window_area + (dest_page + window_pages) * page);
	uintptr_t cr3;
	asm volatile("mov %%cr3, %0" : "=r"(cr3));
	asm volatile("mov %0, %%cr3" : : "r"(cr3) : "memory");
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

// The PIT at 1193182 Hz / divisor.  qemu counts a nanosecond an
// instruction (run.sh), so one tick every N thousand instructions, which
// lands some 160,000 inside calls.  Each tick costs qemu about 10 us, so a
// faster timer would slow the run more than the margin is worth.
constexpr uint16_t pit_divisor = 5;

} // namespace

extern "C" void arch_exception(uint32_t vector, uint32_t error, uint32_t eip, uint32_t cr2)
{
	pc::trap(vector, error, eip, cr2);
}

extern "C" void metal_putc(char c) { pc::serial_putc(c); }

extern "C" void metal_exit(int passed) { pc::debug_exit(passed != 0); }

extern "C" uint64_t metal_interrupts(void) { return timer_ticks; }

extern "C" void metal_timer_init(void) { pc::pit_start(pit_divisor); }

extern "C" metal_window metal_source_window(void)
{
	return {window_area + source_page * page, window_pages * page};
}

extern "C" metal_window metal_dest_window(void)
{
	return {window_area + dest_page * page, window_pages * page};
}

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
