// SPDX-License-Identifier: BSD-2-Clause
// strnvisx against the byte loop with nothing but the C++ library: for
// targets with no Google Benchmark, such as PowerPC under qemu.  Prints the
// ratio of the median times per input; indicative only.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "byte_loop.h"
#include "inputs.h"
#include "strnvisx.h"

namespace {

using Escape = int (*)(char *, size_t, const char *, size_t, int);

// Time of one call, over enough calls (cycling through the samples) to last
// a millisecond or so.
double seconds_per_call(const vorn_bench::Input &in, Escape escape, std::vector<char> &dst)
{
	const size_t calls =
		std::max<size_t>(in.samples.size(), (size_t{1} << 20) / (in.average_size() + 64));
	volatile int sink = 0;
	const auto start = std::chrono::steady_clock::now();
	for (size_t i = 0; i < calls; ++i) {
		const auto &b = in.samples[i % in.samples.size()];
		sink = sink + escape(dst.data(), dst.size(), reinterpret_cast<const char *>(b.data()),
				     b.size(), in.flags);
	}
	const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
	return took.count() / static_cast<double>(calls);
}

double median(std::vector<double> v)
{
	std::sort(v.begin(), v.end());
	return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
	const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 11;
	std::printf("%-42s %12s\n", "input", "/byte loop");
	for (const vorn_bench::Input &in : vorn_bench::inputs()) {
		std::vector<char> dst(in.dlen);
		std::vector<double> ours, theirs;
		// The two alternate, so that a slow spell of the machine hits both.
		for (int rep = 0; rep < repetitions; ++rep) {
			theirs.push_back(seconds_per_call(in, &byte_loop_strnvisx, dst));
			ours.push_back(seconds_per_call(in, &strnvisx, dst));
		}
		std::printf("%-42s %11.2fx\n", in.label.c_str(), median(theirs) / median(ours));
	}
	return 0;
}
