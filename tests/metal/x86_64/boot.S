/* SPDX-License-Identifier: BSD-2-Clause */
/*
 * Entry from qemu's -kernel through multiboot: 32-bit protected mode, flat
 * segments, paging off, interrupts off.  Map the first GiB one to one with
 * 2 MiB pages, enter long mode and call arch_main in ring 0.
 *
 * CR0.EM and CR0.TS are set and CR4.OSFXSR is left clear from the first
 * instruction on, so an x87, MMX or SSE instruction anywhere in the kernel
 * raises #UD or #NM instead of running.
 */
#define MULTIBOOT_MAGIC 0x1badb002
#define MULTIBOOT_FLAGS 0

#define CR0_PE (1 << 0)
#define CR0_EM (1 << 2)
#define CR0_TS (1 << 3)
#define CR0_NE (1 << 5)
#define CR0_WP (1 << 16)
#define CR0_PG (1 << 31)
#define CR4_PAE (1 << 5)
#define MSR_EFER 0xc0000080
#define EFER_LME (1 << 8)

#define PAGE_PRESENT 0x1
#define PAGE_WRITE 0x2
#define PAGE_LARGE 0x80

	.section .multiboot, "a"
	.balign 4
	.long MULTIBOOT_MAGIC
	.long MULTIBOOT_FLAGS
	.long -(MULTIBOOT_MAGIC + MULTIBOOT_FLAGS)

	.section .boot, "ax"
	.code32
	.globl _start
_start:
	cli
	cld

	/* boot_pml4[0] -> boot_pdpt, boot_pdpt[0] -> boot_pd, and boot_pd
	 * maps 512 x 2 MiB.  The tables lie in .bss, which the loader
	 * cleared. */
	movl $boot_pdpt + PAGE_PRESENT + PAGE_WRITE, boot_pml4
	movl $boot_pd + PAGE_PRESENT + PAGE_WRITE, boot_pdpt
	movl $boot_pd, %edi
	movl $PAGE_PRESENT + PAGE_WRITE + PAGE_LARGE, %eax
	movl $512, %ecx
1:	movl %eax, (%edi)
	movl $0, 4(%edi)
	addl $0x200000, %eax
	addl $8, %edi
	loop 1b

	lgdt gdt_pointer

	movl %cr4, %eax
	orl $CR4_PAE, %eax
	movl %eax, %cr4
	movl $boot_pml4, %eax
	movl %eax, %cr3
	movl $MSR_EFER, %ecx
	rdmsr
	orl $EFER_LME, %eax
	wrmsr
	movl $CR0_PE + CR0_EM + CR0_TS + CR0_NE + CR0_WP + CR0_PG, %eax
	movl %eax, %cr0
	ljmp $0x08, $long_mode

	.code64
long_mode:
	movw $0x10, %ax
	movw %ax, %ds
	movw %ax, %es
	movw %ax, %ss
	movw %ax, %fs
	movw %ax, %gs
	movq $stack_top, %rsp
	xorl %ebp, %ebp
	call arch_main
2:	cli
	hlt
	jmp 2b

	.section .rodata
	.balign 8
gdt:
	.quad 0
	.quad 0x00af9a000000ffff /* 0x08: 64-bit code, ring 0 */
	.quad 0x00cf92000000ffff /* 0x10: data */
gdt_end:
gdt_pointer:
	.word gdt_end - gdt - 1
	.long gdt

	.section .bss
	.balign 4096
	.globl boot_pml4, boot_pdpt, boot_pd
boot_pml4:
	.skip 4096
boot_pdpt:
	.skip 4096
boot_pd:
	.skip 4096
	/* The page below the stack is left unmapped (arch.cpp), so that
	 * running off the stack faults. */
	.globl stack_guard
stack_guard:
	.skip 4096
	.skip 65536
stack_top:

	.section .note.GNU-stack, "", @progbits
