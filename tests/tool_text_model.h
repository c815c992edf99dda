/* SPDX-License-Identifier: BSD-2-Clause */
// A model of the tool's rendering as text (-u), written from its rule
// rather than from the tool's runs: the source becomes a list of units, each
// byte one of its own, then the list is cut to the destination as the
// routine cuts its units.  Shared by the tool's tests and its framing fuzzer.
#ifndef VORN_TESTS_TOOL_TEXT_MODEL_H
#define VORN_TESTS_TOOL_TEXT_MODEL_H

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

namespace vorn_test {

// The length of the well-formed UTF-8 sequence of a printable character
// that begins p[0..n), or 0: the code point is decoded, then held to its
// shortest form, to no surrogate, to at most U+10FFFF, and to no C1 or
// bidirectional control.
inline size_t printable_utf8(const unsigned char *p, size_t n)
{
	size_t len = 0;
	uint32_t cp = 0;
	if ((p[0] & 0xe0) == 0xc0) {
		len = 2;
		cp = p[0] & 0x1fu;
	} else if ((p[0] & 0xf0) == 0xe0) {
		len = 3;
		cp = p[0] & 0x0fu;
	} else if ((p[0] & 0xf8) == 0xf0) {
		len = 4;
		cp = p[0] & 0x07u;
	} else {
		return 0;
	}
	if (len > n)
		return 0;
	for (size_t k = 1; k < len; k++) {
		if ((p[k] & 0xc0) != 0x80)
			return 0;
		cp = cp << 6 | (p[k] & 0x3fu);
	}
	const uint32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
	if (cp < shortest[len] || (cp >= 0xd800 && cp <= 0xdfff) || cp > 0x10ffff)
		return 0;
	if ((cp >= 0x80 && cp <= 0x9f) || (cp >= 0x202a && cp <= 0x202e) || (cp >= 0x2066 && cp <= 0x2069))
		return 0;
	return len;
}

// The units of src[0..n): a backslash doubled, tab, newline, printable
// ASCII and the bytes of printable UTF-8 as they are, every other byte as
// \ooo; trim drops NUL, space and 0xff from both ends first.
inline std::vector<std::string> text_units(const unsigned char *src, size_t n, bool trim)
{
	auto pad = [](unsigned char b) { return b == 0 || b == ' ' || b == 0xff; };
	size_t first = 0;
	if (trim) {
		while (first < n && pad(src[first]))
			first++;
		while (n > first && pad(src[n - 1]))
			n--;
	}
	std::vector<std::string> units;
	for (size_t i = first; i < n;) {
		const unsigned char b = src[i];
		size_t passing = 0;
		if (b == '\t' || b == '\n' || (b >= 0x20 && b < 0x7f))
			passing = 1;
		else if (b >= 0x80)
			passing = printable_utf8(src + i, n - i);
		if (passing == 0) {
			const char escape[] = {'\\', static_cast<char>('0' + (b >> 6)), static_cast<char>('0' + (b >> 3 & 7)),
					       static_cast<char>('0' + (b & 7)), 0};
			units.push_back(escape);
			i++;
			continue;
		}
		for (size_t k = 0; k < passing; k++, i++)
			units.push_back(src[i] == '\\' ? "\\\\" : std::string(1, static_cast<char>(src[i])));
	}
	return units;
}

struct TextRendering {
	std::string text; // before the terminator
	bool cut;
};

// The text in a destination of dlen bytes: whole units while they fit, and
// when they fill it exactly the terminator takes the last byte.
inline TextRendering text_model(const unsigned char *src, size_t n, size_t dlen, bool trim)
{
	TextRendering r{{}, false};
	if (dlen == 0)
		return {{}, true};
	for (const std::string &u : text_units(src, n, trim)) {
		if (u.size() > dlen - r.text.size()) {
			r.cut = true;
			break;
		}
		r.text += u;
	}
	if (r.text.size() == dlen) {
		r.text.pop_back();
		r.cut = true;
	}
	return r;
}
inline TextRendering text_model(const std::string &src, size_t dlen = SIZE_MAX, bool trim = false)
{
	return text_model(reinterpret_cast<const unsigned char *>(src.data()), src.size(), dlen, trim);
}

} // namespace vorn_test

#endif
