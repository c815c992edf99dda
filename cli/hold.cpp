// SPDX-License-Identifier: BSD-2-Clause
#include "hold.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "encoding.h"
#include "notes.h"
#include "output.h"

namespace vorn_cli {

namespace {

std::string temporary_directory()
{
	const char *dir = getenv("TMPDIR");
	return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

bool write_all(int fd, const unsigned char *p, size_t n)
{
	while (n > 0) {
		const ssize_t w = write(fd, p, n);
		if (w > 0) {
			p += w;
			n -= static_cast<size_t>(w);
		} else if (w == 0) {
			errno = EIO;
			return false;
		} else if (errno != EINTR) {
			return false;
		}
	}
	return true;
}

using Emit = std::function<void(const unsigned char *, size_t)>;

} // namespace

PadHold::~PadHold()
{
	if (spill_fd_ >= 0)
		close(spill_fd_);
}

void PadHold::set_source(int reread_fd, uint64_t start)
{
	clear();
	reread_fd_ = reread_fd;
	start_ = start;
}

bool PadHold::fail(const std::string &what, int err)
{
	error_ = err != 0 ? what + ": " + strerror(err) : what;
	return false;
}

unsigned char *PadHold::piece()
{
	if (piece_.empty())
		piece_.resize(block_size);
	return piece_.data();
}

bool PadHold::add(const unsigned char *p, size_t n, uint64_t at)
{
	if (n == 0)
		return true;
	// More runs than memory takes were held, and more pad has come, not a
	// byte that is not pad: only now do they go to the temporary file, so
	// that pad that ends its record in the piece that brought it never does.
	if (runs_.size() > most_runs_ && !spill())
		return false;
	if (held_ == 0)
		first_ = at;
	held_ += n;
	if (in_source_)
		return true; // what follows the held pad in the source is held too
	for (size_t i = 0; i < n;) {
		const unsigned char b = p[i];
		size_t j = i + 1;
		while (j < n && p[j] == b)
			j++;
		if (!runs_.empty() && runs_.back().byte == b) {
			runs_.back().count += j - i;
		} else {
			if (runs_.size() >= most_runs_ && reread_fd_ >= 0) {
				runs_.clear();
				in_source_ = true;
				return true;
			}
			runs_.push_back({j - i, b});
		}
		i = j;
	}
	return true;
}

// The runs go to the end of the temporary file as the byte and its count
// in 7-bit groups, least significant first, the last without the top bit.
bool PadHold::spill()
{
	if (spill_fd_ < 0) {
		spill_dir_ = temporary_directory();
		std::string path = spill_dir_ + "/strnvisx-pad-XXXXXX";
		spill_fd_ = mkostemp(path.data(), O_CLOEXEC);
		if (spill_fd_ < 0)
			return fail("cannot hold back pad bytes in a temporary file in " + spill_dir_, errno);
		unlink(path.c_str());
	}
	unsigned char *buf = piece();
	size_t used = 0;
	auto write_out = [&] {
		if (spilled_ + used > spill_limit_)
			return fail("cannot hold back pad bytes: a stretch of pad of alternating kinds needs more than " +
					    (spill_limit_ >= (1u << 20) ? std::to_string(spill_limit_ >> 20) + " MiB"
									 : bytes(spill_limit_)) +
					    " in " + spill_dir_,
				    0);
		if (!write_all(spill_fd_, buf, used))
			return fail("cannot hold back pad bytes in a temporary file in " + spill_dir_, errno);
		spilled_ += used;
		used = 0;
		return true;
	};
	for (const Run &r : runs_) {
		if (block_size - used < 11 && !write_out()) // a byte and 64 bits in 7-bit groups
			return false;
		buf[used++] = r.byte;
		uint64_t count = r.count;
		do {
			unsigned char c = count & 0x7f;
			count >>= 7;
			buf[used++] = count != 0 ? static_cast<unsigned char>(c | 0x80) : c;
		} while (count != 0);
	}
	if (!write_out())
		return false;
	runs_.clear();
	return true;
}

void PadHold::emit_run(unsigned char byte, uint64_t count, const Emit &emit)
{
	unsigned char *buf = piece();
	memset(buf, byte, count < block_size ? static_cast<size_t>(count) : block_size);
	while (count > 0) {
		const size_t n = count < block_size ? static_cast<size_t>(count) : block_size;
		emit(buf, n);
		count -= n;
	}
}

bool PadHold::drain_spilled(const Emit &emit)
{
	const std::string what = "cannot read back held pad bytes from a temporary file in " + spill_dir_;
	if (lseek(spill_fd_, 0, SEEK_SET) < 0)
		return fail(what, errno);
	std::vector<unsigned char> in(block_size);
	bool have_byte = false;
	unsigned char byte = 0;
	uint64_t count = 0;
	unsigned shift = 0;
	for (uint64_t left = spilled_; left > 0;) {
		const ssize_t r = read(spill_fd_, in.data(), left < block_size ? static_cast<size_t>(left) : block_size);
		if (r < 0 && errno == EINTR)
			continue;
		if (r <= 0)
			return fail(what, r == 0 ? EIO : errno);
		left -= static_cast<uint64_t>(r);
		for (ssize_t k = 0; k < r; k++) {
			const unsigned char c = in[static_cast<size_t>(k)];
			if (!have_byte) {
				byte = c;
				have_byte = true;
				count = 0;
				shift = 0;
				continue;
			}
			count |= uint64_t{c & 0x7fu} << shift;
			shift += 7;
			if ((c & 0x80) == 0) {
				emit_run(byte, count, emit);
				have_byte = false;
			}
		}
	}
	return true;
}

// The held pad is where the source has it: read it again, at offsets in the
// file, which are the source's shifted by where reading began.  A file that
// has changed since can no longer give the text of what was read: the text
// then ends with the pad that is still there, and the message names the
// byte where it ends, which is where the change is.
bool PadHold::drain_source(const Emit &emit)
{
	unsigned char *buf = piece();
	uint64_t at = first_;
	for (uint64_t left = held_; left > 0;) {
		const size_t want = left < block_size ? static_cast<size_t>(left) : block_size;
		const ssize_t r = pread(reread_fd_, buf, want, static_cast<off_t>(start_ + at));
		if (r < 0 && errno == EINTR)
			continue;
		if (r < 0)
			return fail("cannot read held pad bytes again at byte " + std::to_string(at), errno);
		const auto n = static_cast<size_t>(r);
		size_t pad = 0;
		while (pad < n && is_pad(buf[pad]))
			pad++;
		if (pad != 0)
			emit(buf, pad);
		if (n == 0 || pad < n)
			return changed(at + pad, n == 0 ? std::string() : described(buf[pad]));
		at += n;
		left -= n;
	}
	return true;
}

bool PadHold::changed(uint64_t at, const std::string &now)
{
	return fail("the file changed while it was read: byte " + std::to_string(at) + " was pad and " +
			    (now.empty() ? "the file now ends before it" : "is now " + now) +
			    "; the text written ends before that byte",
		    0);
}

bool PadHold::drain(const Emit &emit)
{
	bool ok = true;
	if (in_source_) {
		ok = drain_source(emit);
	} else {
		if (spilled_ != 0)
			ok = drain_spilled(emit);
		for (size_t i = 0; ok && i < runs_.size(); i++)
			emit_run(runs_[i].byte, runs_[i].count, emit);
	}
	clear();
	return ok;
}

// Nothing is spilled or read again while nothing is held.
void PadHold::drop()
{
	runs_.clear();
	held_ = 0;
	in_source_ = false;
	if (spilled_ != 0) {
		spilled_ = 0;
		if (ftruncate(spill_fd_, 0) != 0 || lseek(spill_fd_, 0, SEEK_SET) < 0) {
			// A temporary file that cannot shrink is merely wasted
			// space: start another one.
			close(spill_fd_);
			spill_fd_ = -1;
		}
	}
}

} // namespace vorn_cli
