/* SPDX-License-Identifier: BSD-2-Clause */
// The tool's inputs, and the standard descriptors it starts with.
#ifndef VORN_CLI_INPUT_H
#define VORN_CLI_INPUT_H

#include <stddef.h>
#include <stdint.h>
#include <sys/types.h>

#include "source.h"

namespace vorn_cli {

// Makes sure that descriptors 0, 1 and 2 are open before anything else is,
// so that nothing the tool opens takes their place.  One that was closed is
// opened on /dev/null the wrong way round: reading a closed standard input
// and writing a closed standard output or error then fail, as they should.
// Returns whether standard input was closed.
bool reserve_standard_descriptors();

// Whether descriptors a and b are the same file, or both terminals.
bool same_file_or_terminal(int a, int b);

// The part of each source that is read: its bytes from skip on, at most
// count of them.
struct Window {
	uint64_t skip = 0;
	uint64_t count = UINT64_MAX;
};

// One source being read.
class Input {
public:
	// stdin_fd: the descriptor standard input is read from; stdin_closed:
	// it was closed when the tool started, so reading it fails.
	explicit Input(int stdin_fd, bool stdin_closed = false)
		: stdin_fd_(stdin_fd), stdin_closed_(stdin_closed)
	{
	}
	~Input() { close(); }
	Input(const Input &) = delete;
	Input &operator=(const Input &) = delete;

	// False, with errno set, if the source cannot be opened, or is a
	// directory (EISDIR) or a closed standard input (EBADF).  What the
	// window skips is passed over here where the source can seek, and by
	// read() where it cannot.
	bool open(const Source &s, const Window &w);
	// One read of at most cap bytes of the window: what is there, 0 at its
	// end, or -1 with errno set.
	ssize_t read(unsigned char *buf, size_t cap);
	// Nothing can be read just now without waiting (a pipe, a terminal).
	bool would_wait() const;
	// The descriptor if the source can be read again at any offset (a
	// regular file), or -1.
	int reread_fd() const { return regular_ ? fd_ : -1; }
	// The file offset of the source's byte 0, where reading began:
	// standard input may come with some of its file already read by others.
	uint64_t start() const { return start_; }
	// The source's bytes read or passed over so far.
	uint64_t offset() const { return offset_; }
	// Nothing is left to read: the window or the bytes in memory are used up.
	bool used_up() const
	{
		return offset_ >= end_ || (source_->kind == Source::in_memory && offset_ == source_->data.size());
	}
	void close();

private:
	ssize_t read_source(unsigned char *buf, size_t cap);
	void seek_past(uint64_t skip);

	int stdin_fd_;
	bool stdin_closed_;
	const Source *source_ = nullptr;
	int fd_ = -1;
	bool regular_ = false;
	bool own_ = false; // fd_ is ours to close
	uint64_t offset_ = 0;
	uint64_t start_ = 0;
	uint64_t skip_ = 0; // the window's start
	uint64_t end_ = 0;  // and its end, past which nothing is read
};

} // namespace vorn_cli

#endif
