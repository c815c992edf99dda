// A kernel renders a device string once, at probe time, with the routine's
// code cold.  This times single calls on the 40-byte ID field in two such
// states, against the byte loop in the same state:
//  - flushed: every line of the program's code flushed from every cache
//    (clflush) before the call;
//  - evicted: 2 MiB of other code run before the call, which pushes the
//    routine's code out of L1 and L2 but not out of a larger last level.
// The data stays warm in both.  x86-64 only (clflush, rdtscp).
#include <algorithm>
#include <cstdio>
#include <vector>

#include "byte_loop.h"
#include "inputs.h"
#include "strnvisx.h"

#if defined(__x86_64__)
#include <x86intrin.h>

extern "C" const char __executable_start[], etext[];

namespace {

using Escape = int (*)(char *, size_t, const char *, size_t, int);

// What a timed call costs with nothing to do: subtracted from each figure.
extern "C" __attribute__((noinline)) int empty_call(char *, size_t, const char *, size_t, int)
{
	return 0;
}

// 2 MiB of code that does nothing, run between calls to evict the others.
__attribute__((noinline)) void run_other_code()
{
	__asm__ volatile(".rept 2097152 / 8\n\t.byte 0x0f, 0x1f, 0x84, 0x00, 0, 0, 0, 0\n\t.endr");
}

void flush_code()
{
	for (const char *p = __executable_start; p < etext; p += 64)
		_mm_clflush(p);
	_mm_mfence();
}

enum class Cold { flushed, evicted };

double median_cycles(Escape escape, const vorn_bench::Input &in, Cold how, int calls)
{
	std::vector<char> dst(in.dlen);
	std::vector<unsigned long long> took;
	volatile int sink = 0;
	for (int i = 0; i < calls; ++i) {
		const auto &src = in.samples[static_cast<size_t>(i) % in.samples.size()];
		// The data warm, the code cold.
		sink = sink + src[0] + src[src.size() - 1];
		dst[0] = 0;
		if (how == Cold::flushed)
			flush_code();
		else
			run_other_code();
		unsigned aux;
		_mm_lfence();
		const unsigned long long start = __rdtscp(&aux);
		const int r = escape(dst.data(), dst.size(), reinterpret_cast<const char *>(src.data()),
				     src.size(), in.flags);
		const unsigned long long end = __rdtscp(&aux);
		_mm_lfence();
		sink = sink + r;
		took.push_back(end - start);
	}
	std::sort(took.begin(), took.end());
	return static_cast<double>(took[took.size() / 2]);
}

} // namespace

int main(int argc, char **argv)
{
	const int calls = argc > 1 ? std::max(11, std::atoi(argv[1])) : 2001;
	const auto inputs = vorn_bench::inputs();
	const auto &in = inputs.front(); // the 40-byte ID field, TRIM
	std::printf("Cold single calls on the %s (median reference cycles of %d calls; the "
		    "cost of an empty call subtracted)\n",
		    in.label.c_str(), calls);
	const struct {
		Cold how;
		const char *what;
	} states[] = {{Cold::flushed, "code flushed from every cache"},
		      {Cold::evicted, "code evicted from L1 and L2 "}};
	for (const auto &state : states) {
		const double none = median_cycles(&empty_call, in, state.how, calls);
		const double ours = median_cycles(&strnvisx, in, state.how, calls) - none;
		const double loop = median_cycles(&byte_loop_strnvisx, in, state.how, calls) - none;
		std::printf("%s: strnvisx %6.0f, byte loop %6.0f: %.2fx the byte loop's time\n",
			    state.what, ours, loop, ours / loop);
	}
	return 0;
}

#else

int main()
{
	std::printf("The cold-call measurement needs x86-64 (clflush, rdtscp).\n");
	return 0;
}

#endif
