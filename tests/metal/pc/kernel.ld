/* SPDX-License-Identifier: BSD-2-Clause */
/* The PC kernels (x86_64, i686), loaded by qemu's multiboot loader at 1 MiB,
 * where they run: physical and virtual addresses are the same.  The
 * multiboot header comes first, within the first 8 KiB of the file as the
 * loader requires. */
ENTRY(_start)
PHDRS
{
	text PT_LOAD;
	rodata PT_LOAD;
	data PT_LOAD;
}
SECTIONS
{
	. = 1M;
	read_only_start = .;
	.text : {
		KEEP(*(.multiboot))
		*(.boot)
		*(.text .text.*)
	} :text
	. = ALIGN(4096);
	.rodata : { *(.rodata .rodata.*) } :rodata
	. = ALIGN(4096);
	read_only_end = .;
	.data : { *(.data .data.*) *(.got) *(.got.plt) } :data
	.bss : { *(.bss .bss.*) *(COMMON) } :data
	kernel_end = .;
	/DISCARD/ : { *(.comment) *(.note*) *(.eh_frame*) }
}
