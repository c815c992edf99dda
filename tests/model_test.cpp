// SPDX-License-Identifier: BSD-2-Clause
// The routine against the reference model, over inputs too many to list.
#include <gtest/gtest.h>

#include <random>

#include "check.h"
#include "constants.h"
#include "reference.h"
#include "strnvisx.h"

using namespace vorn_test;

namespace {

size_t encoded_length(const Bytes &src, int flags)
{
	size_t n = 0;
	for (const Unit &u : encode_units(src.data(), src.size(), flags))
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

constexpr size_t W = word_size;

// A plain run long enough for whole words, with one special byte at p and
// another at q, so that the word path meets them at every place in a word.
Bytes plain_with_specials(size_t len, size_t p, size_t q, unsigned char special)
{
	Bytes b(len);
	for (size_t i = 0; i < len; ++i)
		b[i] = static_cast<unsigned char>('a' + i % 26);
	b[p] = special;
	b[q] = special;
	return b;
}

// Where the routine moves between copying whole words and writing units,
// against the model: a special byte at each position within a word, near the
// start and near the end, with every alignment of source and destination,
// and capacities that end inside a word, at its edge and around the special
// byte's unit.
TEST(WordPath, SpecialBytesAtEveryPositionInAWord)
{
	const unsigned char specials[] = {0x5c, 0x0a, 0x00, 0x1f, 0x7f, 0x80, 0xff};
	constexpr size_t len = 200;
	for (int flags : all_flags)
		for (unsigned char special : specials)
			for (size_t p = 0; p < 2 * W; ++p)
				for (size_t align = 0; align < 16; ++align) {
					const size_t first = 3 * W + p;
					const Bytes src = plain_with_specials(len, first, len - 1 - p, special);
					const size_t full = encoded_length(src, flags) + 1;
					const size_t at = encoded_length(Bytes(src.data(), src.data() + first), flags);
					const size_t capacities[] = {full, full - 1, full - 2, full - 4, at, at + 1,
								     at + 2, at + 3, at + 4, at + 5, 4 * W, 4 * W + 1,
								     8 * W - 1, 8 * W, 8 * W + 1, 16 * W + p};
					for (size_t dlen : capacities)
						ASSERT_EQ("", against_model(src, dlen, flags, align, (align * 7 + p) % 16));
				}
}

// A long plain run, so that words go a block at a time, then escapes that
// begin anywhere in a block and may outgrow it, at every capacity from the
// end of the plain run to past the whole text: a block that fails its test
// must leave nothing of itself past the end of the text.
TEST(WordPath, BlockThatFailsAtEveryCapacity)
{
	const unsigned char escapes[] = {0x5c, 0x00};
	constexpr size_t block = 8 * W, plain = 3 * block;
	for (unsigned char escape : escapes)
		for (size_t at = 0; at < block; at += W - 1)
			for (size_t run : {size_t{1}, block}) {
				Bytes src(plain + at, 'a');
				src.insert(src.end(), run, escape);
				src.insert(src.end(), block, 'b');
				for (int flags : all_flags) {
					const size_t full = encoded_length(src, flags) + 1;
					for (size_t dlen = plain; dlen <= full + 1; ++dlen)
						ASSERT_EQ("", against_model(src, dlen, flags, at % 16, dlen % 16));
				}
			}
}

// Pad at both ends in runs of one kind and of mixed kinds, up to several
// words long, where trimming skips whole words and groups of words.
TEST(WordPath, PadRunsAtBothEnds)
{
	const unsigned char kinds[][3] = {{0x00, 0x00, 0x00}, {0x20, 0x20, 0x20}, {0xff, 0xff, 0xff},
					  {0x00, 0x20, 0x20}, {0xff, 0x00, 0x20}};
	const Bytes middles[] = {from_hex("41"), from_hex("df 20 01"), from_hex("41 42 43 44 45 46 47 48 49")};
	for (const auto &kind : kinds)
		for (const Bytes &middle : middles)
			for (size_t lead = 0; lead <= 6 * W + 1; ++lead)
				for (size_t trail : {size_t{0}, size_t{1}, W - 1, W, 4 * W + 1, lead}) {
					Bytes src;
					for (size_t i = 0; i < lead; ++i)
						src.push_back(kind[i % 3]);
					src.insert(src.end(), middle.begin(), middle.end());
					for (size_t i = 0; i < trail; ++i)
						src.push_back(kind[(i + 1) % 3]);
					for (int flags : all_flags)
						ASSERT_EQ("", every_capacity(src, flags, lead % 16, trail % 16));
				}
}

// Long pad at either end, in one run of a kind or two runs of different
// kinds, past the lengths where trimming skips whole blocks of words: a block
// of one kind, one that ends where the kind changes, one that ends in the text.
TEST(WordPath, LongPadRuns)
{
	const unsigned char kinds[][2] = {{0x00, 0x00}, {0x20, 0xff}, {0xff, 0x00}, {0x00, 0x20}};
	const size_t runs[] = {0, 8 * W - 1, 8 * W, 9 * W + 3, 33 * W};
	const Bytes middle = from_hex("41 5c 42");
	for (const auto &kind : kinds)
		for (size_t a : runs)
			for (size_t b : runs) {
				Bytes pad(a, kind[0]);
				pad.insert(pad.end(), b, kind[1]);
				Bytes lead = pad;
				lead.insert(lead.end(), middle.begin(), middle.end());
				Bytes trail = middle;
				trail.insert(trail.end(), pad.rbegin(), pad.rend());
				for (int flags : all_flags) {
					ASSERT_EQ("", every_capacity(lead, flags, a % 16));
					ASSERT_EQ("", every_capacity(trail, flags, b % 16));
				}
			}
}

// Nothing but pad, long enough for the word path, at every alignment of the
// source: whole blocks of it may take the source to its end.
TEST(WordPath, NothingButLongPad)
{
	const unsigned char kinds[][3] = {{0x00, 0x00, 0x00}, {0x20, 0x20, 0x20}, {0xff, 0xff, 0xff}, {0x00, 0x20, 0xff}};
	for (const auto &kind : kinds)
		for (size_t n = 120; n <= 140 + 16 * W; ++n)
			for (size_t at = 0; at < 2 * W; ++at) {
				Bytes src(n);
				for (size_t i = 0; i < n; ++i)
					src[i] = kind[i % 3];
				for (int flags : {STRNVISX_TRIM, STRNVISX_TRIM | STRNVISX_OCTAL})
					ASSERT_EQ("", every_capacity(src, flags, at, at)) << "length " << n;
			}
}

// Runs of escapes and of plain bytes, long and short, so that dense and
// sparse words alternate, at every capacity near the end of the text.
TEST(WordPath, AlternatingDenseAndPlainRuns)
{
	std::mt19937 rng(3);
	std::uniform_int_distribution<size_t> run(1, 3 * W), align(0, 15);
	std::uniform_int_distribution<unsigned> byte(0, 255), printable(0x20, 0x7e);
	for (int round = 0; round < 300; ++round) {
		Bytes src;
		while (src.size() < 300) {
			const size_t dense = run(rng), plain = run(rng);
			for (size_t i = 0; i < dense; ++i)
				src.push_back(static_cast<unsigned char>(byte(rng)));
			for (size_t i = 0; i < plain; ++i)
				src.push_back(static_cast<unsigned char>(printable(rng)));
		}
		for (int flags : all_flags) {
			const size_t full = encoded_length(src, flags) + 1;
			for (size_t dlen = full > 40 ? full - 40 : 0; dlen <= full + 1; ++dlen)
				ASSERT_EQ("", against_model(src, dlen, flags, align(rng), align(rng)))
					<< "round " << round;
		}
	}
}

} // namespace
