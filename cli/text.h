/* SPDX-License-Identifier: BSD-2-Clause */
// The tool's rendering for people reading text, on a terminal by default:
// UTF-8 text stays readable and nothing that steers a terminal reaches it.
// A byte passes if it is a tab, a newline, printable ASCII, or part of a
// well-formed UTF-8 sequence of a printable character; every other byte is
// written as \ooo, the routine's escape: C0 controls, DEL, C1 controls
// (U+0080 to U+009F), the bidirectional controls (U+202A to U+202E and
// U+2066 to U+2069), and every byte of a malformed, overlong or surrogate
// sequence.  A backslash is doubled.  The runs that pass go through the
// routine without its octal option, the others with it, so the text decodes
// as any other of the routine's.
#ifndef VORN_CLI_TEXT_H
#define VORN_CLI_TEXT_H

#include <stddef.h>
#include <stdint.h>

#include <string>

namespace vorn_cli {

// A bit of the tool's own beside the routine's option bits, never passed to
// the routine: the rendering above, in place of the octal option's.
constexpr int utf8_text = 0x10000;

// A lead byte of UTF-8: the length of its sequence and the range of the
// second byte, which excludes what is overlong (E0 80-9F, F0 80-8F), a C1
// control (C2 80-9F), a surrogate (ED A0-BF) and past U+10FFFF (F4 90-BF).
// 80 to C1 and F5 to FF lead nothing: length 0.
struct Lead {
	size_t length;
	unsigned lo, hi;
};
inline Lead lead(unsigned char b)
{
	if (b >= 0xc2 && b <= 0xdf)
		return {2, b == 0xc2 ? 0xa0u : 0x80u, 0xbfu};
	if (b >= 0xe0 && b <= 0xef)
		return {3, b == 0xe0 ? 0xa0u : 0x80u, b == 0xed ? 0x9fu : 0xbfu};
	if (b >= 0xf0 && b <= 0xf4)
		return {4, b == 0xf0 ? 0x90u : 0x80u, b == 0xf4 ? 0x8fu : 0xbfu};
	return {0, 0, 0};
}

// p[0..3) is U+202A-U+202E (E2 80 AA-AE) or U+2066-U+2069 (E2 81 A6-A9).
inline bool bidi_control(const unsigned char *p)
{
	return p[0] == 0xe2 && ((p[1] == 0x80 && p[2] >= 0xaa && p[2] <= 0xae) ||
				(p[1] == 0x81 && p[2] >= 0xa6 && p[2] <= 0xa9));
}

// What begins at p[0..n), n > 0: the length of the sequence that passes,
// 0 if p[0] is written as an escape, or cut_off if p[0..n) is the start of
// a sequence that passes, cut off by n.
constexpr size_t cut_off = SIZE_MAX;
inline size_t passing_length(const unsigned char *p, size_t n)
{
	const unsigned char b = p[0];
	if (b < 0x80)
		return (b >= 0x20 && b != 0x7f) || b == '\t' || b == '\n' ? 1 : 0;
	const Lead l = lead(b);
	if (l.length == 0)
		return 0;
	for (size_t i = 1; i < l.length; i++) {
		if (i == n)
			return cut_off;
		const unsigned lo = i == 1 ? l.lo : 0x80;
		const unsigned hi = i == 1 ? l.hi : 0xbf;
		if (p[i] < lo || p[i] > hi)
			return 0;
	}
	return bidi_control(p) ? 0 : l.length;
}

// A byte that passes under the octal option and under the rendering alike:
// so either kind of run takes it.
inline bool plain_ascii(unsigned char b) { return b >= 0x20 && b < 0x7f; }

// A byte that may end a run to escape, next the byte after it: one that
// passes but would not under the octal option (tab, newline, the lead of a
// UTF-8 sequence that a continuation byte follows), or DEL, which the
// octal option lets pass.  Every other byte the octal option writes as the
// rendering does.  Written without branches: in binary data which bytes
// these are cannot be predicted.
inline bool may_end_escapes(unsigned char b, unsigned char next)
{
	const auto leads = static_cast<unsigned>(static_cast<unsigned char>(b - 0xc2) <= 0xf4 - 0xc2);
	const auto continued = static_cast<unsigned>((next & 0xc0) == 0x80);
	return (static_cast<unsigned>(b == '\t') | static_cast<unsigned>(b == '\n') | static_cast<unsigned>(b == 0x7f) |
		(leads & continued)) != 0;
}

// s in the rendering, with tab and newline escaped too: a name on its line.
std::string utf8_name(const std::string &s);

} // namespace vorn_cli

#endif
