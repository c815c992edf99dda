// SPDX-License-Identifier: BSD-2-Clause
#include "block.h"

#include <stdio.h>
#include <stdlib.h>

namespace vorn_cli {

// The size is rounded up to whole pages, as aligned_alloc expects: 5000 becomes 8192, though
// size() still gives 5000.
Block::Block(size_t n) : p_(static_cast<unsigned char *>(aligned_alloc(4096, (n + 4095) / 4096 * 4096))), n_(n)
{
	if (p_ == nullptr) {
		(void)fputs("strnvisx: out of memory\n", stderr);
		exit(2);
	}
}

Block::~Block() { free(p_); }

} // namespace vorn_cli
