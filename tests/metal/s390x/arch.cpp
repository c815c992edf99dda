// SPDX-License-Identifier: BSD-2-Clause
// The s390x layer of the test kernel, for qemu's s390-ccw-virtio machine:
// the SCLP's VT220 console, DAT tables with guard pages, the CPU timer, the
// interruption handler, and the way out through a disabled-wait PSW.
// Entered from boot.S in supervisor state with DAT off, the AFP-register and
// vector controls off and every interruption masked.

#include <stddef.h>
#include <stdint.h>

#include "metal.h"
#include "paged.h"

// The lowcore's interruption parameters (0x80-0xaf), as boot.S copies them.
struct interruption_info {
	uint32_t external_parameter;
	uint16_t cpu_address;
	uint16_t external_code;
	uint32_t svc;
	uint16_t program_length;  // the instruction-length code, in bits 13-14
	uint16_t program_code;
	uint32_t data_exception_code;
	uint32_t monitor_and_per;
	uint64_t per_address;
	uint64_t access_ids;
	uint64_t translation_exception_id;
};

struct exception_frame {
	uint64_t gpr[16];
	uint64_t psw_mask, psw_address;
	interruption_info info;
};
static_assert(offsetof(exception_frame, psw_mask) == EXC_PSW, "boot.S saves the PSW here");
static_assert(offsetof(exception_frame, info) == EXC_INFO, "boot.S copies the lowcore here");
static_assert(offsetof(exception_frame, info.translation_exception_id) == EXC_INFO + 0xa8 - LC_INFO,
	      "the lowcore's layout");
static_assert(sizeof(exception_frame) == EXC_FRAME, "boot.S saves this frame");

extern "C" {
__attribute__((noreturn)) void metal_main(void);
void metal_exception(uint64_t kind, exception_frame *f);
}

namespace {

uint64_t cr0_read()
{
	uint64_t v;
	asm volatile("stctg %%c0,%%c0,%0" : "=Q"(v));
	return v;
}

void cr0_write(uint64_t v) { asm volatile("lctlg %%c0,%%c0,%0" ::"Q"(v) : "memory"); }

// Bits of control register 0 (bit 63 is the last).
constexpr uint64_t cr0_cpu_timer = 1ull << (63 - 53);  // CPU-timer subclass mask

// The system mask, the PSW's first byte: some of its bits set, or cleared.
constexpr unsigned char psw_dat = 0x04, psw_external = 0x01;

template <unsigned char bits> void system_mask_set()
{
	unsigned char before;
	asm volatile("stosm %0,%1" : "=Q"(before) : "i"(bits) : "memory");
}

template <unsigned char bits> void system_mask_clear()
{
	unsigned char before;
	asm volatile("stnsm %0,%1" : "=Q"(before) : "i"(0xff & ~bits) : "memory");
}

// The console: the VT220 event of the SCLP's event facility, which qemu's
// machine connects to its first serial device.  qemu's SCLP carries out a
// request before the service call completes, so the control block's
// response code tells at once how it went; the service-signal interruption
// that follows stays masked.
struct sccb_header {
	uint16_t length;
	uint8_t function;
	uint8_t control[3];
	uint16_t response;
};
struct event_header {
	uint16_t length;
	uint8_t type;
	uint8_t flags;
	uint16_t reserved;
};
constexpr uint32_t sclp_write_event_mask = 0x00780005, sclp_write_event_data = 0x00760005;
constexpr uint8_t event_vt220 = 0x1a;
constexpr uint32_t event_mask_vt220 = 0x80000000u >> (event_vt220 - 1);

// A control block may not cross a page, nor lie in the first 8 KiB.
constexpr size_t line_size = 200;
struct alignas(PAGE_SIZE) console_block {
	sccb_header header;
	union {
		struct {
			uint16_t reserved, mask_length;
			uint32_t receive, send, sclp_receive, sclp_send;
		} mask;
		struct {
			event_header event;
			char text[line_size];
		} data;
	};
};
static_assert(offsetof(console_block, data.text) == 14, "the event's text follows its header");
console_block sccb;
size_t line_length;

void service_call(uint32_t command, uint16_t length)
{
	sccb.header.length = length;
	sccb.header.response = 0;
	asm volatile(".insn rre,0xb2200000,%0,%1" ::"d"(command), "a"(&sccb) : "cc", "memory");
}

void console_init()
{
	sccb.mask = {};
	sccb.mask.mask_length = sizeof(uint32_t);
	sccb.mask.send = event_mask_vt220;
	service_call(sclp_write_event_mask, sizeof(sccb_header) + sizeof(sccb.mask));
}

void console_flush()
{
	if (line_length == 0)
		return;
	sccb.data.event = {static_cast<uint16_t>(sizeof(event_header) + line_length), event_vt220, 0, 0};
	service_call(sclp_write_event_data,
		     static_cast<uint16_t>(sizeof(sccb_header) + sccb.data.event.length));
	line_length = 0;
}

// DAT: a segment table for the first 2 GiB, each of its entries for 1 MiB,
// and page tables of 256 entries for the segments the kernel lies in.  Only
// the pages the kernel put something in are valid: the others, page 0 and
// the lowcore among them, fault.  Interruptions switch DAT off, so the
// handlers reach the lowcore by its real address.
constexpr uint64_t pte_invalid = 0x400, pte_protected = 0x200;
constexpr uint64_t ste_invalid = 0x20;
constexpr uint64_t page_text = pte_protected, page_rodata = pte_protected, page_data = 0;
constexpr size_t segment_entries = 2048, page_entries = 256;
constexpr size_t segment_size = page_entries * PAGE_SIZE;
constexpr size_t page_tables = MAPPED_SIZE / segment_size;
constexpr uint64_t asce_segment_table = 0, asce_length_2048 = 3;
static_assert(KERNEL_BASE % segment_size == 0, "the kernel starts a segment");

alignas(PAGE_SIZE) uint64_t segment_table[segment_entries];
alignas(2048) uint64_t page_table[page_tables][page_entries];

void map_pages(const region &r)
{
	for (uintptr_t a = uintptr_t(r.begin); a < uintptr_t(r.end); a += PAGE_SIZE) {
		const uintptr_t page = (a - KERNEL_BASE) / PAGE_SIZE;
		page_table[page / page_entries][page % page_entries] = a | r.attributes;
	}
}

void mmu_init()
{
	for (uint64_t &e : segment_table)
		e = ste_invalid;
	for (auto &table : page_table)
		for (uint64_t &e : table)
			e = pte_invalid;
	for (size_t i = 0; i < page_tables; ++i)
		segment_table[KERNEL_BASE / segment_size + i] = uintptr_t(page_table[i]);
	map_regions(page_text, page_rodata, page_data, map_pages);
	const uint64_t asce = uintptr_t(segment_table) | asce_segment_table | asce_length_2048;
	asm volatile("lctlg %%c1,%%c1,%0\n\tptlb" ::"Q"(asce) : "memory");
	system_mask_set<psw_dat>();
}

// The CPU timer, set again from each interruption: an interval counted
// from the end of the last handler, so a slow emulator is never flooded.
// Its unit is 2^-12 microseconds.  run.sh has qemu count a nanosecond an
// instruction, so the interval is 3000 instructions.
constexpr uint64_t timer_interval_ns = 3000;
constexpr uint64_t timer_interval = timer_interval_ns * 4096 / 1000;
constexpr uint16_t external_cpu_timer = 0x1005;
volatile uint64_t ticks;

void timer_arm()
{
	const uint64_t interval = timer_interval;
	asm volatile("spt %0" ::"Q"(interval));
}

void interrupt(exception_frame *f)
{
	ticks = ticks + 1;
	metal_scribble(f + 1, EXC_SCRIBBLE, ticks);
	timer_arm();
}

const char *data_exception(uint32_t dxc)
{
	switch (dxc & 0xff) {
	case 0x01: return "data exception: AFP register, with CR0's AFP-register control off";
	case 0x02: return "data exception: BFP instruction, with CR0's AFP-register control off";
	case 0x03: return "data exception: DFP instruction, with CR0's AFP-register control off";
	case 0xfe: return "data exception: vector instruction, with CR0's vector or AFP-register control off";
	default: return "data exception";
	}
}

// The translation-exception identification says whether a store or a
// fetch faulted, in its bits 52-53.
const char *unmapped_page(uint64_t teid)
{
	switch (teid & 0xc00) {
	case 0x400: return "page-translation exception: store to an unmapped page";
	case 0x800: return "page-translation exception: fetch from an unmapped page";
	default: return "page-translation exception: unmapped page";
	}
}

const char *program_cause(uint16_t code, uint32_t dxc, uint64_t teid)
{
	switch (code & 0x7f) {
	case 0x01: return "operation exception";
	case 0x02: return "privileged-operation exception";
	case 0x04: return "protection exception: store to a read-only page";
	case 0x05: return "addressing exception";
	case 0x06: return "misaligned or malformed operand (program check 6)";
	case 0x07: return data_exception(dxc);
	case 0x10: return "segment-translation exception: unmapped segment";
	case 0x11: return unmapped_page(teid);
	case 0x38: return "ASCE-type exception: beyond the 2 GiB the tables map";
	default: return "program interruption";
	}
}

// For these the old PSW points at the instruction; for the others, past it.
bool nullifies(uint16_t code)
{
	const uint16_t c = code & 0x7f;
	return c == 0x04 || c == 0x10 || c == 0x11 || c == 0x38;
}

void program_interruption(const exception_frame *f)
{
	const interruption_info &i = f->info;
	const uint64_t teid = i.translation_exception_id;
	metal_puts("\ns390x program interruption: code ");
	metal_put_hex(i.program_code);
	metal_puts(" DXC ");
	metal_put_hex(i.data_exception_code);
	metal_puts(" TEID ");
	metal_put_hex(teid);
	metal_puts(" r15 ");
	metal_put_hex(f->gpr[15]);
	metal_puts("\n");
	const uint64_t pc = f->psw_address - (nullifies(i.program_code) ? 0 : i.program_length & 6);
	const uint64_t address = nullifies(i.program_code) ? teid & ~uint64_t(PAGE_SIZE - 1) : 0;
	metal_trap(program_cause(i.program_code, i.data_exception_code, teid), pc, address);
}

// A disabled wait ends the run: qemu takes the one at address 0xfff for the
// program's signal to quiesce and shuts down with status 0, and any other
// for a crash, which it reports as a guest panic.
__attribute__((noreturn)) void disabled_wait(uint64_t address)
{
	const uint64_t psw[2] = {0x0002000180000000ull, address};  // wait, 64-bit addressing
	asm volatile("lpswe %0" ::"Q"(psw) : "memory");
	__builtin_unreachable();
}
constexpr uint64_t wait_quiesce = 0xfff, wait_failed = 0xdead;

bool exiting;

} // namespace

extern "C" void metal_exception(uint64_t kind, exception_frame *f)
{
	if (kind == KIND_EXTERNAL && f->info.external_code == external_cpu_timer) {
		interrupt(f);
		return;
	}
	if (exiting)
		disabled_wait(wait_failed);
	if (kind == KIND_PROGRAM)
		program_interruption(f);
	if (kind == KIND_EXTERNAL)
		metal_trap("unexpected external interruption (addr is its code)", f->psw_address,
			   f->info.external_code);
	static const char *const unexpected[] = {
		"restart interruption", "external interruption", "supervisor call",
		"program interruption", "machine check", "I/O interruption",
	};
	metal_trap(unexpected[kind], f->psw_address, 0);
}

extern "C" void metal_putc(char c)
{
	sccb.data.text[line_length++] = c;
	if (c == '\n' || line_length == line_size)
		console_flush();
}

extern "C" uint64_t metal_interrupts(void) { return ticks; }

extern "C" void metal_timer_init(void)
{
	cr0_write(cr0_read() | cr0_cpu_timer);
	timer_arm();
}

extern "C" void metal_exit(int passed)
{
	system_mask_clear<psw_external>();
	exiting = true;
	console_flush();
	disabled_wait(passed ? wait_quiesce : wait_failed);
}

extern "C" void metal_main(void)
{
	console_init();
	metal_puts("s390x: running in supervisor state\n");
	mmu_init();
	// External interruptions on; none comes before the CPU timer's
	// subclass is.
	system_mask_set<psw_external>();
	metal_run("s390x");
}
