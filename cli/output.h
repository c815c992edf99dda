/* SPDX-License-Identifier: BSD-2-Clause */
// The buffered output, and the size of the blocks the tool reads.
#ifndef VORN_CLI_OUTPUT_H
#define VORN_CLI_OUTPUT_H

#include <stddef.h>
#include <stdint.h>

#include "block.h"

namespace vorn_cli {

// Source bytes are read, and records rendered, at most this many at a time.
constexpr size_t block_size = size_t{128} * 1024;

// The bytes that decoding does not send to a terminal: the control bytes
// but newline and tab, which a terminal acts on rather than shows, and DEL,
// which most ignore.
inline bool steers_terminal(unsigned char b) { return (b < 0x20 && b != '\n' && b != '\t') || b == 0x7f; }

// Buffered writes to a file descriptor; the text of a record is rendered in
// place, straight into the buffer.
class Output {
public:
	// The most that reserve() may be asked for: the text of a block of
	// source bytes, each an escape, and its terminator, with room to spare
	// for an offset before it.
	static constexpr size_t most = 4 * block_size + 64;
	// The capacity asked of a pipe that the output goes to.
	static constexpr size_t pipe_size = size_t{1} << 20;

	explicit Output(int fd);
	// From now on the output takes no byte that steers a terminal: at the
	// first, it keeps what came before and refuses the rest.
	void guard_terminal() { guard_ = true; }
	// At least n writable bytes (n <= most), flushing first if need be.
	char *reserve(size_t n);
	void commit(size_t n)
	{
		const size_t kept = guard_ ? guarded(n) : n;
		used_ += kept;
		written_ += kept;
	}
	void put(char c) { *reserve(1) = c; commit(1); }
	// p[0..n), of any length.
	void append(const char *p, size_t n);
	bool pending() const { return used_ != 0; }
	// The last byte taken was a newline, or none was taken.
	bool at_line_start() const
	{
		return used_ != 0 ? buf_.data()[used_ - 1] == '\n' : last_ == '\n';
	}
	// The bytes taken so far.
	uint64_t written() const { return written_; }
	// False if a write failed, now or before; error() is its errno.
	bool flush();
	// A write failed, or a byte was refused: nothing more goes out.
	bool failed() const { return error_ != 0 || refused_; }
	int error() const { return error_; }
	bool refused() const { return refused_; }
	unsigned char refused_byte() const { return refused_byte_; }
	// Where the refused byte would have been, counted as written() counts.
	uint64_t refused_at() const { return refused_at_; }

private:
	size_t guarded(size_t n);

	int fd_;
	Block buf_;
	size_t used_ = 0;
	uint64_t written_ = 0;
	unsigned char last_ = '\n'; // of the bytes flushed
	int error_ = 0;
	bool guard_ = false;
	bool refused_ = false;
	unsigned char refused_byte_ = 0;
	uint64_t refused_at_ = 0;
};

} // namespace vorn_cli

#endif
