#include "render.h"

#include <errno.h>
#include <stdlib.h>
#include <unistd.h>

#include "vorn.h"

namespace vorn_cli {

namespace {

bool is_pad(unsigned char b) { return b == 0xff || (b & 0xdf) == 0; }

bool escapes_octal(unsigned char b) { return b < 0x20 || b > 0x7f; }

// How many bytes the unit of b takes under flags: the sizing rule callers of
// the routine use, since its result carries no length.
size_t unit_length(unsigned char b, int flags)
{
	if ((flags & STRNVISX_OCTAL) && escapes_octal(b))
		return 4;
	return b == '\\' ? 2 : 1;
}

// The length of the complete encoding of p[0..n).  This runs over every
// byte too, so it is written for the vectoriser: branch-free, with byte
// counters over runs too short for them to overflow.
uint64_t encoded_length(const unsigned char *p, size_t n, int flags)
{
	const bool octal = (flags & STRNVISX_OCTAL) != 0;
	constexpr size_t run = 240; // a multiple of any vector's width, below 256
	uint64_t backslashes = 0, escapes = 0;
	for (size_t i = 0; i < n;) {
		const size_t m = n - i < run ? n - i : run;
		unsigned char bs = 0, es = 0;
		for (size_t k = 0; k < m; k++) {
			const unsigned char b = p[i + k];
			bs = static_cast<unsigned char>(bs + (b == '\\'));
			es = static_cast<unsigned char>(es + escapes_octal(b));
		}
		backslashes += bs;
		escapes += es;
		i += m;
	}
	// Under the octal option an escape is 4 bytes and a backslash 2;
	// otherwise only the backslash grows.
	return n + (octal ? 3 * escapes + backslashes : backslashes);
}

// The length of the text in a destination of dlen bytes that the encoding of
// p[0..n) does not fit: whole units while they fit, and when they fill it
// exactly the terminator takes the last byte.
size_t cut_length(const unsigned char *p, size_t n, int flags, size_t dlen)
{
	if (dlen == 0)
		return 0;
	size_t pos = 0;
	for (size_t i = 0; i < n; i++) {
		size_t unit = unit_length(p[i], flags);
		if (unit > dlen - pos)
			break;
		pos += unit;
	}
	return pos == dlen ? dlen - 1 : pos;
}

struct Range {
	const unsigned char *p;
	size_t n;
};

// What the routine's trimming leaves of p[0..n).
Range trimmed(const unsigned char *p, size_t n)
{
	while (n > 0 && is_pad(*p)) {
		p++;
		n--;
	}
	while (n > 0 && is_pad(p[n - 1]))
		n--;
	return {p, n};
}

} // namespace

Block::Block(size_t n) : p_(static_cast<unsigned char *>(aligned_alloc(4096, (n + 4095) / 4096 * 4096))), n_(n)
{
	if (!p_) {
		fputs("strnvisx: out of memory\n", stderr);
		exit(2);
	}
}

Block::~Block() { free(p_); }

Output::Output(int fd) : fd_(fd), buf_(8 * block_size) {}

char *Output::reserve(size_t n)
{
	if (buf_.size() - used_ < n)
		flush();
	return reinterpret_cast<char *>(buf_.data()) + used_;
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
	// After a failure the text is lost anyway: keep the buffer usable so
	// that the run ends with the error, not with a fault.
	used_ = 0;
	return error_ == 0;
}

PadHold::~PadHold()
{
	if (file_)
		fclose(file_);
}

bool PadHold::spill()
{
	if (!file_ && !(file_ = tmpfile()))
		return false;
	if (fwrite(mem_.data(), 1, mem_.size(), file_) != mem_.size())
		return false;
	spilled_ += mem_.size();
	mem_.clear();
	return true;
}

bool PadHold::add(const unsigned char *p, size_t n)
{
	if (mem_.size() + n > block_size && !spill())
		return false;
	if (n > block_size) {
		if (!file_ && !(file_ = tmpfile()))
			return false;
		if (fwrite(p, 1, n, file_) != n)
			return false;
		spilled_ += n;
		return true;
	}
	mem_.insert(mem_.end(), p, p + n);
	return true;
}

void PadHold::clear()
{
	mem_.clear();
	if (spilled_ != 0) {
		rewind(file_);
		if (ftruncate(fileno(file_), 0) != 0) {
			// A temporary file that cannot shrink is merely wasted space:
			// start another one.
			fclose(file_);
			file_ = nullptr;
		}
		spilled_ = 0;
	}
}

template <typename Emit> bool PadHold::drain(Emit emit)
{
	if (spilled_ != 0) {
		if (fflush(file_) != 0)
			return false;
		rewind(file_);
		std::vector<unsigned char> piece(block_size);
		for (uint64_t left = spilled_; left > 0;) {
			size_t n = left < block_size ? static_cast<size_t>(left) : block_size;
			if (fread(piece.data(), 1, n, file_) != n) {
				if (!ferror(file_))
					errno = EIO; // the file shrank under us
				return false;
			}
			emit(piece.data(), n);
			left -= n;
		}
	}
	if (!mem_.empty())
		emit(mem_.data(), mem_.size());
	clear();
	return true;
}

Renderer::Renderer(Output &out, int flags, uint64_t size) : out_(out), flags_(flags), size_(size) {}

void Renderer::begin()
{
	room_ = size_;
	need_ = 0;
	started_ = false;
	leading_ = (flags_ & STRNVISX_TRIM) != 0;
	cut_ = false;
	held_.clear();
}

// Renders p[0..n) as the next part of the text, with the room that is left.
void Renderer::emit(const unsigned char *p, size_t n, int flags)
{
	Range r = (flags & STRNVISX_TRIM) ? trimmed(p, n) : Range{p, n};
	uint64_t len = encoded_length(r.p, r.n, flags);
	need_ += len;
	if (cut_)
		return; // only counting what the whole text needs
	// A destination larger than the whole encoding and its terminator
	// behaves like any other that holds them, so a smaller one stands in
	// for the caller's; the output buffer takes it whole.
	size_t whole = 4 * n + 1;
	size_t dlen = room_ < whole ? static_cast<size_t>(room_) : whole;
	char *dst = out_.reserve(dlen);
	if (vornns_strnvisx(dst, dlen, reinterpret_cast<const char *>(p), n, flags) == 0) {
		out_.commit(static_cast<size_t>(len));
		room_ -= len;
	} else {
		out_.commit(cut_length(r.p, r.n, flags, dlen));
		cut_ = true;
	}
}

// A piece of a record that is not given whole: trimming is done here, since
// pad at the ends of a piece may lie inside the record.
bool Renderer::feed(const unsigned char *p, size_t n)
{
	int flags = flags_ & ~STRNVISX_TRIM;
	if (!(flags_ & STRNVISX_TRIM)) {
		emit(p, n, flags);
		return true;
	}
	if (leading_) {
		while (n > 0 && is_pad(*p)) {
			p++;
			n--;
		}
		if (n == 0)
			return true;
		leading_ = false;
	}
	size_t body = n;
	while (body > 0 && is_pad(p[body - 1]))
		body--;
	if (body > 0) {
		// The held pad lies between bytes that are not pad: it is text.
		auto emit_plain = [this, flags](const unsigned char *q, size_t m) { emit(q, m, flags); };
		if (!held_.drain(emit_plain))
			return false;
		emit(p, body, flags);
	}
	return held_.add(p + body, n - body);
}

bool Renderer::add(const unsigned char *p, size_t n, bool last)
{
	bool whole = !started_ && last;
	started_ = true;
	if (whole) {
		emit(p, n, flags_);
		return true;
	}
	if (!feed(p, n)) {
		errno_ = errno;
		return false;
	}
	return true;
}

Outcome Renderer::end()
{
	held_.clear(); // pad at the end of a trimmed record
	// A destination of no bytes refuses even the empty text.
	if (room_ == 0 && !cut_)
		cut_ = true;
	out_.put('\n');
	return {cut_, need_ + 1};
}

} // namespace vorn_cli
