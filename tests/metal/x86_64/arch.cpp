// SPDX-License-Identifier: BSD-2-Clause
// The x86-64 layer of the test kernel: the page tables with their holes,
// the IDT, and the PC's console, way out and timer (pc.h).  boot.S has
// already switched the x87 and SSE units off and entered long mode.
#include "metal.h"
#include "pc.h"

extern "C" {
extern uint64_t boot_pd[512]; // the first GiB, in 2 MiB pages
extern unsigned char stack_guard[];
extern const unsigned char read_only_start[], read_only_end[]; // code and constants
extern const uint64_t vector_entries[256];
volatile uint64_t timer_ticks; // counted by timer_entry in vectors.S
void arch_main();
[[noreturn]] void arch_exception(uint64_t vector, uint64_t error, uint64_t rip, uint64_t cr2);
}

namespace {

// --- pages ---
constexpr uintptr_t page = 4096;
constexpr uint64_t present = 0x1, writable = 0x2, large = 0x80;

// Page tables for the 2 MiB pages that hold a hole, split on demand.
alignas(page) uint64_t tables[4][512];
unsigned tables_used;

constexpr unsigned window_pages = 16; // 64 KiB each
// In pages: a hole, the source window, two holes, the destination window,
// a hole.  Two holes between them, so that each window has one of its own.
constexpr unsigned source_page = 1, dest_page = source_page + window_pages + 2;
alignas(page) unsigned char window_area[(dest_page + window_pages + 1) * page];

uint64_t *page_entry(uintptr_t addr)
{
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
	return reinterpret_cast<uint64_t *>(pde & ~uint64_t{0xfff}) + ((addr >> 12) & 511);
}

void unmap(const void *p) { *page_entry(reinterpret_cast<uintptr_t>(p)) = 0; }

void make_holes()
{
	// Not a hole, but of a kind: CR0.WP makes a write to code or constants
	// fault in ring 0 as well.
	for (const unsigned char *p = read_only_start; p < read_only_end; p += page)
		*page_entry(reinterpret_cast<uintptr_t>(p)) &= ~writable;
	unmap(nullptr); // a null pointer faults too
	unmap(stack_guard);
	unmap(window_area + (source_page - 1) * page);
	unmap(window_area + (source_page + window_pages) * page);
	unmap(window_area + (dest_page - 1) * page);
	unmap(window_area + (dest_page + window_pages) * page);
	uint64_t cr3;
	asm volatile("mov %%cr3, %0" : "=r"(cr3));
	asm volatile("mov %0, %%cr3" : : "r"(cr3) : "memory");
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

// The PIT at 1193182 Hz / divisor: about 239 kHz.  qemu counts a
// nanosecond an instruction (run.sh), so one tick every 4200 instructions
// or so, which lands some 160,000 inside calls.  Each tick costs qemu about
// 10 us, so a faster timer would slow the run more than the margin is worth.
constexpr uint16_t pit_divisor = 5;

} // namespace

extern "C" void arch_exception(uint64_t vector, uint64_t error, uint64_t rip, uint64_t cr2)
{
	pc::trap(vector, error, rip, cr2);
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
	metal_run("x86_64");
}
