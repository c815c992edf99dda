/* SPDX-License-Identifier: BSD-2-Clause */
/* Loaded by qemu -kernel at 1 MiB of RAM through kseg0, where it runs:
 * above the page of the exception vectors qemu leaves alone and the
 * environment its boot stub writes at 8 KiB.  kseg0 is not mapped by the
 * TLB, so the image, its stacks and the windows' frames are reached as
 * they lie; the windows themselves are in kseg2 (layout.h). */
ENTRY(_start)
PHDRS
{
	text PT_LOAD FLAGS(5);
	data PT_LOAD FLAGS(6);
}
SECTIONS
{
	. = 0x80100000;
	.text : {
		KEEP(*(.text.boot))
		KEEP(*(.text.vectors))
		*(.text .text.*)
	} :text
	.rodata : { *(.rodata .rodata.*) } :text
	. = ALIGN(4096);
	.data : { *(.data .data.*) } :data
	/* o32 PIC code reaches the GOT and small data from $gp, which each
	 * function sets from _gp_disp: _gp is 32 KiB into them, so that
	 * 16-bit offsets either side reach them all. */
	_gp = ALIGN(16) + 0x7ff0;
	.got : { *(.got) } :data
	.sdata : { *(.sdata .sdata.*) } :data
	.bss (NOLOAD) : ALIGN(16) {
		__bss_start = .;
		*(.sbss .sbss.* .scommon .bss .bss.*) *(COMMON)
		. = ALIGN(16);
		__bss_end = .;
	} :data

	/* Static constructors would need a runtime to run them. */
	.init_array : { *(.init_array .init_array.*) }
	ASSERT(SIZEOF(.init_array) == 0, "the kernel has no runtime to run constructors")
	/DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.pdr) *(.reginfo)
		*(.MIPS.abiflags) *(.MIPS.options) *(.gnu.attributes) }
}
