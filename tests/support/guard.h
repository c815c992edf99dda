/* SPDX-License-Identifier: BSD-2-Clause */
// Memory with an inaccessible page on each side, so that a byte read or
// written just outside it faults at once instead of passing unseen.
#ifndef VORN_TESTS_GUARD_H
#define VORN_TESTS_GUARD_H

#include <stddef.h>

namespace vorn_test {

class GuardedPages {
public:
	explicit GuardedPages(size_t usable); // at least this many bytes, whole pages
	~GuardedPages();
	GuardedPages(const GuardedPages &) = delete;
	GuardedPages &operator=(const GuardedPages &) = delete;

	// The first usable byte: the byte before it is in the lower guard page.
	unsigned char *first() const { return base_ + page_; }
	// n usable bytes that end where the upper guard page begins.
	unsigned char *last(size_t n) const { return base_ + page_ + usable_ - n; }
	// The usable bytes, first() to last(0).
	size_t size() const { return usable_; }
	// A byte inside the lower guard page.
	unsigned char *in_guard() const { return base_ + page_ / 2; }

private:
	unsigned char *base_;
	size_t page_;
	size_t usable_;
};

} // namespace vorn_test

#endif
