/* SPDX-License-Identifier: BSD-2-Clause */
// The inputs every benchmark run measures, made the same way each time.
#ifndef VORN_BENCH_INPUTS_H
#define VORN_BENCH_INPUTS_H

#include <stddef.h>

#include <string>
#include <vector>

namespace vorn_bench {

using Bytes = std::vector<unsigned char>;

struct Input {
	std::string name;  // e.g. "text_1M_octal"
	std::string label; // for the table, e.g. "1 MiB printable text, OCTAL"
	// Samples of one kind and length but of different content.  Calls cycle
	// through them, so that a branch predictor cannot learn one by heart,
	// which would flatter byte-at-a-time code beyond what real data allows.
	// Their lengths may differ (varied ID fields); the benchmark counts
	// the average.
	std::vector<Bytes> samples;
	int flags;
	size_t dlen; // enough for the whole text of any sample: none is cut short
	// Short inputs are measured with the destination at more than one
	// distance from the source, modulo 4 KiB: loads that follow stores to
	// an address equal in its low 12 bits wait for them on many cores.
	size_t placement = 0;

	size_t average_size() const
	{
		size_t all = 0;
		for (const Bytes &b : samples)
			all += b.size();
		return all / samples.size();
	}
};

std::vector<Input> inputs();

// Single short calls, one sample each, as a kernel makes them at probe time:
// what the cold calls and the line count measure.
std::vector<Input> short_calls();

} // namespace vorn_bench

#endif
