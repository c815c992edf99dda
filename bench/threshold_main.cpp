// SPDX-License-Identifier: BSD-2-Clause
// Where the word path starts to pay: the routine built twice more as a kernel
// builds it, once with its byte loop alone for every length and once with the
// word path from the first word, timed side by side on texts of 8 to 512
// bytes.  Hot: the same call again and again, the fastest of many batches.
// Cold: the median of many single calls, with the code flushed from every
// cache before each, and with it evicted from L1 and L2 by 2 MiB of other
// code.  The texts are printable words, as device strings and log lines are;
// with TRIM their last quarter is spaces, as a padded field's is.  Each ratio
// is the byte loop's time over the word path's: above 1x the word path pays.
// x86-64 only (clflush, rdtsc).
//   strnvisx_threshold [CALLS]   default 1001 cold calls per figure
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "strnvisx.h"

#if defined(__x86_64__)
#include "cold_code.h"

extern "C" int threshold_bytes_strnvisx(char *, size_t, const char *, size_t, int);
extern "C" int threshold_words_strnvisx(char *, size_t, const char *, size_t, int);

namespace {

using vorn_bench::Cold;

using Escape = int (*)(char *, size_t, const char *, size_t, int);

std::vector<unsigned char> text(size_t n, bool padded, std::mt19937 &rng)
{
	static const char letters[] = "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJ0123456789-.";
	std::uniform_int_distribution<size_t> pick(0, sizeof letters - 2);
	std::vector<unsigned char> t(n);
	for (auto &c : t)
		c = static_cast<unsigned char>(letters[pick(rng)]);
	if (padded)
		for (size_t i = n - n / 4; i < n; ++i)
			t[i] = ' ';
	if (n != 0)
		t[0] = 'X'; // the text starts with a byte that is not pad
	return t;
}

double hot(Escape f, const std::vector<unsigned char> &src, std::vector<char> &dst, int flags)
{
	double best = 1e30;
	for (int batch = 0; batch < 200; ++batch) {
		const unsigned long long start = __rdtsc();
		for (int i = 0; i < 64; ++i) {
			f(dst.data(), dst.size(), reinterpret_cast<const char *>(src.data()), src.size(), flags);
			__asm__ volatile("" ::: "memory");
		}
		best = std::min(best, static_cast<double>(__rdtsc() - start) / 64);
	}
	return best;
}

double cold(Escape f, const std::vector<unsigned char> &src, std::vector<char> &dst, int flags, int calls,
	    Cold how)
{
	std::vector<unsigned long long> took;
	for (int i = 0; i < calls; ++i) {
		vorn_bench::make_cold(how);
		_mm_mfence();
		unsigned aux;
		_mm_lfence();
		const unsigned long long start = __rdtscp(&aux);
		f(dst.data(), dst.size(), reinterpret_cast<const char *>(src.data()), src.size(), flags);
		const unsigned long long end = __rdtscp(&aux);
		_mm_lfence();
		took.push_back(end - start);
	}
	std::sort(took.begin(), took.end());
	return static_cast<double>(took[took.size() / 2]);
}

} // namespace

int main(int argc, char **argv)
{
	const int calls = argc > 1 ? std::max(11, std::atoi(argv[1])) : 1001;
	const size_t lengths[] = {8, 16, 32, 48, 64, 96, 128, 192, 256, 384, 512};
	const struct {
		int flags;
		const char *name;
	} sets[] = {{0, "no flags"}, {STRNVISX_TRIM, "TRIM"}, {STRNVISX_OCTAL, "OCTAL"},
		    {STRNVISX_OCTAL | STRNVISX_TRIM, "OCTAL|TRIM"}};
	std::mt19937 rng(7);
	std::printf("The byte loop's time and the word path's, and the first over the second, on\n"
		    "printable text (reference cycles): hot, the fastest of 200 batches of 64 calls;\n"
		    "flushed and evicted, the median of %d single calls\n\n",
		    calls);
	std::printf("%-11s %5s %17s %6s %17s %6s %17s %6s\n", "flags", "bytes", "hot: bytes, words", "",
		    "flushed", "", "evicted", "");
	for (const auto &set : sets)
		for (const size_t n : lengths) {
			const auto src = text(n, (set.flags & STRNVISX_TRIM) != 0, rng);
			std::vector<char> dst(4 * n + 1);
			const double hb = hot(threshold_bytes_strnvisx, src, dst, set.flags);
			const double hw = hot(threshold_words_strnvisx, src, dst, set.flags);
			const double fb = cold(threshold_bytes_strnvisx, src, dst, set.flags, calls, Cold::flushed);
			const double fw = cold(threshold_words_strnvisx, src, dst, set.flags, calls, Cold::flushed);
			const double eb = cold(threshold_bytes_strnvisx, src, dst, set.flags, calls, Cold::evicted);
			const double ew = cold(threshold_words_strnvisx, src, dst, set.flags, calls, Cold::evicted);
			std::printf("%-11s %5zu %8.0f %8.0f %5.2fx %8.0f %8.0f %5.2fx %8.0f %8.0f %5.2fx\n", set.name,
				    n, hb, hw, hb / hw, fb, fw, fb / fw, eb, ew, eb / ew);
		}
	return 0;
}

#else

int main()
{
	std::printf("The threshold measurement needs x86-64 (clflush, rdtsc).\n");
	return 0;
}

#endif
