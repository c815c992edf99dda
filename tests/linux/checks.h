/* SPDX-License-Identifier: BSD-2-Clause */
/* The boot test's checks, between the module's C side (the kernel's own
 * code: threads, timers, printing) and its C++ side (the checks, which
 * compile the project's reference model and cases table as they are).
 * Valid C and C++; the C side includes the kernel's headers first, which
 * give it size_t, and C++ gets it from the compiler's own <stddef.h>. */
#ifndef VORN_TESTS_LINUX_CHECKS_H
#define VORN_TESTS_LINUX_CHECKS_H

#ifdef __cplusplus
#include <stddef.h>
extern "C" {
#endif

/* The longest random source, and the room a text of it may need. */
#define LMTEST_LONGEST_SOURCE 300
#define LMTEST_LONGEST_TEXT (4 * LMTEST_LONGEST_SOURCE + 1)
/* Sentinel bytes checked in front of dst and after the bytes a call may
 * write; a write past dst lands in the latter. */
#define LMTEST_MARGIN 64
/* The smallest areas a context needs: a source window that ends on the
 * area's last byte (an unmapped guard page follows every vmalloc'd area),
 * and a destination for the largest capacity with its margins. */
#define LMTEST_SOURCE_AREA 4096
#define LMTEST_DEST_AREA 8192

/* What one caller (the loading thread, a kthread, a softirq or a hardirq
 * handler on some CPU) uses, and nothing else: contexts never share state,
 * so any number of them run at once. */
struct lmtest_context {
	const char *name;
	unsigned char *source;	/* LMTEST_SOURCE_AREA bytes, vmalloc'd */
	unsigned char *dest;	/* LMTEST_DEST_AREA bytes, vmalloc'd */
	unsigned char *want;	/* LMTEST_LONGEST_TEXT + 1 bytes */
	unsigned long long random_state;
	unsigned long passed, failed;
	/* Set while the routine runs, for an interrupt handler to see that it
	 * interrupted a call. */
	volatile int in_call;
};

/* One failed call, for the C side to print. */
struct lmtest_failure {
	const char *phase;
	const char *what;
	unsigned long index;
	int flags;
	size_t slen, dlen;
	long at;		/* offset from dst of the wrong byte */
	unsigned got, want;	/* the byte, or the result */
	const unsigned char *src;
};

/* The C++ side: each runs calls and counts them in the context. */
void lmtest_run_cases(struct lmtest_context *c);
void lmtest_run_single_bytes(struct lmtest_context *c);
void lmtest_run_random(struct lmtest_context *c, const char *phase, unsigned long calls);

/* The C side: prints a failure (the context counts it). */
void lmtest_report(const struct lmtest_context *c, const struct lmtest_failure *f);

#ifdef __cplusplus
}
#endif

#endif
