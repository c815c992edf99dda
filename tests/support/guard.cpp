// SPDX-License-Identifier: BSD-2-Clause
#include "guard.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

namespace vorn_test {

// Maps the usable pages and both guards as one block, then revokes access to the outer two pages;
// any failure aborts, so a constructed object always has its guards.
GuardedPages::GuardedPages(size_t usable)
{
	page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
	// Rounds up to whole pages: with 4096-byte pages, 5000 becomes 8192.
	usable_ = (usable + page_ - 1) / page_ * page_;
	if (usable_ == 0)
		usable_ = page_;
	void *p = mmap(nullptr, usable_ + 2 * page_, PROT_READ | PROT_WRITE,
		       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
	if (p == MAP_FAILED)
		std::abort();
	base_ = static_cast<unsigned char *>(p);
	if (mprotect(base_, page_, PROT_NONE) != 0 ||
	    mprotect(base_ + page_ + usable_, page_, PROT_NONE) != 0)
		std::abort();
}

GuardedPages::~GuardedPages() { munmap(base_, usable_ + 2 * page_); }

} // namespace vorn_test
