/* The routine's header includes <stddef.h> for size_t; a module compiles
 * without the compiler's headers (-nostdinc), so the kernel's own types
 * stand in for them here.  Only kbuild's C compilations see this folder. */
#ifndef STRNVISX_KIT_STDDEF_H
#define STRNVISX_KIT_STDDEF_H
#include <linux/stddef.h>
#include <linux/types.h>
#endif
