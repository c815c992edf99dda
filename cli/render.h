// Rendering records of a byte stream with vornns_strnvisx, a block at a time,
// so that memory stays bounded whatever the size of a record, and the text is
// byte for byte what one call on the whole record would give.
#ifndef VORN_CLI_RENDER_H
#define VORN_CLI_RENDER_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <vector>

namespace vorn_cli {

// Source bytes are read, and records rendered, at most this many at a time.
constexpr size_t block_size = 128 * 1024;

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

// Buffered writes to a file descriptor; the text of a record is rendered in
// place, straight into the buffer.
class Output {
public:
	explicit Output(int fd);
	// At least n writable bytes (n <= 4 * block_size + 1), flushing first if
	// need be.
	char *reserve(size_t n);
	void commit(size_t n) { used_ += n; }
	void put(char c) { *reserve(1) = c; commit(1); }
	// False if a write failed, now or before; error() says why.
	bool flush();
	bool failed() const { return error_ != 0; }
	int error() const { return error_; }

private:
	int fd_;
	Block buf_;
	size_t used_ = 0;
	int error_ = 0;
};

// Pad bytes held back at the end of a trimmed record: they are part of the
// text only if a byte that is not pad follows them.  Past a block they go to
// a temporary file, so a long run of pad costs no memory.
class PadHold {
public:
	~PadHold();
	bool empty() const { return mem_.empty() && spilled_ == 0; }
	// False, with errno set, if the temporary file failed.
	bool add(const unsigned char *p, size_t n);
	void clear();
	// Hands the held bytes, oldest first, to emit(p, n), then clears them.
	template <typename Emit> bool drain(Emit emit);

private:
	bool spill();
	std::vector<unsigned char> mem_;
	FILE *file_ = nullptr;
	uint64_t spilled_ = 0;
};

struct Outcome {
	bool cut;      // the text was cut short: the routine returned -1
	uint64_t need; // bytes the whole text needs, its terminator included
};

// One record at a time: begin(), then its bytes in order through add(), the
// last piece with last set, then end().  A record given whole in one piece is
// one call of the routine with the caller's options; a longer one is
// rendered piece by piece, its pad trimmed here.
class Renderer {
public:
	// size: the destination's capacity, or SIZE_MAX for "always enough".
	Renderer(Output &out, int flags, uint64_t size);
	void begin();
	bool add(const unsigned char *p, size_t n, bool last);
	Outcome end();
	// Why add() failed: the temporary file for held pad.
	int error() const { return errno_; }

private:
	void emit(const unsigned char *p, size_t n, int flags);
	bool feed(const unsigned char *p, size_t n);

	Output &out_;
	int flags_;
	uint64_t size_;
	uint64_t room_ = 0;  // the destination's bytes not yet written
	uint64_t need_ = 0;  // length of the whole text so far
	bool started_ = false; // some byte of the record has been seen
	bool leading_ = true;  // trimming, and no byte but pad seen yet
	bool cut_ = false;     // the routine has cut the text short
	PadHold held_;
	int errno_ = 0;
};

} // namespace vorn_cli

#endif
