// SPDX-License-Identifier: BSD-2-Clause
// A C++ program built against the installed vorn package with find_package:
// it renders a device's fixed-width name field for a log line.
#include <cstdio>
#include <string>

#include <vorn.h>

namespace {

// The field as it can be logged: escaped, trimmed, and cut to fit a table
// column of `width` characters, with "..." when it did not.
std::string loggable(const std::string &field, size_t width)
{
	std::string text(width + 1, '\0');
	int r = vornns_strnvisx(&text[0], text.size(), field.data(), field.size(),
				STRNVISX_OCTAL | STRNVISX_TRIM);
	text.resize(text.find('\0')); // with STRNVISX_OCTAL the text holds no NUL
	return r == 0 ? text : text + "...";
}

} // namespace

int main()
{
	const std::string field("  Disk\\Pro 9\x01\x7f\xff\xff", 16);
	const std::string whole = loggable(field, 40), cut = loggable(field, 8);
	if (whole != "Disk\\\\Pro 9\\001\x7f" || cut != "Disk\\\\Pr...") {
		std::printf("C++ consumer: got \"%s\" and \"%s\"\n", whole.c_str(), cut.c_str());
		return 1;
	}
	std::printf("C++ consumer: %s | %s\n", whole.c_str(), cut.c_str());
	return 0;
}
