// SPDX-License-Identifier: BSD-2-Clause
// The powerpc layer of the test kernel, for qemu's ppce500 board with an
// e500v2 core: the 16550 console, the kernel's pages in the TLB with guard
// pages between them, the decrementer, the exception handler, and the way
// out through the board's power-off pin.  Entered from boot.S in supervisor
// state, in address space 1 on boot.S's entry, with FP and SPE off and
// interrupts masked.

#include <stddef.h>
#include <stdint.h>

#include "metal.h"
#include "paged.h"

extern "C" {
__attribute__((noreturn)) void metal_main(void);
void metal_exception(uint32_t kind, struct exception_frame *f);
void metal_leave_space_1(void);
}

struct exception_frame {
	uint32_t back_chain, lr_save;
	uint32_t r[32];
	uint32_t srr0, srr1, cr, lr, ctr, xer;
};
static_assert(sizeof(exception_frame) == EXC_FRAME, "boot.S saves this frame");
static_assert(offsetof(exception_frame, r) == EXC_GPR(0), "boot.S saves r0 here");
static_assert(offsetof(exception_frame, srr0) == EXC_SRR0, "boot.S saves SRR0 here");
static_assert(offsetof(exception_frame, xer) == EXC_XER, "boot.S saves XER here");

namespace {

template <unsigned spr> uint32_t spr_read()
{
	uint32_t v;
	asm volatile("mfspr %0, %1" : "=r"(v) : "i"(spr));
	return v;
}

template <unsigned spr> void spr_write(uint32_t v)
{
	asm volatile("mtspr %0, %1" ::"i"(spr), "r"(v) : "memory");
}

constexpr unsigned spr_dec = 22, spr_csrr0 = 58, spr_dear = 61, spr_esr = 62, spr_pvr = 287,
		   spr_tsr = 336, spr_tcr = 340, spr_mcsrr0 = 570, spr_mcsr = 572, spr_mas0 = 624,
		   spr_mas1 = 625, spr_mas2 = 626, spr_mas3 = 627, spr_mas7 = 944;

inline void mmio_write(uintptr_t a, uint32_t v)
{
	*reinterpret_cast<volatile uint32_t *>(a) = v;
	asm volatile("mbar" ::: "memory");
}

// The board's devices lie in its CCSR block, at physical 0xf_e000_0000,
// beyond 32 bits; the kernel maps it at ccsr.
constexpr uint64_t ccsr_physical = 0xfe0000000ull;
constexpr uintptr_t ccsr = 0xe0000000;
constexpr uintptr_t uart = ccsr + 0x4500;	  // the first 16550
constexpr uintptr_t gpio = ccsr + 0xff000;	  // pin 0 powers the board off
constexpr uintptr_t guts_rstcr = ccsr + 0xe00b0;  // reset control
constexpr uint32_t timebase = 400000000;	  // the board's timebase, in Hz
// Interrupts asked of the decrementer a second of the guest's time, which
// under qemu's -icount shift=0 is a nanosecond an instruction: one in some
// 3300 instructions, plenty of them inside the routine.
constexpr uint32_t timer_rate = 300000;
constexpr uint32_t timer_interval = timebase / timer_rate;

// The MMU: one TLB entry a page, written by software; a page without one
// faults.  TLB1 holds 16 entries of sizes from 4 KiB up, TLB0 512 of 4 KiB
// in 128 sets of 4 ways, the set chosen by the low bits of the page number.
constexpr uint32_t mas0_tlb1 = 1u << 28;
constexpr uint32_t mas1_valid = 1u << 31, mas1_iprot = 1u << 30;
constexpr uint32_t tsize_4k = 1u << 8, tsize_1m = 5u << 8;
constexpr uint32_t mas2_inhibited = 0x08, mas2_guarded = 0x02;
constexpr uint32_t mas3_sx = 0x10, mas3_sw = 0x04, mas3_sr = 0x01;
constexpr uint32_t tlb0_sets = 128, tlb0_ways = 4;
static_assert(KERNEL_BASE / PAGE_SIZE % tlb0_sets == 0, "the kernel's first page falls in set 0");

void tlb_write(uint32_t mas0, uint32_t mas1, uint32_t mas2 = 0, uint32_t mas3 = 0,
	       uint32_t mas7 = 0)
{
	spr_write<spr_mas0>(mas0);
	spr_write<spr_mas1>(mas1);
	spr_write<spr_mas2>(mas2);
	spr_write<spr_mas3>(mas3);
	spr_write<spr_mas7>(mas7);
	asm volatile("isync; tlbwe; isync" ::: "memory");
}

// The kernel's pages in TLB0, page n of the image in way n / 128 of set
// n % 128, so that no two share an entry.  Mapped only where the kernel put
// something: the pages between (below the stack, around the windows) stay
// unmapped.
bool outgrew_tlb0;

void map_pages(const region &r)
{
	for (uintptr_t a = uintptr_t(r.begin); a < uintptr_t(r.end); a += PAGE_SIZE) {
		const uint32_t way = (a - KERNEL_BASE) / PAGE_SIZE / tlb0_sets;
		if (way >= tlb0_ways) {
			outgrew_tlb0 = true;
			continue;
		}
		tlb_write(way << 16, mas1_valid | tsize_4k, a, uint32_t(a | r.attributes));
	}
}

// Runs in address space 1, on boot.S's TLB1 entry 1: qemu's entry 0 in
// address space 0 makes way for the kernel's pages and the devices' block,
// and once the kernel runs on them, entry 1 goes too.
void mmu_init()
{
	tlb_write(mas0_tlb1 | 0u << 16, 0);
	tlb_write(mas0_tlb1 | 2u << 16, mas1_valid | mas1_iprot | tsize_1m,
		  ccsr | mas2_inhibited | mas2_guarded, uint32_t(ccsr_physical) | mas3_sr | mas3_sw,
		  uint32_t(ccsr_physical >> 32));
	map_regions(mas3_sr | mas3_sx, mas3_sr, mas3_sr | mas3_sw, map_pages);
	metal_leave_space_1();
	tlb_write(mas0_tlb1 | 1u << 16, 0);
}

// The decrementer, re-armed from each interrupt: a rate counted from the
// end of the last handler, so a slow emulator is never flooded.  It stops at
// zero, raising TSR[DIS], which is cleared by writing it.
constexpr uint32_t tcr_die = 1u << 26, tsr_dis = 1u << 27;
volatile uint64_t ticks;

void timer_arm() { spr_write<spr_dec>(timer_interval); }

void timer_init()
{
	spr_write<spr_tsr>(tsr_dis);
	spr_write<spr_tcr>(tcr_die);
	timer_arm();
}

void interrupt(exception_frame *f)
{
	ticks = ticks + 1;
	metal_scribble(f + 1, EXC_SCRIBBLE, ticks);
	spr_write<spr_tsr>(tsr_dis);
	timer_arm();
}

// The kinds are the IVOR numbers of boot.S's vectors.
constexpr uint32_t decrementer = 10;
constexpr uint32_t esr_pil = 1u << 27, esr_ppr = 1u << 26, esr_ptr = 1u << 25, esr_st = 1u << 23;

const char *exception_cause(uint32_t kind, uint32_t esr)
{
	const bool store = esr & esr_st;
	switch (kind) {
	case 0: return "critical input";
	case 1: return "machine check";
	case 2: return store ? "data storage: write to a read-only page" : "data storage";
	case 3: return "instruction storage: page not executable";
	case 4: return "external input";
	case 5: return "alignment";
	case 6:
		if (esr & esr_pil)
			return "program: illegal instruction (as every classic FP and AltiVec one is on the e500)";
		if (esr & esr_ppr)
			return "program: privileged instruction";
		if (esr & esr_ptr)
			return "program: trap instruction";
		return "program";
	case 7: return "FP unavailable (MSR[FP] = 0)";
	case 8: return "system call";
	case 9: return "auxiliary processor unavailable";
	case 11: return "fixed-interval timer";
	case 12: return "watchdog timer";
	case 13: return store ? "data TLB miss: store to an unmapped page"
			      : "data TLB miss: load from an unmapped page";
	case 14: return "instruction TLB miss: unmapped page";
	case 15: return "debug";
	case 32: return "SPE unavailable (MSR[SPE] = 0)";
	case 33: return "SPE floating-point data";
	case 34: return "SPE floating-point round";
	case 35: return "performance monitor";
	default: return "exception";
	}
}

// Where the exception was taken, and the address it is about.
uint32_t exception_pc(uint32_t kind, const exception_frame *f)
{
	if (kind == 0 || kind == 12 || kind == 15)
		return spr_read<spr_csrr0>();  // the critical class saves it there
	if (kind == 1)
		return spr_read<spr_mcsrr0>();
	return f->srr0;
}

uint32_t exception_address(uint32_t kind, uint32_t pc)
{
	if (kind == 2 || kind == 5 || kind == 13)
		return spr_read<spr_dear>();
	if (kind == 1)
		return spr_read<spr_mcsr>();
	return kind == 3 || kind == 14 ? pc : 0;
}

bool exiting;

} // namespace

extern "C" void metal_exception(uint32_t kind, exception_frame *f)
{
	if (kind == decrementer) {
		interrupt(f);
		return;
	}
	if (exiting) {
		metal_puts("powerpc: exception while leaving qemu\n");
		for (;;) {
		}
	}
	const uint32_t esr = spr_read<spr_esr>(), pc = exception_pc(kind, f);
	metal_puts("\npowerpc exception: IVOR ");
	metal_put_hex(kind);
	metal_puts(" ESR ");
	metal_put_hex(esr);
	metal_puts(" DEAR ");
	metal_put_hex(spr_read<spr_dear>());
	metal_puts(" r1 ");
	metal_put_hex(f->r[1]);
	metal_puts("\n");
	metal_trap(exception_cause(kind, esr), pc, exception_address(kind, pc));
}

extern "C" void metal_putc(char c)
{
	volatile uint8_t *const u = reinterpret_cast<volatile uint8_t *>(uart);
	while (!(u[5] & 0x20)) {  // LSR: transmitter holding register empty
	}
	u[0] = static_cast<uint8_t>(c);
}

extern "C" uint64_t metal_interrupts(void) { return ticks; }

extern "C" void metal_timer_init(void) { timer_init(); }

// The board's power-off pin, GPIO pin 0 driven high, ends qemu with status
// 0; should it be missing, a reset through RSTCR does, under -no-reboot.
// The board has no way to carry a status out: the runner reads the closing
// line.
extern "C" void metal_exit(int)
{
	asm volatile("wrteei 0" ::: "memory");
	if (!exiting) {
		exiting = true;
		constexpr uint32_t pin0 = 1u << 31;
		mmio_write(gpio + 0x00, pin0);	// GPDIR: an output
		mmio_write(gpio + 0x08, pin0);	// GPDAT: high
		mmio_write(guts_rstcr, 2);	// HRESET_REQ
		metal_puts("powerpc: could not leave qemu\n");
	}
	for (;;) {
	}
}

extern "C" void metal_main(void)
{
	mmu_init();
	metal_puts("powerpc: e500 PVR ");
	metal_put_hex(spr_read<spr_pvr>());
	uint32_t msr;
	asm volatile("mfmsr %0" : "=r"(msr));
	metal_puts(", supervisor state, MSR ");
	metal_put_hex(msr);
	metal_puts("\n");
	if (outgrew_tlb0) {
		metal_puts("powerpc: the image has more pages than TLB0 has ways for\n");
		metal_exit(0);
	}
	asm volatile("wrteei 1" ::: "memory");  // external input, the decrementer's too
	metal_run("powerpc");
}
