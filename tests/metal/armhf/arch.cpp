// SPDX-License-Identifier: BSD-2-Clause
// The armhf layer of the test kernel, for qemu's virt board: PL011 console,
// short-descriptor translation tables with guard pages, the GICv2 and the
// virtual timer, the exception handlers, and the way out through PSCI or
// semihosting.  Entered from boot.S in SVC mode with the MMU off, the FPU
// off and interrupts masked.

#include <stddef.h>
#include <stdint.h>

#include "metal.h"
#include "paged.h"

extern "C" {
extern unsigned char metal_vectors[];
__attribute__((noreturn)) void metal_main(uint32_t boot_mode);
void metal_interrupt(struct exception_frame *f);
__attribute__((noreturn)) void metal_fault(uint32_t kind, uint32_t lr, uint32_t spsr);
void metal_semihosting_exit(uint32_t reason);
bool metal_alignment_check(void);
}

// What the interrupt entry (boot.S) leaves on the interrupted stack, from
// the handler's frame up to the interrupted stack pointer.
struct exception_frame {
	uint32_t r[13];
	uint32_t lr; // SVC mode's: the interrupted code's own
	uint32_t scribbled[EXC_SCRIBBLE / 4];
	uint32_t pc, cpsr;
};
static_assert(offsetof(exception_frame, scribbled) == EXC_FRAME, "boot.S saves r0-r12 and lr");
static_assert(sizeof(exception_frame) == EXC_FRAME + EXC_SCRIBBLE + EXC_RETURN,
	      "srsdb stores the return address and CPSR at the top");

namespace {

// CP15 registers as "coproc, opc1, %0, CRn, CRm, opc2".
#define SCTLR "p15, 0, %0, c1, c0, 0"
#define TTBR0 "p15, 0, %0, c2, c0, 0"
#define TTBCR "p15, 0, %0, c2, c0, 2"
#define DACR "p15, 0, %0, c3, c0, 0"
#define DFSR "p15, 0, %0, c5, c0, 0"
#define IFSR "p15, 0, %0, c5, c0, 1"
#define DFAR "p15, 0, %0, c6, c0, 0"
#define IFAR "p15, 0, %0, c6, c0, 2"
#define ICIALLU "p15, 0, %0, c7, c5, 0"
#define BPIALL "p15, 0, %0, c7, c5, 6"
#define TLBIALL "p15, 0, %0, c8, c7, 0"
#define VBAR "p15, 0, %0, c12, c0, 0"
#define ID_PFR1 "p15, 0, %0, c0, c1, 1"
#define CNTFRQ "p15, 0, %0, c14, c0, 0"
#define CNTV_TVAL "p15, 0, %0, c14, c3, 0"
#define CNTV_CTL "p15, 0, %0, c14, c3, 1"

#define CP15_READ(reg)                                                                     \
	({                                                                                 \
		uint32_t v_;                                                               \
		asm volatile("mrc " reg : "=r"(v_));                                       \
		v_;                                                                        \
	})
#define CP15_WRITE(reg, v) asm volatile("mcr " reg ::"r"(uint32_t(v)) : "memory")

inline void isb() { asm volatile("isb" ::: "memory"); }
inline void dsb() { asm volatile("dsb" ::: "memory"); }

inline uint32_t mmio_read(uintptr_t a) { return *reinterpret_cast<volatile uint32_t *>(a); }
inline void mmio_write(uintptr_t a, uint32_t v) { *reinterpret_cast<volatile uint32_t *>(a) = v; }

// The virt board's devices.
constexpr uintptr_t uart = 0x09000000;
constexpr uintptr_t gicd = 0x08000000;
constexpr uintptr_t gicc = 0x08010000;
constexpr uint32_t timer_irq = 27;     // the virtual timer's PPI
// Interrupts per second of the board's time asked of the timer: under
// run.sh's -icount shift=0 one every 4000 instructions, which puts some
// 150000 of them inside calls.
constexpr uint32_t timer_rate = 250000;

// PL011 registers.
constexpr uintptr_t uart_dr = 0x00, uart_fr = 0x18, uart_lcrh = 0x2c, uart_cr = 0x30;
constexpr uint32_t uart_fr_txff = 1u << 5;

void uart_init()
{
	mmio_write(uart + uart_cr, 0);
	mmio_write(uart + uart_lcrh, 0x70); // 8 bits, FIFOs on
	mmio_write(uart + uart_cr, 0x301);  // UARTEN, TXE, RXE
}

// What the CPU has: the Security Extensions (EL3: qemu's secure=on, which
// starts the kernel in Secure SVC mode and offers no PSCI) and the
// Virtualization Extensions (EL2: virtualization=on, which starts it in
// Hyp mode).
bool has_security() { return ((CP15_READ(ID_PFR1) >> 4) & 0xf) != 0; }
bool has_virtualization() { return ((CP15_READ(ID_PFR1) >> 12) & 0xf) != 0; }

// Translation tables, short-descriptor format: the first level maps 1 MiB
// an entry, the second 4 KiB.  The devices get a Device section each; RAM
// gets pages, mapped only where the kernel put something, so the pages
// between (below the stack, around the windows) stay unmapped.  Domain 0,
// a client's: every access is checked against the page's permissions.
constexpr uint32_t desc_section = 2, desc_table = 1, desc_page = 2;
constexpr uint32_t section_device = desc_section | (1 << 2) // B alone: shareable Device
				    | (1 << 4)		    // XN
				    | (1 << 10);	    // AP 01: PL1 read/write
// Small pages: Normal write-back write-allocate (TEX 001, C, B), shareable.
constexpr uint32_t page_normal = desc_page | (1 << 2) | (1 << 3) | (1 << 6) | (1 << 10);
constexpr uint32_t page_rw = 1 << 4;		  // AP 01
constexpr uint32_t page_ro = (1 << 9) | (1 << 4); // APX, AP 01
constexpr uint32_t page_xn = 1;
constexpr uint32_t page_text = page_normal | page_ro;
constexpr uint32_t page_rodata = page_normal | page_ro | page_xn;
constexpr uint32_t page_data = page_normal | page_rw | page_xn;
constexpr size_t level1_entries = 4096, level2_entries = 256;
constexpr size_t level2_tables = MAPPED_SIZE / (level2_entries * PAGE_SIZE);

alignas(16384) uint32_t level1[level1_entries];
alignas(1024) uint32_t level2[level2_tables][level2_entries];

void map_pages(const region &r)
{
	for (uintptr_t a = uintptr_t(r.begin); a < uintptr_t(r.end); a += PAGE_SIZE) {
		const uintptr_t page = (a - KERNEL_BASE) / PAGE_SIZE;
		level2[page / level2_entries][page % level2_entries] = a | uint32_t(r.attributes);
	}
}

void map_device(uintptr_t a) { level1[a >> 20] = (a & ~uintptr_t(0xfffff)) | section_device; }

// SCTLR's bits.
constexpr uint32_t sctlr_m = 1 << 0, sctlr_a = 1 << 1, sctlr_c = 1 << 2, sctlr_z = 1 << 11,
		   sctlr_i = 1 << 12, sctlr_v = 1 << 13, sctlr_wxn = 1 << 19, sctlr_ee = 1 << 25,
		   sctlr_tre = 1 << 28, sctlr_afe = 1 << 29, sctlr_te = 1 << 30;

// Runs with the MMU off, where every access is Strongly-ordered and an
// unaligned one faults: the base is built with -mno-unaligned-access.
void mmu_init()
{
	map_device(uart);
	map_device(gicd);
	for (size_t i = 0; i < level2_tables; ++i)
		level1[(KERNEL_BASE >> 20) + i] = uintptr_t(level2[i]) | desc_table;
	map_regions(page_text, page_rodata, page_data, map_pages);

	CP15_WRITE(TTBCR, 0);			  // short descriptors, TTBR0 for every address
	CP15_WRITE(TTBR0, uintptr_t(level1) | 0x4a); // walks: inner and outer write-back, shareable
	CP15_WRITE(DACR, 1);			  // domain 0: client
	dsb();
	CP15_WRITE(TLBIALL, 0);
	CP15_WRITE(ICIALLU, 0);
	CP15_WRITE(BPIALL, 0);
	dsb();
	isb();
	// Exceptions in Arm state, little-endian, vectors at VBAR; alignment
	// checked only where the kernel asks for it.
	uint32_t sctlr = CP15_READ(SCTLR);
	sctlr &= ~(sctlr_a | sctlr_v | sctlr_ee | sctlr_tre | sctlr_afe | sctlr_te);
	sctlr |= sctlr_m | sctlr_c | sctlr_z | sctlr_i | sctlr_wxn; // WXN: writable never executable
	if (metal_alignment_check())
		sctlr |= sctlr_a;
	CP15_WRITE(SCTLR, sctlr);
	isb();
}

// The GICv2 of the virt board.  Its interrupts are all group 0, which is
// IRQ; booted Secure (secure=on) the kernel programs group 0 as well.
void set_priority(uintptr_t ipriorityr)
{
	const uintptr_t word = ipriorityr + timer_irq / 4 * 4, shift = timer_irq % 4 * 8;
	mmio_write(word, (mmio_read(word) & ~(0xffu << shift)) | (0x80u << shift));
}

void gic_init()
{
	mmio_write(gicd + 0x000, 0);
	set_priority(gicd + 0x400);
	mmio_write(gicd + 0x100, 1u << timer_irq); // GICD_ISENABLER0
	mmio_write(gicd + 0x000, 1);		   // distributor on
	mmio_write(gicc + 0x004, 0xff);		   // GICC_PMR: every priority
	mmio_write(gicc + 0x000, 1);		   // CPU interface on
}

// The virtual timer, re-armed from each interrupt: a rate counted from the
// end of the last handler, so a slow emulator is never flooded.  The count
// is 32 bits wide, so that one load reads it whole.
uint32_t timer_reload;
volatile uint32_t ticks;

void timer_arm() { CP15_WRITE(CNTV_TVAL, timer_reload); }

void timer_init()
{
	timer_reload = CP15_READ(CNTFRQ) / timer_rate;
	if (timer_reload == 0)
		timer_reload = 1;
	timer_arm();
	CP15_WRITE(CNTV_CTL, 1); // enabled, not masked
	isb();
}

// Whether an instruction is a VFP or Advanced SIMD one (coprocessors 10
// and 11, or the Advanced SIMD encodings), in Arm or Thumb state.  A Thumb
// instruction of 32 bits has its first halfword in the high half.
bool is_fp_instruction(uint32_t insn, bool thumb)
{
	const bool cp10_11 = ((insn >> 9) & 7) == 5;
	if (thumb)
		return (insn & 0xef000000) == 0xef000000	   // Advanced SIMD data processing
		       || (insn & 0xff100000) == 0xf9000000	   // Advanced SIMD loads and stores
		       || ((insn & 0xec000000) == 0xec000000 && cp10_11);
	if (insn >> 28 == 0xf)
		return (insn & 0xfe000000) == 0xf2000000 || (insn & 0xff100000) == 0xf4000000;
	return (insn & 0x0c000000) == 0x0c000000 && (insn & 0x0f000000) != 0x0f000000 && cp10_11;
}

uint32_t instruction_at(uint32_t pc, bool thumb)
{
	if (!thumb)
		return *reinterpret_cast<const uint32_t *>(pc);
	const uint16_t *h = reinterpret_cast<const uint16_t *>(pc);
	if ((h[0] >> 11) < 0x1d)
		return h[0];
	return uint32_t(h[0]) << 16 | h[1];
}

// The fault status of DFSR and IFSR, short-descriptor format: FS[4] is bit 10.
uint32_t fault_status(uint32_t fsr) { return (fsr & 0xf) | ((fsr >> 6) & 0x10); }

const char *data_abort_cause(uint32_t dfsr)
{
	switch (fault_status(dfsr)) {
	case 0x01: return "data abort: misaligned access";
	case 0x05:
	case 0x07: return "data abort: unmapped page";
	case 0x0d:
	case 0x0f:
		if (dfsr & (1 << 11))
			return "data abort: write to a read-only page";
		return "data abort: permission fault";
	default: return "data abort";
	}
}

const char *prefetch_abort_cause(uint32_t ifsr)
{
	switch (fault_status(ifsr)) {
	case 0x05:
	case 0x07: return "prefetch abort: unmapped page";
	case 0x0d:
	case 0x0f: return "prefetch abort: execute-never page";
	default: return "prefetch abort";
	}
}

bool exiting;

} // namespace

// Whether SCTLR.A is set, so that every misaligned access faults: not here,
// as ARMv7 kernels run, since the routine's default build reads and writes
// words at any address, one LDR or STR each.  The kernels that check
// alignment link alignment_check.cpp, whose definition replaces this one.
extern "C" __attribute__((weak)) bool metal_alignment_check(void) { return false; }

// The exception's kind is its slot in the table.  lr points past the
// faulting instruction by an amount each kind defines.
extern "C" void metal_fault(uint32_t kind, uint32_t lr, uint32_t spsr)
{
	const bool thumb = spsr & (1 << 5);
	if (exiting) {
		// Semihosting's call is an ordinary supervisor call when qemu was
		// not asked for it.
		metal_puts(kind == 2 ? "armhf: could not leave qemu: run it with -semihosting\n"
				     : "armhf: exception while leaving qemu\n");
		for (;;)
			asm volatile("wfi");
	}
	static const char *const names[8] = {
		"reset", "undefined instruction", "supervisor call", "prefetch abort",
		"data abort", "Hyp trap", "IRQ", "FIQ",
	};
	metal_puts("\narmhf exception: ");
	metal_puts(names[kind & 7]);
	metal_puts(", SPSR ");
	metal_put_hex(spsr);
	if (kind == 1) {
		const uint32_t pc = lr - (thumb ? 2 : 4), insn = instruction_at(pc, thumb);
		metal_puts(" instruction ");
		metal_put_hex(insn);
		metal_puts("\n");
		metal_trap(is_fp_instruction(insn, thumb) ? "FP/NEON instruction trapped (FPU off)"
							  : "undefined instruction",
			   pc, 0);
	}
	if (kind == 3 || kind == 4) {
		const bool data = kind == 4;
		const uint32_t fsr = data ? CP15_READ(DFSR) : CP15_READ(IFSR);
		const uint32_t far = data ? CP15_READ(DFAR) : CP15_READ(IFAR);
		metal_puts(data ? " DFSR " : " IFSR ");
		metal_put_hex(fsr);
		metal_puts(data ? " DFAR " : " IFAR ");
		metal_put_hex(far);
		metal_puts("\n");
		metal_trap(data ? data_abort_cause(fsr) : prefetch_abort_cause(fsr), lr - (data ? 8 : 4),
			   far);
	}
	metal_puts("\n");
	metal_trap(names[kind & 7], lr - (kind == 2 && thumb ? 2 : 4), 0);
}

extern "C" void metal_interrupt(exception_frame *f)
{
	const uint32_t iar = mmio_read(gicc + 0x00c); // GICC_IAR
	const uint32_t id = iar & 0x3ff;
	if (id >= 1020)
		return; // spurious: nothing to acknowledge
	if (id != timer_irq)
		metal_trap("unexpected interrupt (addr is its number)", f->pc, id);
	ticks = ticks + 1;
	metal_scribble(f->scribbled, EXC_SCRIBBLE, ticks);
	timer_arm();
	mmio_write(gicc + 0x010, iar); // GICC_EOIR
}

extern "C" void metal_putc(char c)
{
	while (mmio_read(uart + uart_fr) & uart_fr_txff) {
	}
	mmio_write(uart + uart_dr, static_cast<unsigned char>(c));
}

extern "C" uint64_t metal_interrupts(void) { return ticks; }

extern "C" void metal_timer_init(void) { timer_init(); }

// PSCI SYSTEM_OFF, which qemu answers itself when the board has no EL3, on
// the conduit the board was built with: SMC when it has EL2
// (virtualization=on), HVC otherwise.  Its exit status is 0 either way:
// the runner reads the closing line.  With EL3 (secure=on) the board
// expects firmware to provide PSCI, so the way out is semihosting's exit,
// which carries the status, and which qemu offers with -semihosting.
extern "C" void metal_exit(int passed)
{
	asm volatile("cpsid aif" ::: "memory");
	if (!exiting) {
		exiting = true;
		if (has_security()) {
			metal_semihosting_exit(passed ? 0x20026 : 0x20023); // ApplicationExit, RunTimeErrorUnknown
		} else {
			register uint32_t r0 asm("r0") = 0x84000008;
			if (has_virtualization())
				asm volatile(".arch_extension sec\n\tsmc #0" : "+r"(r0)::"memory");
			else
				asm volatile(".arch_extension virt\n\thvc #0" : "+r"(r0)::"memory");
			metal_puts("armhf: PSCI SYSTEM_OFF returned\n");
		}
	}
	for (;;)
		asm volatile("wfi");
}

extern "C" void metal_main(uint32_t boot_mode)
{
	uart_init();
	metal_puts(boot_mode == MODE_HYP ? "armhf: started in Hyp mode"
		   : has_security()	 ? "armhf: started in Secure SVC mode"
					 : "armhf: started in SVC mode");
	metal_puts(", running in SVC mode\n");
	if (metal_alignment_check())
		metal_puts("armhf: alignment checked (SCTLR.A): every misaligned access faults\n");
	CP15_WRITE(VBAR, uintptr_t(metal_vectors));
	isb();
	mmu_init();
	gic_init();
	asm volatile("cpsie aif" ::: "memory");
	metal_run("armhf");
}
