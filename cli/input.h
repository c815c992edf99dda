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

// 0 if path can be opened for reading (a FIFO or a device is not opened to
// see: only its permissions are), or why not; a directory gives EISDIR.
int check_readable(const char *path);

// One source being read.
class Input {
public:
	Input() = default;
	~Input() { close(); }
	Input(const Input &) = delete;
	Input &operator=(const Input &) = delete;

	// False, with errno set, if the file cannot be opened.
	bool open(const Source &s);
	// One read of at most cap bytes: what is there, 0 at the end, or -1 with
	// errno set.
	ssize_t read(unsigned char *buf, size_t cap);
	// Nothing can be read just now without waiting (a pipe, a terminal).
	bool would_wait() const;
	// The descriptor if the source can be read again at any offset (a
	// regular file), or -1.
	int reread_fd() const { return regular_ ? fd_ : -1; }
	// The file offset where reading began: standard input may come with
	// some of its file already read by others.
	uint64_t start() const { return start_; }
	// Bytes read so far.
	uint64_t offset() const { return offset_; }
	void close();

private:
	const Source *source_ = nullptr;
	int fd_ = -1;
	bool regular_ = false;
	bool own_ = false; // fd_ is ours to close
	uint64_t offset_ = 0;
	uint64_t start_ = 0;
};

} // namespace vorn_cli

#endif
