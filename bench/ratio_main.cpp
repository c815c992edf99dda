// strnvisx against the byte loop with nothing but the C++ library: for
// targets with no Google Benchmark, such as PowerPC under qemu.  Prints the
// ratio of the median times per input; indicative only.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "byte_loop.h"
#include "inputs.h"
#include "strnvisx.h"

namespace {

using Escape = int (*)(char *, size_t, const char *, size_t, int);

// Median over repetitions of the time of one call, each repetition timing
// enough calls to last a few milliseconds.
double median_seconds(const vorn_bench::Input &in, Escape escape)
{
	std::vector<char> dst(in.dlen);
	const auto *src = reinterpret_cast<const char *>(in.bytes.data());
	const size_t calls = std::max<size_t>(1, (size_t{1} << 22) / (in.bytes.size() + 64));
	volatile int sink = 0;
	std::vector<double> times;
	for (int rep = 0; rep < 7; ++rep) {
		const auto start = std::chrono::steady_clock::now();
		for (size_t i = 0; i < calls; ++i)
			sink = sink + escape(dst.data(), dst.size(), src, in.bytes.size(), in.flags);
		const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
		times.push_back(took.count() / static_cast<double>(calls));
	}
	std::sort(times.begin(), times.end());
	return times[times.size() / 2];
}

} // namespace

int main()
{
	std::printf("%-42s %12s\n", "input", "/byte loop");
	for (const vorn_bench::Input &in : vorn_bench::inputs())
		std::printf("%-42s %11.2fx\n", in.label.c_str(),
			    median_seconds(in, &byte_loop_strnvisx) / median_seconds(in, &strnvisx));
	return 0;
}
