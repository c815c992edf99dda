// SPDX-License-Identifier: BSD-2-Clause
#include "text.h"

#include "vorn.h"

namespace vorn_cli {

namespace {

void append_rendered(std::string &out, const unsigned char *p, size_t n, int flags)
{
	char unit[4 * 4 + 1];
	vornns_strnvisx(unit, sizeof unit, reinterpret_cast<const char *>(p), n, flags);
	out += unit;
}

} // namespace

std::string utf8_name(const std::string &s)
{
	const auto *p = reinterpret_cast<const unsigned char *>(s.data());
	std::string out;
	for (size_t i = 0, n = s.size(); i < n;) {
		size_t len = passing_length(p + i, n - i);
		if (len == cut_off || p[i] == '\t' || p[i] == '\n')
			len = 0;
		if (len != 0)
			append_rendered(out, p + i, len, 0);
		else if (p[i] == 0x7f)
			out += "\\177"; // the routine's escape, which its octal option does not write for DEL
		else
			append_rendered(out, p + i, 1, STRNVISX_OCTAL);
		i += len != 0 ? len : 1;
	}
	return out;
}

} // namespace vorn_cli
