// SPDX-License-Identifier: BSD-2-Clause
// The x86-64 layer of the test kernel: COM1, isa-debug-exit, the page
// tables with their holes, the IDT, and the PIT as the timer.  boot.S has
// already switched the x87 and SSE units off and entered long mode.
#include "metal.h"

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

void outb(uint16_t port, uint8_t v) { asm volatile("outb %0, %1" : : "a"(v), "Nd"(port)); }
void outl(uint16_t port, uint32_t v) { asm volatile("outl %0, %1" : : "a"(v), "Nd"(port)); }
uint8_t inb(uint16_t port)
{
	uint8_t v;
	asm volatile("inb %1, %0" : "=a"(v) : "Nd"(port));
	return v;
}

// --- serial console: COM1, 115200 8N1, polled ---
constexpr uint16_t com1 = 0x3f8;

void serial_init()
{
	outb(com1 + 1, 0x00); // no interrupts from it
	outb(com1 + 3, 0x80); // divisor follows
	outb(com1 + 0, 0x01);
	outb(com1 + 1, 0x00);
	outb(com1 + 3, 0x03); // 8 bits, no parity, one stop bit
	outb(com1 + 2, 0xc7); // FIFOs on and cleared
}

// --- qemu's isa-debug-exit at 0xf4: qemu exits with (value << 1) | 1 ---
constexpr uint16_t debug_exit = 0xf4;
constexpr uint32_t exit_pass = 0x10; // status 33
constexpr uint32_t exit_fail = 0x11; // status 35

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

// The 8259s send IRQ 0 to vector 32, every line masked until the timer
// starts.  The master ends each interrupt by itself (automatic EOI), so
// the timer's handler touches no device: under qemu's instruction
// counting, an I/O access inside a handler costs far more than the handler.
constexpr uint16_t pit_divisor = 5;

void pic_init()
{
	outb(0x20, 0x11), outb(0xa0, 0x11); // initialise, with ICW4
	outb(0x21, 32), outb(0xa1, 40);     // vector offsets
	outb(0x21, 0x04), outb(0xa1, 0x02); // cascade on IRQ 2
	outb(0x21, 0x03), outb(0xa1, 0x01); // 8086 mode; automatic EOI on the master
	outb(0x21, 0xff), outb(0xa1, 0xff); // every line masked
}

// boot.S turned the units off; a kernel that reached the checks with them
// on would show nothing about them.
void check_fpu_off()
{
	uint64_t cr0, cr4;
	asm volatile("mov %%cr0, %0" : "=r"(cr0));
	asm volatile("mov %%cr4, %0" : "=r"(cr4));
	const uint64_t em = 1u << 2, ts = 1u << 3, osfxsr = 1u << 9, osxsave = 1u << 18;
	if ((cr0 & (em | ts)) != (em | ts) || (cr4 & (osfxsr | osxsave)) != 0)
		metal_trap("arch: x87/SSE not disabled (cr0, cr4)", cr0, cr4);
}

const char *const exception_names[32] = {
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

// "name (error 0x...)" or "interrupt 0x..": metal_trap takes one text.
char trap_text[96];

void append(unsigned &n, const char *s)
{
	while (*s != '\0' && n < sizeof trap_text - 1)
		trap_text[n++] = *s++;
}

void append_hex(unsigned &n, uint64_t v)
{
	char digits[16];
	int k = 0;
	do {
		digits[k++] = "0123456789abcdef"[v & 15];
		v >>= 4;
	} while (v != 0);
	append(n, "0x");
	while (k > 0 && n < sizeof trap_text - 1)
		trap_text[n++] = digits[--k];
}

} // namespace

extern "C" void arch_exception(uint64_t vector, uint64_t error, uint64_t rip, uint64_t cr2)
{
	unsigned n = 0;
	if (vector < 32) {
		append(n, exception_names[vector]);
		append(n, " (error ");
		append_hex(n, error);
		append(n, ")");
	} else {
		append(n, "unexpected interrupt ");
		append_hex(n, vector);
	}
	trap_text[n] = '\0';
	metal_trap(trap_text, rip, vector == 14 ? cr2 : 0);
}

extern "C" void metal_putc(char c)
{
	while ((inb(com1 + 5) & 0x20) == 0) {
	}
	outb(com1, static_cast<uint8_t>(c));
}

extern "C" void metal_exit(int passed)
{
	outl(debug_exit, passed ? exit_pass : exit_fail);
	for (;;) // without the exit device: the runner's timeout ends it
		asm volatile("cli; hlt");
}

extern "C" uint64_t metal_interrupts(void) { return timer_ticks; }

extern "C" void metal_timer_init(void)
{
	outb(0x43, 0x34); // channel 0, rate generator
	outb(0x40, pit_divisor & 0xff);
	outb(0x40, pit_divisor >> 8);
	outb(0x21, 0xfe); // IRQ 0 alone
}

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
	serial_init();
	idt_init();
	make_holes();
	check_fpu_off();
	pic_init();
	asm volatile("sti");
	metal_run("x86_64");
}
