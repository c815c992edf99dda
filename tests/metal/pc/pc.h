// SPDX-License-Identifier: BSD-2-Clause
// What the two PC kernels (x86_64, i686) share: port I/O, the COM1 console,
// qemu's isa-debug-exit, the 8259s with the PIT, the windows and the pages
// left unmapped, the check that the FPU is off, and the text of a CPU
// exception for metal_trap.  pc.cpp defines what the driver calls of them.
#ifndef METAL_PC_H
#define METAL_PC_H

#include <stdint.h>

#include "metal.h"

// From the linker script and boot.S: the code and constants, the page below
// the stack.
extern "C" const unsigned char read_only_start[], read_only_end[], stack_guard[];

namespace pc {

inline void outb(uint16_t port, uint8_t v) { asm volatile("outb %0, %1" : : "a"(v), "Nd"(port)); }
inline void outl(uint16_t port, uint32_t v) { asm volatile("outl %0, %1" : : "a"(v), "Nd"(port)); }
inline uint8_t inb(uint16_t port)
{
	uint8_t v;
	asm volatile("inb %1, %0" : "=a"(v) : "Nd"(port));
	return v;
}

// --- serial console: COM1, 115200 8N1, polled ---
constexpr uint16_t com1 = 0x3f8;

inline void serial_init()
{
	outb(com1 + 1, 0x00); // no interrupts from it
	outb(com1 + 3, 0x80); // divisor follows
	outb(com1 + 0, 0x01);
	outb(com1 + 1, 0x00);
	outb(com1 + 3, 0x03); // 8 bits, no parity, one stop bit
	outb(com1 + 2, 0xc7); // FIFOs on and cleared
}

inline void serial_putc(char c)
{
	while ((inb(com1 + 5) & 0x20) == 0) {
	}
	outb(com1, static_cast<uint8_t>(c));
}

// --- qemu's isa-debug-exit at 0xf4: qemu exits with (value << 1) | 1,
// 33 for a pass and 35 for a failure ---
[[noreturn]] inline void debug_exit(bool passed)
{
	outl(0xf4, passed ? 0x10 : 0x11);
	for (;;) // without the exit device: the runner's timeout ends it
		asm volatile("cli; hlt");
}

// --- the timer: the 8259s send IRQ 0 to vector 32 (timer_vector), every
// other line masked; the PIT's channel 0 fires at 1193182 Hz / divisor ---
constexpr unsigned timer_vector = 32;

// Every line masked, until pit_start.
inline void pic_init()
{
	outb(0x20, 0x11), outb(0xa0, 0x11); // initialise, with ICW4
	outb(0x21, timer_vector), outb(0xa1, timer_vector + 8); // vector offsets
	outb(0x21, 0x04), outb(0xa1, 0x02); // cascade on IRQ 2
	outb(0x21, 0x01), outb(0xa1, 0x01); // 8086 mode
	outb(0x21, 0xff), outb(0xa1, 0xff); // every line masked
}

inline void pit_start(uint16_t divisor)
{
	outb(0x43, 0x34); // channel 0, rate generator
	outb(0x40, static_cast<uint8_t>(divisor & 0xff));
	outb(0x40, static_cast<uint8_t>(divisor >> 8));
	outb(0x21, 0xfe); // IRQ 0 alone
}

// --- pages: the windows, and what each kernel leaves unmapped ---
constexpr uintptr_t page = 4096;
constexpr unsigned window_pages = 16; // 64 KiB each
// In pages: a hole, the source window, two holes, the destination window,
// a hole.  Two holes between them, so that each window has one of its own.
constexpr unsigned source_page = 1, dest_page = source_page + window_pages + 2;
constexpr uintptr_t window_area_size = (dest_page + window_pages + 1) * page;
extern unsigned char window_area[window_area_size];

// Calls read_only(p) on each page of code and constants, and unmap(p) on
// page 0, on the page below the stack (stack_guard, from boot.S) and on the
// pages around the windows, then reloads CR3.
template <typename ReadOnly, typename Unmap> void make_holes(ReadOnly read_only, Unmap unmap)
{
	// Not a hole, but of a kind: CR0.WP makes a write to code or constants
	// fault in ring 0 as well.
	for (const unsigned char *p = read_only_start; p < read_only_end; p += page)
		read_only(p);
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

// --- the FPU: boot.S turns the x87 and SSE units off (CR0.EM and CR0.TS
// set, CR4.OSFXSR and CR4.OSXSAVE clear); a kernel that reached the checks
// with them on would show nothing about them ---
inline void check_fpu_off()
{
	uintptr_t cr0, cr4;
	asm volatile("mov %%cr0, %0" : "=r"(cr0));
	asm volatile("mov %%cr4, %0" : "=r"(cr4));
	const uintptr_t em = 1u << 2, ts = 1u << 3, osfxsr = 1u << 9, osxsave = 1u << 18;
	if ((cr0 & (em | ts)) != (em | ts) || (cr4 & (osfxsr | osxsave)) != 0)
		metal_trap("arch: x87/SSE not disabled (cr0, cr4)", cr0, cr4);
}

// --- exceptions ---
inline const char *const exception_names[32] = {
	"#DE divide error", "#DB debug", "NMI", "#BP breakpoint", "#OF overflow",
	"#BR bound range exceeded", "#UD invalid opcode", "#NM device not available",
	"#DF double fault", "coprocessor segment overrun", "#TS invalid TSS",
	"#NP segment not present", "#SS stack-segment fault", "#GP general protection",
	"#PF page fault", "exception 15", "#MF x87 floating-point", "#AC alignment check",
	"#MC machine check", "#XM SIMD floating-point", "#VE virtualization",
	"#CP control protection", "exception 22", "exception 23", "exception 24",
	"exception 25", "exception 26", "exception 27", "exception 28", "exception 29",
	"exception 30", "exception 31",
};

// Reports an exception or an unexpected interrupt through metal_trap, as
// "name (error 0x...)" or "unexpected interrupt 0x..", with the faulting
// address of a page fault (CR2).
[[noreturn]] inline void trap(uint64_t vector, uint64_t error, uint64_t pc, uint64_t cr2)
{
	static char text[96];
	unsigned n = 0;
	const auto append = [&](const char *s) {
		while (*s != '\0' && n < sizeof text - 1)
			text[n++] = *s++;
	};
	const auto append_hex = [&](uint64_t v) {
		char digits[16];
		int k = 0;
		do {
			digits[k++] = "0123456789abcdef"[v & 15];
			v >>= 4;
		} while (v != 0);
		append("0x");
		while (k > 0 && n < sizeof text - 1)
			text[n++] = digits[--k];
	};
	if (vector < 32) {
		append(exception_names[vector]);
		append(" (error ");
		append_hex(error);
		append(")");
	} else {
		append("unexpected interrupt ");
		append_hex(vector);
	}
	text[n] = '\0';
	metal_trap(text, pc, vector == 14 ? cr2 : 0);
}

} // namespace pc

#endif
