// SPDX-License-Identifier: BSD-2-Clause
#include "input.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn_cli {

bool reserve_standard_descriptors()
{
	bool stdin_closed = false;
	for (int fd = 0; fd <= 2; fd++) {
		if (fcntl(fd, F_GETFD) != -1 || errno != EBADF)
			continue;
		// The lowest free descriptor, so fd itself.
		if (open("/dev/null", fd == 0 ? O_WRONLY : O_RDONLY) != fd)
			exit(2); // nothing of ours can be trusted to stay where it goes
		stdin_closed = stdin_closed || fd == 0;
	}
	return stdin_closed;
}

bool same_file_or_terminal(int a, int b)
{
	struct stat sa {};
	struct stat sb {};
	if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0)
		return false;
	return (sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino) || (isatty(a) != 0 && isatty(b) != 0);
}

bool Input::open(const Source &s, const Window &w)
{
	close();
	source_ = &s;
	offset_ = 0;
	start_ = 0;
	regular_ = false;
	skip_ = w.skip;
	end_ = w.count > UINT64_MAX - w.skip ? UINT64_MAX : w.skip + w.count;
	if (s.kind == Source::in_memory) {
		offset_ = s.data.size() < skip_ ? s.data.size() : skip_;
		skip_ = offset_;
		return true;
	}
	if (s.kind == Source::standard_input) {
		if (stdin_closed_) {
			errno = EBADF;
			return false;
		}
		fd_ = stdin_fd_;
	} else {
		fd_ = ::open(s.name.c_str(), O_RDONLY | O_CLOEXEC);
		if (fd_ < 0)
			return false;
		own_ = true;
	}
	struct stat st;
	if (fstat(fd_, &st) != 0)
		return true; // a read will say what is wrong
	if (S_ISDIR(st.st_mode)) {
		close();
		errno = EISDIR;
		return false;
	}
	// A regular file that can seek can give back its bytes at an offset,
	// counted from where reading begins.
	if (!S_ISREG(st.st_mode))
		return true;
	const off_t at = lseek(fd_, 0, SEEK_CUR);
	regular_ = at >= 0;
	start_ = regular_ ? static_cast<uint64_t>(at) : 0;
	if (regular_ && skip_ > 0)
		seek_past(skip_);
	return true;
}

// A regular file seeks past what is skipped; where that fails, read()
// reads past it.
void Input::seek_past(uint64_t skip)
{
	const auto most = static_cast<uint64_t>(INT64_MAX);
	if (skip > most - start_) { // past any file there can be
		offset_ = skip;
		end_ = skip;
		return;
	}
	const auto to = static_cast<off_t>(start_ + skip);
	if (lseek(fd_, to, SEEK_SET) == to)
		offset_ = skip;
}

ssize_t Input::read_source(unsigned char *buf, size_t cap)
{
	if (source_->kind == Source::in_memory) {
		const size_t left = static_cast<size_t>(source_->data.size() - offset_);
		const size_t n = left < cap ? left : cap;
		if (n != 0) // an empty vector's data() may be null
			memcpy(buf, source_->data.data() + offset_, n);
		return static_cast<ssize_t>(n);
	}
	for (;;) {
		const ssize_t r = ::read(fd_, buf, cap);
		if (r >= 0 || errno != EINTR)
			return r;
	}
}

ssize_t Input::read(unsigned char *buf, size_t cap)
{
	while (offset_ < skip_) { // read past what is skipped, into buf
		const uint64_t left = skip_ - offset_;
		const ssize_t r = read_source(buf, left < cap ? static_cast<size_t>(left) : cap);
		if (r <= 0)
			return r;
		offset_ += static_cast<uint64_t>(r);
	}
	if (offset_ >= end_)
		return 0;
	const uint64_t left = end_ - offset_;
	const ssize_t r = read_source(buf, left < cap ? static_cast<size_t>(left) : cap);
	if (r > 0)
		offset_ += static_cast<uint64_t>(r);
	return r;
}

bool Input::would_wait() const
{
	if (source_->kind == Source::in_memory || regular_)
		return false;
	pollfd p{fd_, POLLIN, 0};
	return poll(&p, 1, 0) == 0;
}

void Input::close()
{
	if (own_)
		::close(fd_);
	own_ = false;
	fd_ = -1;
}

} // namespace vorn_cli
