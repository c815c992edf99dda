/* SPDX-License-Identifier: BSD-2-Clause */
// Pad bytes held back at the end of a trimmed record that does not come in
// one piece: they are part of the text only if a byte that is not pad
// follows them.  Pad comes in runs of one byte (NUL fill, spaces, erased
// 0xff), so it is held as runs, and a run of any length costs a few bytes.
// Only a long stretch of pad of alternating kinds needs more: from a
// regular file it is read again where it lies; from a pipe it goes to a
// temporary file in TMPDIR, of bounded size, once a piece of pad follows
// the one that took the runs past what memory holds.
#ifndef VORN_CLI_HOLD_H
#define VORN_CLI_HOLD_H

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

namespace vorn_cli {

class PadHold {
public:
	// Runs held in memory, 16 bytes each, before the pad goes elsewhere;
	// the piece that goes past them is held whole, at most a block.
	static constexpr size_t most_runs = 8192;
	// The temporary file never grows past this: a run takes 2 bytes in it,
	// and 1 more for every 7 bits of its length past the first 7.
	static constexpr uint64_t most_spilled = uint64_t{1} << 30;

	// runs: how many runs are held in memory, spill_limit: how large the
	// temporary file may grow; less than the defaults only where a test
	// wants the other ways of holding pad, and their limits, reached early.
	explicit PadHold(size_t runs = most_runs, uint64_t spill_limit = most_spilled)
		: most_runs_(runs), spill_limit_(spill_limit)
	{
	}
	~PadHold();
	PadHold(const PadHold &) = delete;
	PadHold &operator=(const PadHold &) = delete;

	// The source's descriptor if its bytes can be read again at any offset
	// (a regular file), or -1, and the file offset of its first byte: where
	// reading began, which for standard input need not be the file's start.
	// Called before its first record.
	void set_source(int reread_fd, uint64_t start);
	bool empty() const { return held_ == 0; }
	// p[0..n), pad only, from offset at of the source, follows what is held.
	// False if what was held could not be kept; error() says why.
	bool add(const unsigned char *p, size_t n, uint64_t at);
	// Drops what is held; called twice a record, so cheap when nothing is.
	void clear()
	{
		if (held_ != 0)
			drop();
	}
	// Hands the held bytes, oldest first, to emit(p, n), then drops them.
	bool drain(const std::function<void(const unsigned char *, size_t)> &emit);
	const std::string &error() const { return error_; }

private:
	struct Run {
		uint64_t count;
		unsigned char byte;
	};
	void drop();
	bool spill();
	bool drain_spilled(const std::function<void(const unsigned char *, size_t)> &emit);
	bool drain_source(const std::function<void(const unsigned char *, size_t)> &emit);
	void emit_run(unsigned char byte, uint64_t count,
		      const std::function<void(const unsigned char *, size_t)> &emit);
	bool fail(const std::string &what, int err);
	bool changed(uint64_t at, const std::string &now);
	unsigned char *piece();

	size_t most_runs_;
	uint64_t spill_limit_;
	std::vector<Run> runs_;
	uint64_t held_ = 0;     // bytes held, wherever they are
	uint64_t first_ = 0;    // the source offset of the first of them
	int reread_fd_ = -1;
	uint64_t start_ = 0;     // the file offset of the source's byte 0
	bool in_source_ = false; // they are source[first_, first_ + held_)
	int spill_fd_ = -1;
	std::string spill_dir_;
	uint64_t spilled_ = 0;   // bytes of runs in the temporary file
	std::vector<unsigned char> piece_;
	std::string error_;
};

} // namespace vorn_cli

#endif
