/* SPDX-License-Identifier: BSD-2-Clause */
// Page-aligned memory, for the blocks the tool reads and writes.
#ifndef VORN_CLI_BLOCK_H
#define VORN_CLI_BLOCK_H

#include <stddef.h>

namespace vorn_cli {

// Page-aligned memory for the input and output blocks: the kernel copies to
// and from misaligned buffers several times slower.
class Block {
public:
	explicit Block(size_t n);
	~Block();
	Block(const Block &) = delete;
	Block &operator=(const Block &) = delete;
	unsigned char *data() const { return p_; }
	size_t size() const { return n_; }

private:
	unsigned char *p_;
	size_t n_;
};

} // namespace vorn_cli

#endif
