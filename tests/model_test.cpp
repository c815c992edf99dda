// The routine against the reference model, over inputs too many to list.
#include <gtest/gtest.h>

#include <random>

#include "check.h"
#include "reference.h"
#include "strnvisx.h"

using namespace vorn_test;

namespace {

constexpr int all_flags[] = {0, STRNVISX_OCTAL, STRNVISX_TRIM, STRNVISX_OCTAL | STRNVISX_TRIM};

size_t encoded_length(const Bytes &src, int flags)
{
	size_t n = 0;
	for (const Bytes &u : encode_units(src.data(), src.size(), flags))
		n += u.size();
	return n;
}

// Every capacity from 0 to a little past what the whole text needs.
std::string every_capacity(const Bytes &src, int flags, size_t src_align = 0,
			   size_t dst_align = 0)
{
	const size_t most = encoded_length(src, flags) + 3;
	for (size_t dlen = 0; dlen <= most; ++dlen) {
		std::string why = against_model(src, dlen, flags, src_align, dst_align);
		if (!why.empty())
			return why;
	}
	return {};
}

class EveryFlagCombination : public ::testing::TestWithParam<int> {};

TEST_P(EveryFlagCombination, AllSingleBytes)
{
	for (unsigned b = 0; b < 256; ++b)
		ASSERT_EQ("", every_capacity({static_cast<unsigned char>(b)}, GetParam()));
}

// Every string up to six bytes over one byte of each kind: the three pad
// bytes, the backslash, a byte that octal escapes but that is not pad, and a
// plain byte.
TEST_P(EveryFlagCombination, AllShortStrings)
{
	const unsigned char alphabet[] = {0x00, 0x20, 0xff, 0x5c, 0x0a, 0x61};
	constexpr size_t kinds = sizeof alphabet;
	for (size_t len = 0; len <= 6; ++len) {
		size_t count = 1;
		for (size_t i = 0; i < len; ++i)
			count *= kinds;
		Bytes src(len);
		for (size_t k = 0; k < count; ++k) {
			for (size_t i = 0, v = k; i < len; ++i, v /= kinds)
				src[i] = alphabet[v % kinds];
			ASSERT_EQ("", every_capacity(src, GetParam()));
		}
	}
}

INSTANTIATE_TEST_SUITE_P(Flags, EveryFlagCombination, ::testing::ValuesIn(all_flags));

// Byte distributions that stress different paths: text with no escape at all,
// text with a few, pad-heavy fields, escape-heavy data and plain noise.
enum class Mix { text, sparse_escapes, padded, escapes, uniform };

Bytes random_bytes(std::mt19937 &rng, Mix mix, size_t n)
{
	const unsigned char pads[] = {0x00, 0x20, 0xff};
	const unsigned char specials[] = {0x5c, 0x00, 0x0a, 0x1f, 0x7f, 0x80, 0xfe, 0xff};
	std::uniform_int_distribution<unsigned> byte(0, 255), printable(0x20, 0x7e), pct(0, 99);
	Bytes b(n);
	for (unsigned char &c : b) {
		const unsigned roll = pct(rng);
		switch (mix) {
		case Mix::text:
			c = static_cast<unsigned char>(printable(rng));
			if (c == 0x5c)
				c = 'x';
			break;
		case Mix::sparse_escapes:
			c = roll < 3 ? specials[roll * 3 % 8] : static_cast<unsigned char>(printable(rng));
			break;
		case Mix::padded:
			c = roll < 60 ? pads[roll % 3] : static_cast<unsigned char>(byte(rng));
			break;
		case Mix::escapes:
			c = roll < 50 ? specials[roll % 8] : static_cast<unsigned char>(printable(rng));
			break;
		case Mix::uniform:
			c = static_cast<unsigned char>(byte(rng));
			break;
		}
	}
	// Padded fields have their pad at the ends, where trimming looks.
	if (mix == Mix::padded && n > 8) {
		std::uniform_int_distribution<size_t> edge(0, n / 3);
		for (size_t i = edge(rng); i-- > 0;)
			b[i] = pads[pct(rng) % 3];
		for (size_t i = edge(rng); i-- > 0;)
			b[n - 1 - i] = pads[pct(rng) % 3];
	}
	return b;
}

constexpr Mix all_mixes[] = {Mix::text, Mix::sparse_escapes, Mix::padded, Mix::escapes,
			     Mix::uniform};

// Random sources up to a few hundred bytes, random capacities (most of them
// cutting the text short somewhere), random alignments.
TEST(Random, LongerInputs)
{
	std::mt19937 rng(20261222);
	std::uniform_int_distribution<size_t> length(0, 300), align(0, 15), pick(0, 3);
	for (int round = 0; round < 4000; ++round) {
		const Mix mix = all_mixes[static_cast<size_t>(round) % 5];
		const Bytes src = random_bytes(rng, mix, length(rng));
		const int flags = all_flags[pick(rng)];
		const size_t full = encoded_length(src, flags) + 1;
		std::uniform_int_distribution<size_t> capacity(0, full + 8);
		const size_t dlen = pick(rng) == 0 ? full : capacity(rng);
		ASSERT_EQ("", against_model(src, dlen, flags, align(rng), align(rng)))
			<< "round " << round;
	}
}

// Every pairing of source and destination alignment, with every capacity.
TEST(Random, EveryAlignment)
{
	std::mt19937 rng(7);
	for (Mix mix : all_mixes) {
		const Bytes src = random_bytes(rng, mix, 40);
		for (int flags : all_flags)
			for (size_t sa = 0; sa < 16; ++sa)
				for (size_t da = 0; da < 16; ++da)
					ASSERT_EQ("", every_capacity(src, flags, sa, da));
	}
}

} // namespace
