// SPDX-License-Identifier: BSD-2-Clause
// The riscv64 layer of the test kernel, for qemu's virt board in S-mode under
// OpenSBI: 16550 console, Sv39 translation tables with guard pages, the SBI
// timer, the trap handler, and the way out through the board's test device.
// Entered from boot.S with paging off, the FPU off and interrupts off.

#include <stddef.h>
#include <stdint.h>

#include "metal.h"
#include "paged.h"

extern "C" {
__attribute__((noreturn)) void metal_main(void);
void metal_exception(struct exception_frame *f);
}

struct exception_frame {
	uint64_t x[32];
	uint64_t sepc, sstatus;
};
static_assert(sizeof(exception_frame) == EXC_FRAME, "boot.S saves this frame");
static_assert(offsetof(exception_frame, sepc) == EXC_SEPC, "boot.S saves sepc here");
static_assert(offsetof(exception_frame, sstatus) == EXC_SSTATUS, "boot.S saves sstatus here");

namespace {

#define CSR_READ(name)                                                                     \
	({                                                                                 \
		uint64_t v_;                                                               \
		asm volatile("csrr %0, " #name : "=r"(v_));                                \
		v_;                                                                        \
	})
#define CSR_WRITE(name, v) asm volatile("csrw " #name ", %0" ::"r"(uint64_t(v)))
#define CSR_SET(name, v) asm volatile("csrs " #name ", %0" ::"r"(uint64_t(v)))

// The virt board's devices.
constexpr uintptr_t test_device = 0x100000;   // qemu's exit: "sifive,test"
constexpr uintptr_t uart = 0x10000000;	      // 16550
constexpr uint64_t timebase = 10000000;	      // the board's timer, in Hz
// Interrupts per second asked of it: with qemu counting a nanosecond an
// instruction (run.sh), one every 3,300 instructions or so, which lands
// some 160,000 inside calls of the routine, its byte loop alone here; each
// costs qemu about 10 us.
constexpr uint64_t timer_rate = 300000;
constexpr uint64_t timer_interval = timebase / timer_rate;

// A call into OpenSBI: extension, function, up to three arguments.
uint64_t sbi_call(uint64_t ext, uint64_t fid, uint64_t arg0, uint64_t arg1 = 0)
{
	register uint64_t a0 asm("a0") = arg0;
	register uint64_t a1 asm("a1") = arg1;
	register uint64_t a6 asm("a6") = fid;
	register uint64_t a7 asm("a7") = ext;
	asm volatile("ecall" : "+r"(a0), "+r"(a1) : "r"(a6), "r"(a7) : "memory");
	return a0;
}
constexpr uint64_t sbi_time = 0x54494d45, sbi_reset = 0x53525354;

// Sv39: three levels of 512 entries, 1 GiB, 2 MiB and 4 KiB.  The devices
// get one gigapage; the kernel's memory gets pages, mapped only where the
// kernel put something, so the pages between (below the stack, around the
// windows) stay unmapped.
constexpr uint64_t pte_v = 1, pte_r = 2, pte_w = 4, pte_x = 8, pte_a = 64, pte_d = 128;
constexpr uint64_t page_text = pte_v | pte_r | pte_x | pte_a;
constexpr uint64_t page_rodata = pte_v | pte_r | pte_a;
constexpr uint64_t page_data = pte_v | pte_r | pte_w | pte_a | pte_d;
constexpr size_t entries = PAGE_SIZE / 8;
constexpr size_t leaf_tables = MAPPED_SIZE / (entries * PAGE_SIZE);
static_assert(KERNEL_BASE % (entries * PAGE_SIZE) == 0, "the kernel starts a 2 MiB block");

alignas(PAGE_SIZE) uint64_t root[entries];
alignas(PAGE_SIZE) uint64_t middle[entries];
alignas(PAGE_SIZE) uint64_t leaves[leaf_tables][entries];

constexpr uint64_t pte(uintptr_t address, uint64_t flags) { return (address >> 12) << 10 | flags; }

void map_pages(const region &r)
{
	for (uintptr_t a = uintptr_t(r.begin); a < uintptr_t(r.end); a += PAGE_SIZE) {
		const uintptr_t page = (a - KERNEL_BASE) / PAGE_SIZE;
		leaves[page / entries][page % entries] = pte(a, r.attributes);
	}
}

void mmu_init()
{
	root[0] = pte(0, pte_v | pte_r | pte_w | pte_a | pte_d);
	root[(KERNEL_BASE >> 30) % entries] = pte(uintptr_t(middle), pte_v);
	for (size_t i = 0; i < leaf_tables; ++i)
		middle[(KERNEL_BASE >> 21) % entries + i] = pte(uintptr_t(leaves[i]), pte_v);
	map_regions(page_text, page_rodata, page_data, map_pages);
	asm volatile("sfence.vma" ::: "memory");
	CSR_WRITE(satp, (8ull << 60) | (uintptr_t(root) >> 12));  // Sv39
	asm volatile("sfence.vma" ::: "memory");
}

// The supervisor timer, re-armed from each interrupt: a rate counted from
// the end of the last handler, so a slow emulator is never flooded.
volatile uint64_t ticks;

void timer_arm() { sbi_call(sbi_time, 0, CSR_READ(time) + timer_interval); }

void interrupt(exception_frame *f)
{
	ticks = ticks + 1;
	metal_scribble(f + 1, EXC_SCRIBBLE, ticks);
	timer_arm();
}

const char *exception_cause(uint64_t code)
{
	switch (code) {
	case 0: return "misaligned instruction";
	case 1: return "instruction access fault";
	case 2: return "illegal instruction (as every FP one is, with sstatus.FS = 0)";
	case 3: return "breakpoint";
	case 4: return "misaligned load";
	case 5: return "load access fault";
	case 6: return "misaligned store";
	case 7: return "store access fault";
	case 12: return "instruction page fault";
	case 13: return "load page fault: unmapped page";
	case 15: return "store page fault: unmapped or read-only page";
	default: return "exception";
	}
}

bool exiting;

} // namespace

extern "C" void metal_exception(exception_frame *f)
{
	const uint64_t cause = CSR_READ(scause), tval = CSR_READ(stval);
	const bool is_interrupt = cause >> 63;
	if (is_interrupt && (cause & 0xff) == 5) {
		interrupt(f);
		return;
	}
	if (exiting) {
		metal_puts("riscv64: exception while leaving qemu\n");
		for (;;)
			asm volatile("wfi");
	}
	metal_puts("\nriscv64 trap: scause ");
	metal_put_hex(cause);
	metal_puts(" stval ");
	metal_put_hex(tval);
	metal_puts(" sp ");
	metal_put_hex(f->x[2]);
	metal_puts("\n");
	if (is_interrupt)
		metal_trap("unexpected interrupt (addr is its cause)", f->sepc, cause);
	metal_trap(exception_cause(cause), f->sepc, tval);
}

extern "C" void metal_putc(char c)
{
	volatile uint8_t *const u = reinterpret_cast<volatile uint8_t *>(uart);
	while (!(u[5] & 0x20)) {  // LSR: transmitter holding register empty
	}
	u[0] = static_cast<uint8_t>(c);
}

extern "C" uint64_t metal_interrupts(void) { return ticks; }

extern "C" void metal_timer_init(void)
{
	timer_arm();
	CSR_SET(sie, 1u << 5);  // supervisor timer
}

// The board's test device ends qemu with a status: 0 for a pass, 1 for a
// failure.  Should it be out of reach, SBI's system reset still stops the
// run, with status 0: the runner reads the closing line.
extern "C" void metal_exit(int passed)
{
	asm volatile("csrc sstatus, %0" ::"r"(uint64_t(2)));
	if (!exiting) {
		exiting = true;
		*reinterpret_cast<volatile uint32_t *>(test_device) = passed ? 0x5555 : (1 << 16) | 0x3333;
		sbi_call(sbi_reset, 0, 0, passed ? 0 : 1);  // shutdown; no reason, or a failure
		metal_puts("riscv64: could not leave qemu\n");
	}
	for (;;)
		asm volatile("wfi");
}

extern "C" void metal_main(void)
{
	metal_puts("riscv64: running in S-mode\n");
	mmu_init();
	CSR_SET(sstatus, 1u << 1);   // SIE
	metal_run("riscv64");
}
