// SPDX-License-Identifier: BSD-2-Clause
#include "framing_fuzz.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "decode.h"
#include "filled_pipe.h"
#include "input.h"
#include "notes.h"
#include "output.h"
#include "records.h"
#include "reference.h"
#include "replay_inputs.h"
#include "text.h"
#include "../tests/tool_text_model.h"
#include "vorn.h"

namespace vorn_framing_fuzz {

namespace {

using vorn_replay::next;

using Bytes = std::vector<unsigned char>;

[[noreturn]] void differs(const char *what, const std::string &detail)
{
	fprintf(stderr, "framing fuzz: %s differs: %s\n", what, detail.c_str());
	fflush(stderr);
	__builtin_trap();
}

// A file in memory, emptied for each run: where the output goes, and the
// source that can be read again.
class MemFile {
public:
	explicit MemFile(const char *name) : fd_(memfd_create(name, MFD_CLOEXEC))
	{
		if (fd_ < 0) {
			perror("memfd_create");
			exit(2);
		}
	}
	int fd() const { return fd_; }
	void reset() const
	{
		if (ftruncate(fd_, 0) != 0 || lseek(fd_, 0, SEEK_SET) != 0)
			differs("memfd", "cannot be emptied");
	}
	void write_all(const Bytes &b) const
	{
		if (!b.empty() && write(fd_, b.data(), b.size()) != static_cast<ssize_t>(b.size()))
			differs("memfd", "short write");
	}
	Bytes contents() const
	{
		const off_t n = lseek(fd_, 0, SEEK_END);
		Bytes b(static_cast<size_t>(n));
		if (n > 0 && pread(fd_, b.data(), b.size(), 0) != n)
			differs("memfd", "short read");
		return b;
	}

private:
	int fd_;
};

// The sizes of the reads, mostly small, now and then large, as reads of a
// pipe or a file return them.
class Chunks {
public:
	static constexpr size_t most = 4096;
	explicit Chunks(uint32_t seed) : x_(seed * 2654435761u | 1) {}
	size_t next_size()
	{
		const uint32_t r = next(x_);
		return r % 8 == 0 ? 1 + r / 8 % most : 1 + r / 8 % 17;
	}

private:
	uint32_t x_;
};

// Hands src to feed in chunks of random sizes.
template <class Feed> bool in_chunks(const Bytes &src, uint32_t seed, Feed feed)
{
	Chunks chunks(seed);
	for (size_t at = 0; at < src.size();) {
		size_t n = chunks.next_size();
		if (n > src.size() - at)
			n = src.size() - at;
		if (!feed(src.data() + at, n))
			return false;
		at += n;
	}
	return true;
}

struct Choice {
	int flags = 0;
	vorn_cli::Framing framing;
	vorn_cli::Window window;
	uint64_t size = UINT64_MAX;
	bool reread = false, decode_input = false, pipe = false;
	size_t held_runs = 1;
	size_t start = 0;
	uint32_t seed = 0;
};

Choice choose(const uint8_t *h)
{
	Choice c;
	c.flags = (h[0] & 1 ? STRNVISX_OCTAL : 0) | (h[0] & 2 ? STRNVISX_TRIM : 0);
	const unsigned framing = h[0] >> 2 & 3;
	if (framing == 1)
		c.framing.width = (1u + (h[1] & 0x7fu)) * (h[1] & 0x80 ? 61u : 1u);
	c.framing.lines = framing == 2;
	c.framing.offsets = (h[0] & 0x10) != 0;
	if (h[0] & 0x20)
		c.size = h[2] * (h[4] & 8 ? 257u : 1u);
	c.reread = (h[0] & 0x40) != 0;
	c.decode_input = (h[0] & 0x80) != 0;
	c.held_runs = 1 + (h[4] & 7u);
	c.start = (h[4] >> 4) * 97u;
	c.seed = h[3];
	c.window.skip = (h[5] & 0x7fu) * (h[5] & 0x80 ? 97u : 1u);
	if (h[6] & 0x80)
		c.window.count = (h[6] & 0x7fu) * (h[7] & 2 ? 131u : 1u);
	c.framing.names = (h[7] & 1) != 0;
	c.pipe = (h[7] & 4) != 0;
	if (h[7] & 8)
		c.flags = (c.flags & ~STRNVISX_OCTAL) | vorn_cli::utf8_text;
	return c;
}

// The part of src that the window lets through; its offset is the skip,
// even past the end.
Bytes windowed(const Bytes &src, const vorn_cli::Window &w)
{
	const size_t first = w.skip < src.size() ? static_cast<size_t>(w.skip) : src.size();
	const size_t left = src.size() - first;
	const size_t n = w.count < left ? static_cast<size_t>(w.count) : left;
	return Bytes(src.begin() + static_cast<ptrdiff_t>(first), src.begin() + static_cast<ptrdiff_t>(first + n));
}

// The records of src as the options cut it, each as (offset, length).
std::vector<std::pair<size_t, size_t>> records(const Bytes &src, const vorn_cli::Framing &f)
{
	std::vector<std::pair<size_t, size_t>> r;
	if (f.lines) {
		for (size_t at = 0; at < src.size();) {
			size_t end = at;
			while (end < src.size() && src[end] != '\n')
				end++;
			r.push_back({at, end - at});
			at = end + 1;
		}
	} else if (f.width) {
		const auto width = static_cast<size_t>(f.width); // at most 128 * 61
		for (size_t at = 0; at < src.size(); at += width)
			r.push_back({at, std::min(width, src.size() - at)});
	} else {
		r.push_back({0, src.size()});
	}
	return r;
}

// What the tool must write for the window's bytes, which begin at offset
// first: each record's name and offset if asked, the model's text for the
// record in a destination of the size given, and a newline.
Bytes expected(const Bytes &src, uint64_t first, const std::string &label, const Choice &c, uint64_t &cut)
{
	Bytes out;
	cut = 0;
	for (const auto &rec : records(src, c.framing)) {
		if (c.framing.names) {
			out.insert(out.end(), label.begin(), label.end());
			out.push_back(':');
		}
		if (c.framing.offsets) {
			char at[32];
			snprintf(at, sizeof at, "%08llx: ", static_cast<unsigned long long>(first + rec.first));
			out.insert(out.end(), at, at + strlen(at));
		}
		const size_t dlen = c.size < 4 * rec.second + 1 ? static_cast<size_t>(c.size) : 4 * rec.second + 1;
		if (c.flags & vorn_cli::utf8_text) {
			const vorn_test::TextRendering t = vorn_test::text_model(src.data() + rec.first, rec.second, dlen,
										 (c.flags & STRNVISX_TRIM) != 0);
			out.insert(out.end(), t.text.begin(), t.text.end());
			out.push_back('\n');
			cut += t.cut;
			continue;
		}
		vorn_test::Rendering r = vorn_test::model(src.data() + rec.first, rec.second, dlen, c.flags);
		if (!r.written.empty())
			r.written.pop_back(); // the terminator
		out.insert(out.end(), r.written.begin(), r.written.end());
		out.push_back('\n');
		cut += r.result != 0;
	}
	return out;
}

struct Decoded {
	Bytes bytes;
	bool ok = true;      // no bad escape
	uint64_t inside = 0; // texts that end inside an escape
};

// Each line a text: "\\" a backslash, "\ooo" a byte, anything else itself;
// a bad escape ends it all, a text that ends inside an escape is noted.
Decoded decoded(const Bytes &text)
{
	Decoded d;
	for (size_t i = 0; i < text.size(); i++) {
		const unsigned char c = text[i];
		if (c == '\n')
			continue;
		if (c != '\\') {
			d.bytes.push_back(c);
			continue;
		}
		size_t k = i + 1;
		if (k < text.size() && text[k] == '\\') {
			d.bytes.push_back('\\');
			i = k;
			continue;
		}
		unsigned v = 0, digits = 0;
		for (; digits < 3 && k < text.size() && text[k] >= '0' && text[k] <= (digits ? '7' : '3'); digits++, k++)
			v = v * 8 + (text[k] - '0');
		if (digits == 3) {
			d.bytes.push_back(static_cast<unsigned char>(v));
			i = k - 1;
		} else if (k == text.size() || text[k] == '\n') {
			d.inside++;
			i = k - 1;
		} else {
			d.ok = false;
			return d;
		}
	}
	return d;
}

std::string shown(const Bytes &b)
{
	std::string s(b.begin(), b.end());
	return std::to_string(b.size()) + " bytes: " + vorn_cli::shown(s.substr(0, 200));
}

// The tool's decoder on text, in chunks; keep_newlines as -d -u.
Decoded tool_decode(const Bytes &text, uint32_t seed, const MemFile &out_file, bool keep_newlines = false)
{
	out_file.reset();
	Decoded d;
	{
		vorn_cli::Output out(out_file.fd());
		vorn_cli::Notes notes(out, true, false);
		vorn_cli::Decoder dec(out, notes, keep_newlines);
		dec.begin_source({vorn_cli::Source::file, "fuzz", {}}, -1, 0, 0);
		d.ok = in_chunks(text, seed, [&](const unsigned char *p, size_t n) { return dec.feed(p, n, false); });
		dec.end_source(false);
		if (!out.flush())
			differs("decoding", "the output cannot be written");
		d.inside = static_cast<uint64_t>(notes.status());
	}
	d.bytes = out_file.contents();
	return d;
}

} // namespace

void run(const uint8_t *data, size_t size)
{
	static const MemFile out_file("framing-out"), source_file("framing-source");
	uint8_t header[header_size] = {};
	for (size_t i = 0; i < header_size && i < size; i++)
		header[i] = data[i];
	const Choice c = choose(header);
	const Bytes src(data + (size < header_size ? size : header_size), data + size);

	// The source: a file that can be read again, from offset c.start as
	// standard input may be; a pipe, if it holds the source whole; or bytes
	// in memory, as -x gives them.
	vorn_cli::Source source{vorn_cli::Source::in_memory, "fuzz", src};
	int fd = -1;
	if (c.reread) {
		source_file.reset();
		source_file.write_all(Bytes(c.start, 'j'));
		source_file.write_all(src);
		fd = dup(source_file.fd());
		if (fd < 0 || lseek(fd, static_cast<off_t>(c.start), SEEK_SET) != static_cast<off_t>(c.start))
			differs("memfd", "cannot be read from its offset");
	} else if (c.pipe) {
		fd = vorn_test::filled_pipe(src.data(), src.size());
	}
	if (fd >= 0)
		source = {vorn_cli::Source::standard_input, "standard input", {}};
	out_file.reset();
	uint64_t noted = 0;
	{
		vorn_cli::Output out(out_file.fd());
		vorn_cli::Notes notes(out, true, false);
		vorn_cli::Records recs(out, notes, c.flags, c.size, c.framing, c.held_runs);
		vorn_cli::Input in(fd);
		if (!in.open(source, c.window))
			differs("input", "cannot be opened");
		recs.begin_source(source, in.reread_fd(), in.start(), c.window.skip);
		Chunks chunks(c.seed);
		unsigned char buf[Chunks::most];
		for (ssize_t n; (n = in.read(buf, chunks.next_size())) != 0;) {
			if (n < 0)
				differs("input", "a read failed");
			if (!recs.feed(buf, static_cast<size_t>(n), in.used_up()))
				differs("framing", "feed failed: " + recs.error());
		}
		recs.end_source(false);
		in.close();
		if (!out.flush())
			differs("framing", "the output cannot be written");
		noted = static_cast<uint64_t>(notes.status());
	}
	if (fd >= 0)
		close(fd);
	uint64_t cut = 0;
	const Bytes part = windowed(src, c.window);
	const Bytes want = expected(part, c.window.skip, source.label(), c, cut), got = out_file.contents();
	if (got != want)
		differs("the text", "got " + shown(got) + ", want " + shown(want));
	if (noted != (cut != 0))
		differs("the status", "cut " + std::to_string(cut) + " texts, noted " + std::to_string(noted));

	// -o and -o -w W keep every byte: their text decodes to the source; so
	// does the text of -u, one record, with the newlines kept.
	const bool text = (c.flags & vorn_cli::utf8_text) != 0;
	const bool exact = (c.flags & (STRNVISX_OCTAL | vorn_cli::utf8_text)) && !(c.flags & STRNVISX_TRIM) &&
			   !c.framing.lines && !(text && c.framing.width) && !c.framing.offsets && !c.framing.names &&
			   c.size == UINT64_MAX;
	if (exact) {
		const Decoded back = tool_decode(got, c.seed + 1, out_file, text);
		if (!back.ok || back.inside != 0 || back.bytes != part)
			differs("decoding the text", "got " + shown(back.bytes) + ", want " + shown(part));
	}
	// Any bytes at all, taken for text.
	if (c.decode_input) {
		const Decoded want_back = decoded(src), back = tool_decode(src, c.seed + 2, out_file);
		if (back.ok != want_back.ok || (back.ok && (back.inside != 0) != (want_back.inside != 0)))
			differs("decoding the input's status", "ok " + std::to_string(back.ok) + ", want " +
								   std::to_string(want_back.ok));
		if (back.bytes != want_back.bytes)
			differs("decoding the input", "got " + shown(back.bytes) + ", want " + shown(want_back.bytes));
	}
}

} // namespace vorn_framing_fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
	vorn_framing_fuzz::run(data, size);
	return 0;
}
