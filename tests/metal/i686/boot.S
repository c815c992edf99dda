/* SPDX-License-Identifier: BSD-2-Clause */
/*
 * Entry from qemu's -kernel through multiboot: 32-bit protected mode, flat
 * segments, paging off, interrupts off.  Load our own flat segments, map
 * the first 4 MiB one to one with 4 KiB pages (two-level paging: one page
 * directory entry, one page table), turn paging on and call arch_main in
 * ring 0.
 *
 * CR0.EM and CR0.TS are set and CR4.OSFXSR is left clear from paging on,
 * so an x87, MMX or SSE instruction anywhere in the kernel raises #NM or
 * #UD instead of running.
 */
#define MULTIBOOT_MAGIC 0x1badb002
#define MULTIBOOT_FLAGS 0

#define CR0_PE (1 << 0)
#define CR0_EM (1 << 2)
#define CR0_TS (1 << 3)
#define CR0_NE (1 << 5)
#define CR0_WP (1 << 16)
#define CR0_PG (1 << 31)

#define PAGE_PRESENT 0x1
#define PAGE_WRITE 0x2

	.section .multiboot, "a"
	.balign 4
	.long MULTIBOOT_MAGIC
	.long MULTIBOOT_FLAGS
	.long -(MULTIBOOT_MAGIC + MULTIBOOT_FLAGS)

	.section .boot, "ax"
	.globl _start
_start:
	cli
	cld
	lgdt gdt_pointer
	ljmp $0x08, $1f
1:	movw $0x10, %ax
	movw %ax, %ds
	movw %ax, %es
	movw %ax, %ss
	movw %ax, %fs
	movw %ax, %gs
	movl $stack_top, %esp

	/* boot_page_table maps 1024 x 4 KiB; the tables lie in .bss, which
	 * the loader cleared. */
	movl $boot_page_table, %edi
	movl $PAGE_PRESENT + PAGE_WRITE, %eax
	movl $1024, %ecx
2:	movl %eax, (%edi)
	addl $0x1000, %eax
	addl $4, %edi
	loop 2b
	movl $boot_page_table + PAGE_PRESENT + PAGE_WRITE, boot_page_directory

	movl $boot_page_directory, %eax
	movl %eax, %cr3
	movl $CR0_PE + CR0_EM + CR0_TS + CR0_NE + CR0_WP + CR0_PG, %eax
	movl %eax, %cr0
	jmp 3f
3:	xorl %ebp, %ebp
	call arch_main
4:	cli
	hlt
	jmp 4b

	.section .rodata
	.balign 8
gdt:
	.quad 0
	.quad 0x00cf9a000000ffff /* 0x08: 32-bit code, ring 0 */
	.quad 0x00cf92000000ffff /* 0x10: data */
gdt_end:
gdt_pointer:
	.word gdt_end - gdt - 1
	.long gdt

	.section .bss
	.balign 4096
	.globl boot_page_directory, boot_page_table
boot_page_directory:
	.skip 4096
boot_page_table:
	.skip 4096
	/* The page below the stack is left unmapped (arch.cpp), so that
	 * running off the stack faults. */
	.globl stack_guard
stack_guard:
	.skip 4096
	.skip 65536
stack_top:

	.section .note.GNU-stack, "", @progbits
