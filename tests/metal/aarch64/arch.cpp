// SPDX-License-Identifier: BSD-2-Clause
// The aarch64 layer of the test kernel, for qemu's virt board: PL011 console,
// translation tables with guard pages, the GIC (v2 or v3) and the virtual
// timer, the exception handler, and the way out through PSCI or semihosting.
// Entered from boot.S at EL1 with the MMU off, FP/SIMD access off and
// interrupts masked.

#include <stddef.h>
#include <stdint.h>

#include "metal.h"
#include "paged.h"

extern "C" {
extern unsigned char metal_vectors[];
__attribute__((noreturn)) void metal_main(uint64_t boot_el);
void metal_exception(uint64_t kind, struct exception_frame *f);
}

struct exception_frame {
	uint64_t x[31];
	uint64_t elr, spsr, sp;
};
static_assert(sizeof(exception_frame) == EXC_FRAME, "boot.S saves this frame");
static_assert(offsetof(exception_frame, sp) == EXC_SP, "boot.S stores the stack pointer here");

namespace {

#define SYSREG_READ(name)                                                                  \
	({                                                                                 \
		uint64_t v_;                                                               \
		asm volatile("mrs %0, " #name : "=r"(v_));                                 \
		v_;                                                                        \
	})
#define SYSREG_WRITE(name, v) asm volatile("msr " #name ", %0" ::"r"(uint64_t(v)))

inline void isb() { asm volatile("isb" ::: "memory"); }

inline uint32_t mmio_read(uintptr_t a) { return *reinterpret_cast<volatile uint32_t *>(a); }
inline void mmio_write(uintptr_t a, uint32_t v) { *reinterpret_cast<volatile uint32_t *>(a) = v; }

// The virt board's devices.
constexpr uintptr_t uart = 0x09000000;
constexpr uintptr_t gicd = 0x08000000;
constexpr uintptr_t gicc = 0x08010000;	 // GICv2 CPU interface
constexpr uintptr_t gicr = 0x080a0000;	 // GICv3 redistributor of CPU 0
constexpr uint32_t timer_irq = 27;	 // the EL1 virtual timer's PPI
// Interrupts per second asked of the timer: with qemu counting a nanosecond
// an instruction (run.sh), one every 3300 instructions or so, which lands
// some 175,000 inside calls; each costs qemu about 10 us.
constexpr uint64_t timer_rate = 300000;

// PL011 registers.
constexpr uintptr_t uart_dr = 0x00, uart_fr = 0x18, uart_lcrh = 0x2c, uart_cr = 0x30;
constexpr uint32_t uart_fr_txff = 1u << 5;

void uart_init()
{
	mmio_write(uart + uart_cr, 0);
	mmio_write(uart + uart_lcrh, 0x70);  // 8 bits, FIFOs on
	mmio_write(uart + uart_cr, 0x301);   // UARTEN, TXE, RXE
}

// Translation tables: 4 KiB granule, 39-bit addresses, so level 1 maps 1 GiB
// a descriptor.  The devices get one Device block; RAM gets pages, mapped
// only where the kernel put something, so the pages between (below the
// stack, around the windows) stay unmapped.
constexpr uint64_t desc_valid = 1, desc_table = 3, desc_page = 3;
constexpr uint64_t attr_device = 0 << 2, attr_normal = 1 << 2;
constexpr uint64_t desc_ro = 1 << 7, desc_inner = 3 << 8, desc_af = 1 << 10;
constexpr uint64_t desc_pxn = 1ull << 53, desc_uxn = 1ull << 54;
constexpr uint64_t page_text = desc_page | attr_normal | desc_inner | desc_af | desc_ro | desc_uxn;
constexpr uint64_t page_rodata = page_text | desc_pxn;
constexpr uint64_t page_data = desc_page | attr_normal | desc_inner | desc_af | desc_pxn | desc_uxn;
constexpr size_t entries = PAGE_SIZE / 8;
constexpr size_t l3_tables = MAPPED_SIZE / (entries * PAGE_SIZE);

alignas(PAGE_SIZE) uint64_t level1[entries];
alignas(PAGE_SIZE) uint64_t level2[entries];
alignas(PAGE_SIZE) uint64_t level3[l3_tables][entries];

void map_pages(const region &r)
{
	for (uintptr_t a = uintptr_t(r.begin); a < uintptr_t(r.end); a += PAGE_SIZE) {
		const uintptr_t page = (a - KERNEL_BASE) / PAGE_SIZE;
		level3[page / entries][page % entries] = a | r.attributes;
	}
}

// Runs with the MMU off, where every data access is to Device memory: the
// file is built with -mstrict-align, so nothing here is unaligned.
void mmu_init()
{
	level1[0] = desc_valid | attr_device | desc_af | desc_pxn | desc_uxn;  // at address 0
	level1[KERNEL_BASE >> 30] = uintptr_t(level2) | desc_table;
	for (size_t i = 0; i < l3_tables; ++i)
		level2[i] = uintptr_t(level3[i]) | desc_table;
	map_regions(page_text, page_rodata, page_data, map_pages);

	// MAIR: attribute 0 Device-nGnRnE, 1 Normal write-back.
	SYSREG_WRITE(mair_el1, 0xff00);
	const uint64_t parange = SYSREG_READ(id_aa64mmfr0_el1) & 7;
	const uint64_t tcr = 25			 // T0SZ: 39-bit addresses
			     | (1 << 8) | (1 << 10) // inner and outer write-back walks
			     | (3 << 12)	 // inner shareable
			     | (1 << 23)	 // no TTBR1 walks
			     | (parange << 32);
	SYSREG_WRITE(tcr_el1, tcr);
	SYSREG_WRITE(ttbr0_el1, uintptr_t(level1));
	asm volatile("dsb ish; isb; tlbi vmalle1; dsb ish; isb" ::: "memory");
	const uint64_t sctlr = 0x30d00800 // RES1 bits of ARMv8.0
			       | (1 << 0) // MMU on
			       | (1 << 2) | (1 << 12) // data and instruction caches
			       | (1 << 3)	   // stack alignment check
			       | (1 << 19);	   // writable pages never executable
	SYSREG_WRITE(sctlr_el1, sctlr);
	isb();
}

// Interrupt controller: the virt board has a GICv2 unless told otherwise; a
// GICv3 shows as the CPU's system-register interface.
bool gic_v3;
uint64_t boot_level;  // the EL qemu started the kernel at

void set_priority(uintptr_t ipriorityr)
{
	const uintptr_t word = ipriorityr + timer_irq / 4 * 4, shift = timer_irq % 4 * 8;
	mmio_write(word, (mmio_read(word) & ~(0xffu << shift)) | (0x80u << shift));
}

void gic_init()
{
	gic_v3 = ((SYSREG_READ(id_aa64pfr0_el1) >> 24) & 0xf) != 0;
	if (!gic_v3) {
		mmio_write(gicd + 0x000, 0);
		set_priority(gicd + 0x400);
		mmio_write(gicd + 0x100, 1u << timer_irq);  // GICD_ISENABLER0
		mmio_write(gicd + 0x000, 1);		    // distributor on
		mmio_write(gicc + 0x004, 0xff);		    // GICC_PMR: every priority
		mmio_write(gicc + 0x000, 1);		    // CPU interface on
		return;
	}
	// Affinity routing first, then the groups.  Booted at EL3, the kernel
	// runs Secure, where only Secure group 1 interrupts are IRQs; otherwise
	// the GIC has one security state, and group 1 is the IRQ group.
	const bool secure = boot_level == 3;
	const uint32_t are = secure ? (3u << 4) : (1u << 4);
	mmio_write(gicd + 0x000, are);
	while (mmio_read(gicd + 0x000) & (1u << 31)) {
	}
	mmio_write(gicd + 0x000, are | (secure ? 7u : 3u));
	// Wake the redistributor, then put the timer's PPI in its group.
	mmio_write(gicr + 0x14, mmio_read(gicr + 0x14) & ~2u);
	while (mmio_read(gicr + 0x14) & 4u) {
	}
	const uintptr_t sgi = gicr + 0x10000;
	if (secure) {
		mmio_write(sgi + 0x080, mmio_read(sgi + 0x080) & ~(1u << timer_irq));
		mmio_write(sgi + 0xd00, mmio_read(sgi + 0xd00) | (1u << timer_irq));
	} else {
		mmio_write(sgi + 0x080, mmio_read(sgi + 0x080) | (1u << timer_irq));
	}
	set_priority(sgi + 0x400);
	mmio_write(sgi + 0x100, 1u << timer_irq);
	SYSREG_WRITE(S3_0_C12_C12_5, SYSREG_READ(S3_0_C12_C12_5) | 1);  // ICC_SRE_EL1.SRE
	isb();
	SYSREG_WRITE(S3_0_C4_C6_0, 0xff);  // ICC_PMR_EL1
	SYSREG_WRITE(S3_0_C12_C12_7, 1);   // ICC_IGRPEN1_EL1
	isb();
}

uint32_t gic_ack()
{
	if (gic_v3)
		return uint32_t(SYSREG_READ(S3_0_C12_C12_0));  // ICC_IAR1_EL1
	return mmio_read(gicc + 0x00c);
}

void gic_eoi(uint32_t iar)
{
	if (gic_v3)
		SYSREG_WRITE(S3_0_C12_C12_1, iar);  // ICC_EOIR1_EL1
	else
		mmio_write(gicc + 0x010, iar);
}

// The EL1 virtual timer, re-armed from each interrupt: a rate counted from
// the end of the last handler, so a slow emulator is never flooded.
uint64_t timer_reload;
volatile uint64_t ticks;

void timer_arm() { SYSREG_WRITE(cntv_tval_el0, timer_reload); }

void timer_init()
{
	timer_reload = SYSREG_READ(cntfrq_el0) / timer_rate;
	if (timer_reload == 0)
		timer_reload = 1;
	timer_arm();
	SYSREG_WRITE(cntv_ctl_el0, 1);  // enabled, not masked
	isb();
}

void interrupt(exception_frame *f)
{
	const uint32_t iar = gic_ack();
	const uint32_t id = iar & 0xffffff;
	if (id >= 1020 && id <= 1023)
		return;	 // spurious: nothing to acknowledge
	if (id != timer_irq)
		metal_trap("unexpected interrupt (addr is its number)", f->elr, id);
	ticks = ticks + 1;
	metal_scribble(f + 1, EXC_SCRIBBLE, ticks);
	timer_arm();
	gic_eoi(iar);
}

const char *sync_cause(uint64_t esr)
{
	const uint64_t ec = esr >> 26, fsc = esr & 0x3f;
	switch (ec) {
	case 0x00: return "undefined instruction";
	case 0x07: return "FP/SIMD instruction trapped (CPACR_EL1.FPEN = 0)";
	case 0x19: return "SVE instruction trapped";
	case 0x21: return "instruction abort";
	case 0x22: return "misaligned pc";
	case 0x24:
	case 0x25:
		if ((fsc & 0x3c) == 0x04)
			return "data abort: unmapped page";
		if ((fsc & 0x3c) == 0x0c)
			return "data abort: write to a read-only page";
		if (fsc == 0x21)
			return "data abort: misaligned access";
		return "data abort";
	case 0x26: return "misaligned stack pointer";
	case 0x3c: return "brk instruction";
	default: return "synchronous exception";
	}
}

bool exiting;

} // namespace

extern "C" void metal_exception(uint64_t kind, exception_frame *f)
{
	if (kind == 5) {
		interrupt(f);
		return;
	}
	const uint64_t esr = SYSREG_READ(esr_el1), far = SYSREG_READ(far_el1);
	if (exiting) {
		// Semihosting's call traps as an undefined instruction when qemu
		// was not asked for it.
		metal_puts(boot_level == 3 ? "aarch64: could not leave qemu: run it with -semihosting\n"
					 : "aarch64: exception while leaving qemu\n");
		for (;;)
			asm volatile("wfi");
	}
	metal_puts("\naarch64 exception: ESR_EL1 ");
	metal_put_hex(esr);
	metal_puts(" FAR_EL1 ");
	metal_put_hex(far);
	metal_puts(" SP ");
	metal_put_hex(f->sp);
	metal_puts("\n");
	if (kind == 4)
		metal_trap(sync_cause(esr), f->elr, far);
	static const char *const unexpected[16] = {
		"synchronous exception on SP_EL0", "IRQ on SP_EL0", "FIQ on SP_EL0",
		"SError on SP_EL0", "", "", "FIQ", "SError",
		"synchronous exception from a lower EL", "IRQ from a lower EL",
		"FIQ from a lower EL", "SError from a lower EL",
		"synchronous exception from AArch32", "IRQ from AArch32",
		"FIQ from AArch32", "SError from AArch32",
	};
	metal_trap(unexpected[kind & 15], f->elr, far);
}

extern "C" void metal_putc(char c)
{
	while (mmio_read(uart + uart_fr) & uart_fr_txff) {
	}
	mmio_write(uart + uart_dr, static_cast<unsigned char>(c));
}

extern "C" uint64_t metal_interrupts(void) { return ticks; }

extern "C" void metal_timer_init(void) { timer_init(); }

// PSCI SYSTEM_OFF, which qemu answers itself when it started the kernel
// below EL3, on the conduit the board was built with: SMC when the board
// has EL2 (virtualization=on), HVC otherwise.  Its exit status is 0 either
// way: the runner reads the closing line.  Started at EL3 (secure=on), the
// board expects firmware to provide PSCI, so the way out is semihosting's
// exit, which carries the status, and which qemu offers with -semihosting.
extern "C" void metal_exit(int passed)
{
	asm volatile("msr daifset, #0xf");
	if (!exiting) {
		exiting = true;
		if (boot_level == 3) {
			const uint64_t block[2] = {0x20026, passed ? 0u : 1u};  // ApplicationExit
			register uint64_t x0 asm("x0") = 0x18;			 // SYS_EXIT
			register const uint64_t *x1 asm("x1") = block;
			asm volatile("hlt #0xf000" : "+r"(x0) : "r"(x1) : "memory");
		} else {
			const bool has_el2 = ((SYSREG_READ(id_aa64pfr0_el1) >> 8) & 0xf) != 0;
			register uint64_t x0 asm("x0") = 0x84000008;
			if (has_el2)
				asm volatile("smc #0" : "+r"(x0)::"memory");
			else
				asm volatile("hvc #0" : "+r"(x0)::"memory");
			metal_puts("aarch64: PSCI SYSTEM_OFF returned\n");
		}
	}
	for (;;)
		asm volatile("wfi");
}

extern "C" void metal_main(uint64_t boot_el)
{
	boot_level = boot_el;
	uart_init();
	metal_puts("aarch64: started at EL");
	metal_putc(char('0' + boot_el));
	metal_puts(", running at EL1\n");
	SYSREG_WRITE(vbar_el1, uintptr_t(metal_vectors));
	isb();
	mmu_init();
	gic_init();
	asm volatile("msr daifclr, #7" ::: "memory");  // SError, IRQ and FIQ
	metal_run("aarch64");
}
