// SPDX-License-Identifier: BSD-2-Clause
#include "output.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn_cli {

Output::Output(int fd) : fd_(fd), buf_(2 * most)
{
	// A pipe holds 64 KiB unless asked for more: at that size the reader
	// and the tool take turns 16 times for each write of the buffer.  A
	// pipe that cannot grow (the user's limit) stays as it is.
	struct stat st {};
	if (fstat(fd_, &st) == 0 && S_ISFIFO(st.st_mode))
		(void)fcntl(fd_, F_SETPIPE_SZ, static_cast<int>(pipe_size));
}

char *Output::reserve(size_t n)
{
	if (buf_.size() - used_ < n)
		flush();
	return reinterpret_cast<char *>(buf_.data()) + used_;
}

// How many of the n bytes just written at used_ are kept: those before the
// first that steers a terminal, and none once one has come.
size_t Output::guarded(size_t n)
{
	if (refused_)
		return 0;
	const unsigned char *p = buf_.data() + used_;
	for (size_t k = 0; k < n; k++) {
		if (steers_terminal(p[k])) {
			refused_ = true;
			refused_byte_ = p[k];
			refused_at_ = written_ + k;
			return k;
		}
	}
	return n;
}

void Output::append(const char *p, size_t n)
{
	while (n > 0) {
		const size_t piece = n < most ? n : most;
		memcpy(reserve(piece), p, piece);
		commit(piece);
		p += piece;
		n -= piece;
	}
}

bool Output::flush()
{
	size_t done = 0;
	while (done < used_ && error_ == 0) {
		ssize_t w = write(fd_, buf_.data() + done, used_ - done);
		if (w > 0)
			done += static_cast<size_t>(w);
		else if (w == 0)
			error_ = EIO; // a write that takes nothing would take nothing again
		else if (errno != EINTR)
			error_ = errno;
	}
	if (used_ != 0)
		last_ = buf_.data()[used_ - 1];
	// After a failure the text is lost anyway: keep the buffer usable so
	// that the run ends with the error, not with a fault.
	used_ = 0;
	return error_ == 0;
}

} // namespace vorn_cli
