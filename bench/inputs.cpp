// SPDX-License-Identifier: BSD-2-Clause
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

// Pad whose three kinds mix byte by byte, as erased storage under a partial
// write or a field padded with mixed bytes holds it.
Bytes mixed_pad(size_t n, std::mt19937 &rng)
{
	static const unsigned char pads[] = {0x00, 0x20, 0xff};
	std::uniform_int_distribution<size_t> which(0, 2);
	Bytes out(n);
	for (unsigned char &c : out)
		c = pads[which(rng)];
	return out;
}

// A word of text, then n - 7 bytes of pad: what trim meets from the end.
template <typename Pad> Bytes after_word(size_t n, std::mt19937 &rng, Pad pad_of)
{
	static const unsigned char word[] = {'v', 'e', 'n', 'd', 'o', 'r', ':'};
	Bytes out(word, word + sizeof word);
	const Bytes rest = pad_of(n - sizeof word, rng);
	out.insert(out.end(), rest.begin(), rest.end());
	return out;
}

// Lines of a log or a source file: printable text with a newline every 20 to
// 100 bytes, which octal escapes.
Bytes log_text(size_t n, std::mt19937 &rng)
{
	std::uniform_int_distribution<size_t> line(19, 99);
	Bytes out;
	while (out.size() < n) {
		const Bytes one = text(line(rng), rng);
		out.insert(out.end(), one.begin(), one.end());
		out.push_back('\n');
	}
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

// 64 identification fields of 8 to 40 bytes, as a driver meets them over the
// devices of a machine: names of every length, some after a space or two,
// padded with spaces or NULs or 0xff, and one in eight with a byte to escape
// (a backslash, a control byte or a Latin-1 letter).
std::vector<Bytes> varied_id_fields(std::mt19937 &rng)
{
	static const char *const names[] = {
		"WDC WD40EFRX-68N32N0", "ST4000DM004", "Samsung SSD 870 EVO 1TB", "QEMU HARDDISK",
		"KINGSTON SA400S37240G", "CT1000MX500SSD1", "TOSHIBA MG08ACA16TE", "VBOX CD-ROM",
		"HGST HUS726T4TALA6L4", "INTEL SSDSC2KB960G8", "SanDisk", "Generic- SD/MMC"};
	static const unsigned char escapes[] = {'\\', 0x01, 0x0a, 0xe9, 0x7f};
	static const unsigned char pads[] = {' ', 0x00, 0xff};
	std::uniform_int_distribution<size_t> name(0, sizeof names / sizeof *names - 1),
		length(8, 40), lead(0, 3), pick(0, 7);
	std::vector<Bytes> fields;
	for (size_t i = 0; i < most_samples; ++i) {
		const size_t len = length(rng);
		Bytes field(lead(rng) == 0 ? 1 : 0, ' ');
		const char *p = names[name(rng)];
		field.insert(field.end(), p, p + std::char_traits<char>::length(p));
		if (pick(rng) == 0)
			field[field.size() / 2] = escapes[pick(rng) % sizeof escapes];
		field.resize(len < field.size() ? len : field.size());
		field.resize(len, pads[pick(rng) % 3]);
		fields.push_back(field);
	}
	return fields;
}

// Text in UTF-8 with letters of several scripts, as logs of names and
// descriptions hold it: about a third of its bytes are from 0x80 up.
Bytes utf8_text(size_t n, std::mt19937 &rng)
{
	static const char *const words[] = {
		"Gerät", "Schnittstelle", "contrôleur", "périphérique", "устройство", "диск",
		"ディスク", "装置", "mémoire", "Größe", "κάρτα", "δίσκος", "the", "disk", "ok", "#3"};
	std::uniform_int_distribution<size_t> word(0, sizeof words / sizeof *words - 1);
	Bytes out;
	while (out.size() < n) {
		for (const char *p = words[word(rng)]; *p != '\0'; ++p)
			out.push_back(static_cast<unsigned char>(*p));
		out.push_back(' ');
	}
	out.resize(n);
	return out;
}

template <typename Make> std::vector<Bytes> samples(size_t size, Make make)
{
	std::vector<Bytes> all;
	for (size_t i = 0; i < sample_count(size); ++i)
		all.push_back(make(size));
	return all;
}

Input make(std::string name, std::string label, std::vector<Bytes> samples, int flags,
	   size_t placement = 0)
{
	size_t longest = 0;
	for (const Bytes &b : samples)
		longest = b.size() > longest ? b.size() : longest;
	return {std::move(name), std::move(label), std::move(samples), flags, 4 * longest + 1,
		placement};
}

// The two distances of destination from source, modulo 4 KiB, at which
// short inputs are measured: just past the source, and half a page away.
constexpr size_t near = 64, far = 2048;

} // namespace

std::vector<Input> inputs()
{
	constexpr size_t K = 1024, M = 1024 * 1024;
	constexpr int OCT = STRNVISX_OCTAL, TRIM = STRNVISX_TRIM;
	std::mt19937 rng(1);
	const auto text_of = [&](size_t n) { return text(n, rng); };
	const auto text_4k = samples(4 * K, text_of), text_1m = samples(M, text_of);
	const auto varied = varied_id_fields(rng);
	return {
		make("id_40_trim", "40-byte ID field, TRIM", id_fields(), TRIM, near),
		make("id_40_trim_far", "40-byte ID field, TRIM, dst far", id_fields(), TRIM, far),
		make("id_varied_trim", "64 ID fields of 8-40 bytes, TRIM", varied, TRIM, near),
		make("id_varied_trim_far", "64 ID fields of 8-40 bytes, TRIM, dst far", varied, TRIM,
		     far),
		make("id_varied_octal_trim", "64 ID fields of 8-40 bytes, OCTAL|TRIM", varied,
		     OCT | TRIM, near),
		make("id_varied_octal_trim_far", "64 ID fields of 8-40 bytes, OCTAL|TRIM, dst far",
		     varied, OCT | TRIM, far),
		make("text_4K", "4 KiB printable text", text_4k, 0),
		make("text_4K_octal", "4 KiB printable text, OCTAL", text_4k, OCT),
		make("utf8_4K", "4 KiB UTF-8 text",
		     samples(4 * K, [&](size_t n) { return utf8_text(n, rng); }), 0),
		make("text_1M", "1 MiB printable text", text_1m, 0),
		make("text_1M_octal", "1 MiB printable text, OCTAL", text_1m, OCT),
		make("sprinkled_1M_octal", "1 MiB text, 1% \\ and 1% control, OCTAL",
		     samples(M, [&](size_t n) { return sprinkled(n, rng); }), OCT),
		make("random_1M_octal", "1 MiB random bytes, OCTAL",
		     samples(M, [&](size_t n) { return uniform(n, rng); }), OCT),
		make("pad_64K_trim", "64 KiB of pad bytes, TRIM",
		     samples(64 * K, [&](size_t n) { return pad(n, rng); }), TRIM),
		make("pad_tail_64K_trim", "a word and 64 KiB of pad bytes, TRIM",
		     samples(64 * K, [&](size_t n) { return after_word(n, rng, pad); }), TRIM),
		make("pad_mixed_64K_trim", "64 KiB of mixed pad bytes, TRIM",
		     samples(64 * K, [&](size_t n) { return mixed_pad(n, rng); }), TRIM),
		make("pad_mixed_tail_64K_trim", "a word and 64 KiB of mixed pad bytes, TRIM",
		     samples(64 * K, [&](size_t n) { return after_word(n, rng, mixed_pad); }), TRIM),
		make("log_1M_octal", "1 MiB of log lines of 20-100 bytes, OCTAL",
		     samples(M, [&](size_t n) { return log_text(n, rng); }), OCT),
	};
}

std::vector<Input> short_calls()
{
	constexpr int OCT = STRNVISX_OCTAL, TRIM = STRNVISX_TRIM;
	const auto field = [](const char *text, size_t spaces, size_t length, unsigned char pad) {
		Bytes b(spaces, ' ');
		b.insert(b.end(), text, text + std::char_traits<char>::length(text));
		b.resize(length, pad);
		return std::vector<Bytes>{b};
	};
	const auto line = [](const char *text) {
		return std::vector<Bytes>{Bytes(text, text + std::char_traits<char>::length(text))};
	};
	return {
		make("id_40", "40-byte ID field, TRIM", field("WDC WD40EFRX-68N32N0", 0, 40, ' '),
		     TRIM),
		make("id_40_nul", "40-byte ID field, 2 spaces, NUL pad, TRIM",
		     field("ST4000DM004-2CV104", 2, 40, 0), TRIM),
		make("id_24_ff", "24-byte field, a space, 0xFF pad, OCTAL|TRIM",
		     field("QEMU HARDDISK", 1, 24, 0xff), OCT | TRIM),
		make("serial_20", "20-byte serial, NUL pad, TRIM", field("S3Z9NB0K123456", 0, 20, 0),
		     TRIM),
		make("name_11", "11-byte name, no flags", line("VBOX CD-ROM"), 0),
		make("name_backslash", "15-byte name with a backslash", line("Generic\\ SD/MMC"), 0),
		make("log_38", "38-byte log line ending in a newline, OCTAL",
		     line("usb 1-1: new high-speed USB device 12\n"), OCT),
	};
}

} // namespace vorn_bench
