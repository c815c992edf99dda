// SPDX-License-Identifier: BSD-2-Clause
// The mips layer of the test kernel, for qemu's malta board with a 24Kf core
// in kernel mode: the Super I/O chip's 16550 as the console, the windows in
// kseg2 behind the TLB with guard pages around them, the Count/Compare
// timer, the exception handler, and the way out through the board's reset
// register.  Entered from boot.S with coprocessor 1 unusable (Status.CU1
// clear), so that any FP instruction traps, and interrupts off.

#include <stddef.h>
#include <stdint.h>

#include "layout.h"
#include "metal.h"

struct exception_frame {
	uint32_t r[32];
	uint32_t hi, lo, epc, status, cause, badvaddr;
};
static_assert(sizeof(exception_frame) == EXC_FRAME, "boot.S saves this frame");
static_assert(offsetof(exception_frame, hi) == EXC_HI, "boot.S saves hi here");
static_assert(offsetof(exception_frame, epc) == EXC_EPC, "boot.S saves EPC here");
static_assert(offsetof(exception_frame, badvaddr) == EXC_BADVADDR, "boot.S saves BadVAddr here");

extern "C" {
// What the TLB refill handler (boot.S) loads for each pair of pages from
// WINDOWS_BASE: EntryLo0 and EntryLo1.
uint32_t tlb_pairs[WINDOW_PAIRS][2];
__attribute__((noreturn)) void metal_main(void);
void metal_exception(exception_frame *f);
}

namespace {

// The CP0 registers, as "$number, select" for mfc0 and mtc0.
#define CP0_INDEX "$0, 0"
#define CP0_ENTRYLO0 "$2, 0"
#define CP0_ENTRYLO1 "$3, 0"
#define CP0_PAGEMASK "$5, 0"
#define CP0_WIRED "$6, 0"
#define CP0_COUNT "$9, 0"
#define CP0_ENTRYHI "$10, 0"
#define CP0_COMPARE "$11, 0"
#define CP0_STATUS "$12, 0"
#define CP0_INTCTL "$12, 1"
#define CP0_PRID "$15, 0"
#define CP0_CONFIG1 "$16, 1"

#define CP0_READ(reg)                                                                      \
	({                                                                                 \
		uint32_t v_;                                                               \
		asm volatile("mfc0 %0, " reg : "=r"(v_));                                  \
		v_;                                                                        \
	})
#define CP0_WRITE(reg, v) asm volatile("mtc0 %0, " reg "\n\tehb" ::"r"(uint32_t(v)) : "memory")

constexpr uint32_t status_ie = 1u << 0, status_exl = 1u << 1;

// Cause: the exception's code (0 for an interrupt), and for Coprocessor
// Unusable the coprocessor's number.
constexpr uint32_t exception_code(uint32_t cause) { return (cause >> 2) & 31; }
constexpr uint32_t unusable_coprocessor(uint32_t cause) { return (cause >> 28) & 3; }

// The malta's devices, through kseg1 (unmapped, uncached).  qemu's boot
// stub opens the system controller's PCI I/O window at 0x18000000, where
// the ISA ports of the PIIX4 and its Super I/O chip are; COM1 is the first
// -serial.  The board's FPGA has the software reset register.
constexpr uintptr_t kseg1 = 0xa0000000;
constexpr uintptr_t isa_io = kseg1 + 0x18000000;
constexpr uintptr_t uart = isa_io + 0x3f8;
// The PIIX4's two 8259s, whose output is the core's interrupt line 2:
// their interrupt mask registers, written outside their set-up sequence.
constexpr uintptr_t pic_masks[] = {isa_io + 0x21, isa_io + 0xa1};
constexpr uintptr_t reset_register = kseg1 + 0x1f000500;
constexpr uint32_t reset_value = 0x42;

// Count advances every 6 ns of guest time on qemu's malta: two cycles of
// its 320 MHz core, whose period qemu keeps in whole nanoseconds.  The
// runner counts guest time in instructions, one a nanosecond, so an
// interrupt every 4 us is one every 4000 instructions, at the same places
// in every run: some 180000 of them inside calls, with room for a routine
// that runs through fewer instructions than today's.
constexpr uint32_t count_period_ns = 6;
constexpr uint32_t timer_period_ns = 4000;
constexpr uint32_t timer_interval = timer_period_ns / count_period_ns;

// kseg0 and kseg1 map all of the low 512 MiB, with no page to leave out: a
// buffer there faults past its end only where RAM ends, and never before
// its start.  So the windows are mapped memory in kseg2, as a kernel's
// mapped allocations are, refilled into the TLB on demand, with a page left
// invalid on both sides of each.  Their frames are
// reached by the TLB through kseg2 and by nothing else.
alignas(PAGE_SIZE) unsigned char frames[2][WINDOW_SIZE];

// EntryLo: the frame number, cacheable (write-back), writable, valid and
// global, since the kernel has one address space.  A guard page is global
// and nothing else: a TLB entry is global only when both its pages are.
constexpr uint32_t entrylo_global = 1u << 0, entrylo_valid = 1u << 1, entrylo_dirty = 1u << 2,
		   entrylo_cached = 3u << 3;
constexpr uint32_t guard_page = entrylo_global;
constexpr uintptr_t kseg0 = 0x80000000;

uint32_t entrylo(const unsigned char *frame)
{
	const uint32_t physical = uint32_t(uintptr_t(frame) - kseg0);
	return (physical >> PAGE_SHIFT) << 6 | entrylo_cached | entrylo_dirty | entrylo_valid |
	       entrylo_global;
}

// What page `page` from WINDOWS_BASE maps: a window's frame or nothing.
uint32_t page_entry(unsigned page)
{
	if (page >= SOURCE_PAGE && page < SOURCE_PAGE + WINDOW_PAGES)
		return entrylo(frames[0] + (page - SOURCE_PAGE) * PAGE_SIZE);
	if (page >= DEST_PAGE && page < DEST_PAGE + WINDOW_PAGES)
		return entrylo(frames[1] + (page - DEST_PAGE) * PAGE_SIZE);
	return guard_page;
}

// A TLB entry emptied: it gets a kseg0 address of its own, which the TLB
// is never asked for, and invalid pages.  EntryHi goes back to ASID 0, the
// kernel's one address space, which a refill takes from it.
uint32_t tlb_entries;

void tlb_empty(uint32_t index)
{
	CP0_WRITE(CP0_ENTRYLO0, 0);
	CP0_WRITE(CP0_ENTRYLO1, 0);
	CP0_WRITE(CP0_ENTRYHI, kseg0 + (index << (PAGE_SHIFT + 1)));
	CP0_WRITE(CP0_INDEX, index);
	asm volatile("tlbwi\n\tehb" ::: "memory");
	CP0_WRITE(CP0_ENTRYHI, 0);
}

// Every TLB entry emptied, as a kernel does at boot, then 4 KiB pages,
// nothing wired, and the refill handler's table.
void tlb_init()
{
	tlb_entries = ((CP0_READ(CP0_CONFIG1) >> 25) & 63) + 1;
	CP0_WRITE(CP0_PAGEMASK, 0);
	CP0_WRITE(CP0_WIRED, 0);
	for (uint32_t i = 0; i < tlb_entries; ++i)
		tlb_empty(i);
	for (unsigned pair = 0; pair < WINDOW_PAIRS; ++pair) {
		tlb_pairs[pair][0] = page_entry(2 * pair);
		tlb_pairs[pair][1] = page_entry(2 * pair + 1);
	}
}

// The Count/Compare timer, re-armed from each interrupt: a rate counted
// from the end of the last handler, so a slow emulator is never flooded.
// Its line's bit in Cause.IP and Status.IM.
uint32_t timer_bit;
volatile uint64_t ticks;

// Should Count pass the new Compare before it is written (the emulator's
// thread preempted between the two), the match would not come until Count
// wraps, 26 s later: so Count is read again, and the timer aimed further
// ahead until it is in the future.
void timer_arm()
{
	for (uint32_t delta = timer_interval;; delta *= 2) {
		const uint32_t compare = CP0_READ(CP0_COUNT) + delta;
		CP0_WRITE(CP0_COMPARE, compare);
		if (int32_t(CP0_READ(CP0_COUNT) - compare) < 0)
			return;
	}
}

bool exiting;

// Reports an exception and ends the run.  EXL goes off first, interrupts
// staying off: the report reads the source window, and a TLB refill taken
// with EXL set would land in the general entry instead.
__attribute__((noreturn)) void report(const exception_frame *f, const char *what, uint32_t addr)
{
	CP0_WRITE(CP0_STATUS, f->status & ~(status_exl | status_ie));
	if (exiting) {
		metal_puts("mips: exception while leaving qemu\n");
		for (;;)
			asm volatile("wait");
	}
	metal_puts("\nmips exception: Cause ");
	metal_put_hex(f->cause);
	metal_puts(" EPC ");
	metal_put_hex(f->epc);
	metal_puts(" BadVAddr ");
	metal_put_hex(f->badvaddr);
	metal_puts(" SP ");
	metal_put_hex(f->r[29]);
	metal_puts("\n");
	metal_trap(what, f->epc, addr);
}

void interrupt(exception_frame *f)
{
	const uint32_t pending = f->cause & f->status & 0xff00;
	if (pending == 0)
		return; // gone before it was taken
	if (pending != timer_bit)
		report(f, "unexpected interrupt (addr is Cause.IP)", pending >> 8);
	ticks = ticks + 1;
	metal_scribble(f + 1, EXC_SCRIBBLE, ticks);
	// The few pages a call touches would stay in the TLB for the whole run
	// after their first refill.  A kernel keeps no translation for the
	// routine: each tick takes one entry away, in turn, so that calls run
	// into refills too (some 660000 in a run).
	tlb_empty(uint32_t(ticks) % tlb_entries);
	timer_arm();
}

const char *exception_cause(uint32_t cause)
{
	switch (exception_code(cause)) {
	case 1: return "TLB modified: write to a read-only page";
	case 2: return "TLB miss or invalid page on load or fetch: unmapped page";
	case 3: return "TLB miss or invalid page on store: unmapped page";
	case 4: return "address error on load or fetch";
	case 5: return "address error on store";
	case 6: return "bus error on fetch";
	case 7: return "bus error on load or store";
	case 8: return "syscall";
	case 9: return "breakpoint";
	case 10: return "reserved instruction";
	case 11:
		if (unusable_coprocessor(cause) == 1)
			return "coprocessor unusable: an FP instruction with Status.CU1 clear";
		return "coprocessor unusable";
	case 12: return "integer overflow";
	case 13: return "trap instruction";
	case 15: return "floating-point exception";
	default: return "exception";
	}
}

} // namespace

extern "C" void metal_exception(exception_frame *f)
{
	if (exception_code(f->cause) == 0) {
		interrupt(f);
		return;
	}
	report(f, exception_cause(f->cause), f->badvaddr);
}

extern "C" void metal_putc(char c)
{
	volatile uint8_t *const u = reinterpret_cast<volatile uint8_t *>(uart);
	while (!(u[5] & 0x20)) { // LSR: transmitter holding register empty
	}
	u[0] = static_cast<uint8_t>(c);
}

extern "C" uint64_t metal_interrupts(void) { return ticks; }

// The timer's line is the one IntCtl.IPTI names, unmasked once Compare is
// ahead of Count.
extern "C" void metal_timer_init(void)
{
	timer_bit = 1u << (8 + (CP0_READ(CP0_INTCTL) >> 29));
	timer_arm();
	CP0_WRITE(CP0_STATUS, CP0_READ(CP0_STATUS) | timer_bit);
}

extern "C" metal_window metal_source_window(void)
{
	return {reinterpret_cast<unsigned char *>(WINDOWS_BASE + SOURCE_PAGE * PAGE_SIZE), WINDOW_SIZE};
}
extern "C" metal_window metal_dest_window(void)
{
	return {reinterpret_cast<unsigned char *>(WINDOWS_BASE + DEST_PAGE * PAGE_SIZE), WINDOW_SIZE};
}

// The reset register restarts the board, which -no-reboot turns into qemu's
// exit, with status 0 either way: the runner reads the closing line.
extern "C" void metal_exit(int)
{
	CP0_WRITE(CP0_STATUS, CP0_READ(CP0_STATUS) & ~status_ie);
	if (!exiting) {
		exiting = true;
		*reinterpret_cast<volatile uint32_t *>(reset_register) = reset_value;
		metal_puts("mips: the board did not reset\n");
	}
	for (;;)
		asm volatile("wait");
}

extern "C" void metal_main(void)
{
	metal_puts("mips: running in kernel mode, PRId ");
	metal_put_hex(CP0_READ(CP0_PRID));
	metal_puts("\n");
	tlb_init();
	// Line 2 stays masked in Status too, but an ISA interrupt (the PIT's,
	// counting since reset) would hold it pending for the rest of the run.
	for (uintptr_t mask : pic_masks)
		*reinterpret_cast<volatile uint8_t *>(mask) = 0xff;
	CP0_WRITE(CP0_STATUS, CP0_READ(CP0_STATUS) | status_ie);
	metal_run("mips");
}
