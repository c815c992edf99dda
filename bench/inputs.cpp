#include "inputs.h"

#include <random>

#include "strnvisx.h"

namespace vorn_bench {

namespace {

// Up to 64 samples of an input, within 256 KiB in all so that short inputs
// stay in the caches as one would: inputs of 1 MiB exceed them anyway, and no
// predictor learns a megabyte of branches.
constexpr size_t most_samples = 64;

size_t sample_count(size_t size)
{
	const size_t fit = (256 * 1024) / size;
	return fit < 1 ? 1 : fit < most_samples ? fit : most_samples;
}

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

// Pad as blank and erased storage holds it: runs of NUL, space or 0xff of
// 64 bytes to 4 KiB, in random order.
Bytes pad(size_t n, std::mt19937 &rng)
{
	static const unsigned char pads[] = {0x00, 0x20, 0xff};
	std::uniform_int_distribution<size_t> which(0, 2), run(64, 4096);
	Bytes out;
	while (out.size() < n)
		out.insert(out.end(), run(rng), pads[which(rng)]);
	out.resize(n);
	return out;
}

// 40-byte identification fields as devices report them: a model name, maybe
// after a few spaces, padded with spaces and then NULs.
std::vector<Bytes> id_fields()
{
	static const char *const models[] = {
		"WDC WD40EFRX-68N32N0", "ST4000DM004-2CV104", "Samsung SSD 870 EVO 1TB",
		"KINGSTON SA400S37240G", "CT1000MX500SSD1", "TOSHIBA MG08ACA16TE",
		"HGST HUS726T4TALA6L4", "INTEL SSDSC2KB960G8"};
	std::vector<Bytes> fields;
	for (size_t i = 0; i < sample_count(40); ++i) {
		const char *model = models[i % 8];
		Bytes field(i / 8 % 3, ' ');
		field.insert(field.end(), model, model + std::char_traits<char>::length(model));
		field.resize(40 - i * 5 % 13, ' ');
		field.resize(40, 0);
		fields.push_back(field);
	}
	return fields;
}

template <typename Make> std::vector<Bytes> samples(size_t size, Make make)
{
	std::vector<Bytes> all;
	for (size_t i = 0; i < sample_count(size); ++i)
		all.push_back(make(size));
	return all;
}

Input make(std::string name, std::string label, std::vector<Bytes> samples, int flags)
{
	const size_t dlen = 4 * samples.front().size() + 1;
	return {std::move(name), std::move(label), std::move(samples), flags, dlen};
}

} // namespace

std::vector<Input> inputs()
{
	constexpr size_t K = 1024, M = 1024 * 1024;
	constexpr int OCT = STRNVISX_OCTAL, TRIM = STRNVISX_TRIM;
	std::mt19937 rng(1);
	const auto text_of = [&](size_t n) { return text(n, rng); };
	const auto text_4k = samples(4 * K, text_of), text_1m = samples(M, text_of);
	return {
		make("id_40_trim", "40-byte ID field, TRIM", id_fields(), TRIM),
		make("text_4K", "4 KiB printable text", text_4k, 0),
		make("text_4K_octal", "4 KiB printable text, OCTAL", text_4k, OCT),
		make("text_1M", "1 MiB printable text", text_1m, 0),
		make("text_1M_octal", "1 MiB printable text, OCTAL", text_1m, OCT),
		make("sprinkled_1M_octal", "1 MiB text, 1% \\ and 1% control, OCTAL",
		     samples(M, [&](size_t n) { return sprinkled(n, rng); }), OCT),
		make("random_1M_octal", "1 MiB random bytes, OCTAL",
		     samples(M, [&](size_t n) { return uniform(n, rng); }), OCT),
		make("pad_64K_trim", "64 KiB of pad bytes, TRIM",
		     samples(64 * K, [&](size_t n) { return pad(n, rng); }), TRIM),
	};
}

} // namespace vorn_bench
