// SPDX-License-Identifier: BSD-2-Clause
// What the tool knows of the encoding (cli/encoding.h), held against what
// the library it links does, on every byte and every pair of bytes.
#include <gtest/gtest.h>

#include <string.h>

#include <random>
#include <vector>

#include "constants.h"
#include "encoding.h"
#include "vorn.h"

using namespace vorn_test;

namespace {

constexpr unsigned char sentinel = 0xa5;

// The length of the text that vornns_strnvisx writes into dlen bytes: the
// terminator is the last byte it writes, and it is never the sentinel.
// -1 if it writes nothing.
long text_length(const unsigned char *src, size_t n, int flags, size_t dlen)
{
	static std::vector<unsigned char> dst;
	dst.assign(dlen + 1, sentinel);
	vornns_strnvisx(reinterpret_cast<char *>(dst.data()), dlen, reinterpret_cast<const char *>(src), n,
			flags);
	long last = -1;
	for (size_t i = 0; i < dst.size(); i++)
		if (dst[i] != sentinel)
			last = static_cast<long>(i);
	return last;
}

TEST(Encoding, UnitsAndPadOfEveryByte)
{
	for (int flags : all_flags) {
		for (unsigned v = 0; v < 256; v++) {
			const auto b = static_cast<unsigned char>(v);
			const size_t unit = vorn_cli::unit_length(b, flags);
			// Trimming takes a lone pad byte away.
			const long want = (flags & STRNVISX_TRIM) && vorn_cli::is_pad(b) ? 0 : static_cast<long>(unit);
			EXPECT_EQ(text_length(&b, 1, flags, 8), want) << "byte " << v << ", flags " << flags;
			EXPECT_EQ(vorn_cli::encoded_length(&b, 1, flags), unit) << "byte " << v;
			EXPECT_EQ(vorn_cli::escapes_octal(b), vorn_cli::unit_length(b, STRNVISX_OCTAL) == 4);
		}
	}
}

// Two bytes into every capacity up to what they need: where the text of a
// source that does not fit ends, exact fill included.
TEST(Encoding, CutLengthOfEveryPair)
{
	for (int flags : {0, STRNVISX_OCTAL}) {
		for (unsigned v = 0; v < 256 * 256; v++) {
			const unsigned char src[2] = {static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
			const size_t need = vorn_cli::encoded_length(src, 2, flags) + 1;
			for (size_t dlen = 1; dlen < need; dlen++)
				ASSERT_EQ(static_cast<long>(vorn_cli::cut_length(src, 2, flags, dlen)),
					  text_length(src, 2, flags, dlen))
					<< "bytes " << (v >> 8) << " " << (v & 255) << ", flags " << flags << ", dlen " << dlen;
			ASSERT_EQ(static_cast<long>(vorn_cli::encoded_length(src, 2, flags)),
				  text_length(src, 2, flags, need));
		}
	}
	EXPECT_EQ(vorn_cli::cut_length(nullptr, 0, 0, 0), 0u);
}

// The length count works in runs of its own; random sources cross them.
TEST(Encoding, EncodedLengthOfLongSources)
{
	std::mt19937 rng(5);
	for (size_t n : {size_t{239}, size_t{240}, size_t{241}, size_t{4096}, size_t{100003}}) {
		std::vector<unsigned char> src(n);
		for (unsigned char &b : src)
			b = static_cast<unsigned char>(rng() % 3 ? rng() : '\\');
		for (int flags : {0, STRNVISX_OCTAL})
			EXPECT_EQ(static_cast<long>(vorn_cli::encoded_length(src.data(), n, flags)),
				  text_length(src.data(), n, flags, 4 * n + 1))
				<< n << " bytes, flags " << flags;
	}
}

} // namespace
