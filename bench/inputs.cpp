#include "inputs.h"

#include <random>

#include "strnvisx.h"

namespace vorn_bench {

namespace {

using Bytes = std::vector<unsigned char>;

// Printable English-like text: words, spaces and punctuation, no control bytes.
Bytes text(size_t n, std::mt19937 &rng)
{
	static const char *const words[] = {
		"the", "of", "and", "to", "in", "is", "that", "for", "it", "as", "was", "with",
		"be", "by", "on", "not", "he", "this", "are", "or", "his", "from", "at", "which",
		"but", "have", "an", "had", "they", "you", "were", "their", "one", "all", "we",
		"can", "her", "has", "there", "been", "if", "more", "when", "will", "would", "who",
		"so", "no", "device", "controller", "firmware", "revision", "serial", "model",
		"interface", "storage", "network", "adapter", "version", "Linux", "vendor", "ID:",
		"(rev", "02)", "0x1f3", "[PCI]", "port", "link", "up", "100%", "2026-12-22,"};
	std::uniform_int_distribution<size_t> word(0, sizeof words / sizeof *words - 1),
		sentence(4, 16);
	Bytes out;
	while (out.size() < n) {
		const size_t len = sentence(rng);
		for (size_t i = 0; i < len && out.size() < n; ++i) {
			for (const char *p = words[word(rng)]; *p != '\0'; ++p)
				out.push_back(static_cast<unsigned char>(*p));
			out.push_back(i + 1 == len ? '.' : ' ');
			if (i + 1 == len)
				out.push_back(' ');
		}
	}
	out.resize(n);
	return out;
}

// Text with 1 % backslashes and 1 % control bytes scattered through it.
Bytes sprinkled(size_t n, std::mt19937 &rng)
{
	Bytes out = text(n, rng);
	std::uniform_int_distribution<unsigned> pct(0, 199), control(0, 0x1f);
	for (unsigned char &c : out) {
		const unsigned roll = pct(rng);
		if (roll < 2)
			c = '\\';
		else if (roll < 4)
			c = static_cast<unsigned char>(control(rng));
	}
	return out;
}

Bytes uniform(size_t n, std::mt19937 &rng)
{
	std::uniform_int_distribution<unsigned> byte(0, 255);
	Bytes out(n);
	for (unsigned char &c : out)
		c = static_cast<unsigned char>(byte(rng));
	return out;
}

// Erased or blank space: runs of NUL, space and 0xff, in random order.
Bytes pad(size_t n, std::mt19937 &rng)
{
	static const unsigned char pads[] = {0x00, 0x20, 0xff};
	std::uniform_int_distribution<size_t> which(0, 2), run(1, 64);
	Bytes out;
	while (out.size() < n)
		out.insert(out.end(), run(rng), pads[which(rng)]);
	out.resize(n);
	return out;
}

// A 40-byte identification field as devices report it: the model name padded
// with spaces, then NULs.
Bytes id_field()
{
	const char field[40] = "  WDC WD40EFRX-68N32N0          \0\0\0\0\0\0\0";
	return Bytes(field, field + sizeof field);
}

Input make(std::string name, std::string label, Bytes bytes, int flags)
{
	const size_t dlen = 4 * bytes.size() + 1;
	return {std::move(name), std::move(label), std::move(bytes), flags, dlen};
}

} // namespace

std::vector<Input> inputs()
{
	constexpr size_t K = 1024, M = 1024 * 1024;
	constexpr int OCT = STRNVISX_OCTAL, TRIM = STRNVISX_TRIM;
	std::mt19937 rng(1);
	const Bytes text_4k = text(4 * K, rng), text_1m = text(M, rng);
	return {
		make("id_40_trim", "40-byte ID field, TRIM", id_field(), TRIM),
		make("text_4K", "4 KiB printable text", text_4k, 0),
		make("text_4K_octal", "4 KiB printable text, OCTAL", text_4k, OCT),
		make("text_1M", "1 MiB printable text", text_1m, 0),
		make("text_1M_octal", "1 MiB printable text, OCTAL", text_1m, OCT),
		make("sprinkled_1M_octal", "1 MiB text, 1% \\ and 1% control, OCTAL",
		     sprinkled(M, rng), OCT),
		make("random_1M_octal", "1 MiB random bytes, OCTAL", uniform(M, rng), OCT),
		make("pad_64K_trim", "64 KiB of pad bytes, TRIM", pad(64 * K, rng), TRIM),
	};
}

} // namespace vorn_bench
