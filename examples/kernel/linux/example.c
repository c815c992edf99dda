// SPDX-License-Identifier: GPL-2.0
/* The smallest use of the routine in a module: at load, one line of bytes
 * rendered as text, octal escapes and pad trimmed, into a buffer too small
 * for all of it. */
#include <linux/kernel.h>
#include <linux/module.h>

#include "strnvisx.h"

static int __init strnvisx_example_init(void)
{
	static const char field[] = "  \x1b[1mbold\\\x00\xff  ";
	char text[16];
	int cut = strnvisx(text, sizeof(text), field, sizeof(field) - 1,
			   STRNVISX_OCTAL | STRNVISX_TRIM);

	pr_info("strnvisx_example: \"%s\"%s\n", text, cut ? " (cut short)" : "");
	return 0;
}

static void __exit strnvisx_example_exit(void)
{
}

module_init(strnvisx_example_init);
module_exit(strnvisx_example_exit);
MODULE_LICENSE("GPL");
MODULE_DESCRIPTION("strnvisx in a module");
