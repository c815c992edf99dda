/* SPDX-License-Identifier: BSD-2-Clause */
/* tests/metal/common/metal.h: what a test kernel's architecture layer provides
 * to the common driver, and what the driver provides back.  Freestanding:
 * only <stddef.h> and <stdint.h>. Valid C and C++ (extern "C"). */
#ifndef METAL_H
#define METAL_H
#include <stddef.h>
#include <stdint.h>
#ifdef __cplusplus
extern "C" {
#endif
/* Provided by the architecture layer. */
void metal_putc(char c);                        /* one byte to the serial console */
__attribute__((noreturn)) void metal_exit(int passed); /* leave qemu: status says pass (passed != 0) or fail */
uint64_t metal_interrupts(void);                /* timer interrupts taken so far */
/* Starts the timer: from its return on, its interrupts arrive, every few
 * thousand instructions.  The CPU's interrupts are already unmasked when
 * the driver calls it (through metal_start_timer), or it unmasks them. */
void metal_timer_init(void);
/* A window of `size` usable bytes (a multiple of the page size, at least
 * 64 KiB) with an unmapped page just before `base` and just after
 * `base + size`, so a stray access faults. */
struct metal_window { unsigned char *base; size_t size; };
struct metal_window metal_source_window(void);
struct metal_window metal_dest_window(void);
/* Provided by the common driver. */
/* Text, and a value as 0x and 16 hexadecimal digits, to the console: for the
 * architecture layers' own messages. */
void metal_puts(const char *s);
void metal_put_hex(uint64_t v);
/* From the timer interrupt's handler: whatever the interrupted code keeps
 * below its stack pointer is lost there, as it would be to any kernel's
 * interrupt entry.  Overwrites the `size` bytes from `below` up (the
 * interrupted stack pointer) with words that change at every tick. */
void metal_scribble(void *below, size_t size, uint64_t tick);
/* Starts the timer, runs every check, prints the closing line, and calls
 * metal_exit.  The architecture layer calls it once, in privileged mode,
 * with the FPU/SIMD off, its interrupt handlers in place and its timer
 * ready for metal_timer_init.  label is the name of the target's entry in
 * targets/ ("x86_64", "aarch64"), which begins every line the driver
 * prints. */
__attribute__((noreturn)) void metal_run(const char *label);
/* From an exception handler (FP/SIMD trap, page fault, any unexpected
 * exception): prints what happened, counts one failure, prints the closing
 * line and calls metal_exit(0). */
__attribute__((noreturn)) void metal_trap(const char *what, uint64_t pc, uint64_t addr);
/* A test-only hook the driver calls once before the checks.  Normally
 * empty; the "FPU trap" failure check links a variant of it that executes
 * one floating-point instruction. Defined by the architecture layer
 * (it knows the instruction), in a file of its own. */
void metal_probe(void);
/* Provided by the kernel's build: common/timer.cpp calls metal_timer_init;
 * common/no_timer.cpp, in the kernel whose run must fail its count of
 * interrupts, does nothing. */
void metal_start_timer(void);
#ifdef __cplusplus
}
#endif
#endif
