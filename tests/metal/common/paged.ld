/* SPDX-License-Identifier: BSD-2-Clause */
/* The paged test kernels (all but mips and the pc ones), loaded by qemu
 * -kernel at KERNEL_BASE.  Sections start on pages of their own, so that text is mapped
 * read-only and executable and everything else non-executable.  Past the
 * image come the stack and the two windows, each with an unmapped page below
 * (and the windows also above).  Section names of each architecture. */
#include "layout.h"

ENTRY(_start)

SECTIONS
{
	. = KERNEL_BASE;
	__text_start = .;
	.text : {
		KEEP(*(.text.boot))
		*(.text .text.*)
	}
	. = ALIGN(PAGE_SIZE);
	__text_end = .;
	.rodata : { *(.rodata .rodata.* .srodata .srodata.*) }
	. = ALIGN(PAGE_SIZE);
	__rodata_end = .;
	/* .got.plt first: s390x's linker puts the GOT pointer at its start,
	 * and wants every GOT entry above it. */
	.data : { *(.data .data.* .sdata .sdata.*) *(.got.plt) *(.got) }
	.bss (NOLOAD) : ALIGN(16) {
		__bss_start = .;
		*(.sbss .sbss.* .bss .bss.*) *(COMMON)
		. = ALIGN(16);
		__fault_stack_bottom = .;
		. += FAULT_STACK_SIZE;
		__fault_stack_top = .;
		__bss_end = .;
	}
	. = ALIGN(PAGE_SIZE);
	__data_end = .;

	. += PAGE_SIZE;
	__stack_bottom = .;
	. += STACK_SIZE;
	__stack_top = .;

	. += PAGE_SIZE;
	__source_window = .;
	. += WINDOW_SIZE;
	. += PAGE_SIZE;
	__dest_window = .;
	. += WINDOW_SIZE;
	. += PAGE_SIZE;
	__image_end = .;

	/* Static constructors would need a runtime to run them. */
	.init_array : { *(.init_array .init_array.*) }
	ASSERT(SIZEOF(.init_array) == 0, "the kernel has no runtime to run constructors")
	/DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.riscv.attributes) }
}
ASSERT(__image_end <= KERNEL_BASE + MAPPED_SIZE, "the kernel outgrew the pages its tables map")
