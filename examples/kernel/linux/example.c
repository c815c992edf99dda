// SPDX-License-Identifier: BSD-2-Clause OR GPL-2.0-only
/* The smallest use of the routine in a module: at load, a field of bytes
 * rendered as text, with octal escapes and the pad at both ends trimmed,
 * into a buffer too small for all of it.  It prints
 *   strnvisx_example: "\033[1mbold" (cut short)
 * as the doubled backslash that would follow does not fit whole. */
#include <linux/kernel.h>
#include <linux/module.h>

#include "strnvisx.h"

static int __init strnvisx_example_init(void)
{
	static const char field[] = "  \x1b[1mbold\\\x00\xff  ";
	char text[12];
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
MODULE_LICENSE("Dual BSD/GPL");
MODULE_DESCRIPTION("strnvisx in a module");
