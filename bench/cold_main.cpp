// SPDX-License-Identifier: BSD-2-Clause
// A kernel renders a device string once, at probe time, with the routine's
// code cold.  This times single calls on the 40-byte ID field in two such
// states, against the byte loop in the same state, both as a kernel builds
// them (-O2 and the kernel flags), the calls going in turn to the four copies
// of each, 0, 16, 32 and 48 bytes into a line of code:
//  - flushed: every line of the program's code flushed from every cache
//    (clflush) before the call;
//  - evicted: 2 MiB of other code run before the call, which pushes the
//    routine's code out of L1 and L2 but not out of a larger last level.
// The data stays warm in both.  Each figure is the median of the calls of one
// run; five runs are made, and their median and spread printed, since where a
// run's code lands in the caches moves it.  x86-64 only (clflush, rdtscp).
//   strnvisx_cold [CALLS [RUNS]]   defaults 2001 and 5
#include <algorithm>
#include <cstdio>
#include <vector>

#include <cstdlib>

#include "inputs.h"
#include "kernel_copies.h"

#if defined(__x86_64__)
#include "cold_code.h"

namespace {

using vorn_bench::Cold;
using vorn_bench::Escape;
using vorn_bench::Placed;

// What a timed call costs with nothing to do: subtracted from each figure.
extern "C" __attribute__((noinline)) int empty_call(char *, size_t, const char *, size_t, int)
{
	return 0;
}

double median_cycles(const Placed &placed, const vorn_bench::Input &in, Cold how, int calls)
{
	std::vector<char> dst(in.dlen);
	std::vector<unsigned long long> took;
	volatile int sink = 0;
	for (int i = 0; i < calls; ++i) {
		const auto &src = in.samples[static_cast<size_t>(i) % in.samples.size()];
		// The data warm, the code cold.
		sink = sink + src[0] + src[src.size() - 1];
		dst[0] = 0;
		vorn_bench::make_cold(how);
		unsigned aux;
		_mm_lfence();
		const unsigned long long start = __rdtscp(&aux);
		const Escape escape = placed.at[static_cast<size_t>(i) % vorn_bench::placements];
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

double median(std::vector<double> v)
{
	std::sort(v.begin(), v.end());
	return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
	const int calls = argc > 1 ? std::max(11, std::atoi(argv[1])) : 2001;
	const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
	const auto inputs = vorn_bench::inputs();
	const auto &in = inputs.front(); // the 40-byte ID field, TRIM
	const Placed none = {"empty call", {&empty_call, &empty_call, &empty_call, &empty_call}};
	std::printf("Cold single calls on the %s: median reference cycles of %d calls, the cost of\n"
		    "an empty call subtracted; strnvisx and the byte loop both at -O2 with the kernel "
		    "flags\n",
		    in.label.c_str(), calls);
	const struct {
		Cold how;
		const char *what;
		double target;
	} states[] = {{Cold::flushed, "code flushed from every cache", 1.0},
		      {Cold::evicted, "code evicted from L1 and L2", 1.0}};
	for (const auto &state : states) {
		std::printf("\n%s (target: at most %.1fx the byte loop's time)\n", state.what,
			    state.target);
		std::vector<double> ours, loops, ratios;
		for (int run = 0; run < runs; ++run) {
			const double empty = median_cycles(none, in, state.how, calls);
			ours.push_back(median_cycles(vorn_bench::kernel_routine, in, state.how, calls) - empty);
			loops.push_back(median_cycles(vorn_bench::kernel_byte_loop, in, state.how, calls) -
					empty);
			ratios.push_back(ours.back() / loops.back());
			std::printf("  run %d: strnvisx %5.0f, byte loop %5.0f: %.2fx\n", run + 1, ours.back(),
				    loops.back(), ratios.back());
		}
		const double ratio = median(ratios);
		std::printf("  median of %d runs: strnvisx %.0f, byte loop %.0f: %.2fx (%.2f-%.2fx): "
			    "%s\n",
			    runs, median(ours), median(loops), ratio,
			    *std::min_element(ratios.begin(), ratios.end()),
			    *std::max_element(ratios.begin(), ratios.end()),
			    ratio <= state.target ? "met" : "NOT MET");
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
