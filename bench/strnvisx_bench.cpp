// SPDX-License-Identifier: BSD-2-Clause
// strnvisx against a byte-at-a-time loop, memcpy and absl::CEscape, on the
// same inputs in one run.  Prints, after Google Benchmark's own report, the
// ratios of the medians per input.
#include <benchmark/benchmark.h>

#include <absl/strings/escaping.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "inputs.h"
#include "strnvisx.h"

namespace {

using vorn_bench::Bytes;
using vorn_bench::Input;

using Escape = int (*)(char *, size_t, const char *, size_t, int);

// The routine and the byte loop each run as four copies, at 0, 16, 32 and 48
// bytes into a line of code (placed.cpp), as contenders "strnvisx@<offset>"
// and "byte_loop@<offset>".  The routine's time on an input is the median of
// its copies' (the mean of the middle two), the byte loop's that of its
// fastest copy: where a program puts either is chance, and the comparison
// gives the baseline its best chance.
#define PLACED(f)                                                                     \
	extern "C" int f##_at_0(char *, size_t, const char *, size_t, int);          \
	extern "C" int f##_at_16(char *, size_t, const char *, size_t, int);         \
	extern "C" int f##_at_32(char *, size_t, const char *, size_t, int);         \
	extern "C" int f##_at_48(char *, size_t, const char *, size_t, int);
PLACED(strnvisx)
PLACED(byte_loop_strnvisx)
#undef PLACED

struct Copy {
	const char *name;
	Escape escape;
};
const Copy copies[] = {{"strnvisx@0", strnvisx_at_0},
		       {"strnvisx@16", strnvisx_at_16},
		       {"strnvisx@32", strnvisx_at_32},
		       {"strnvisx@48", strnvisx_at_48},
		       {"byte_loop@0", byte_loop_strnvisx_at_0},
		       {"byte_loop@16", byte_loop_strnvisx_at_16},
		       {"byte_loop@32", byte_loop_strnvisx_at_32},
		       {"byte_loop@48", byte_loop_strnvisx_at_48}};

// Throughput is counted in source bytes, whatever each contender writes.
// The label carries the input's description into the JSON output.
void count_source_bytes(benchmark::State &state, const Input &in)
{
	state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(in.average_size()));
	state.SetLabel(in.label);
}

// Each call takes the next sample of the input.  No division: at tens of
// cycles it would weigh on short calls as much as the routine itself.
size_t next_index(size_t &i, size_t count)
{
	const size_t now = i;
	i = i + 1 == count ? 0 : i + 1;
	return now;
}

const Bytes &next_sample(const Input &in, size_t &i)
{
	return in.samples[next_index(i, in.samples.size())];
}

// Where the calls of one input read and write.  Without a placement, every
// sample is read where it lies and written to one buffer.  With one, each
// sample has a slot of its own, a line more than its longest text apart so
// that the samples do not crowd one cache set, and its destination lies in a
// second such arena, placement bytes past the source modulo 4 KiB.
class Buffers {
public:
	explicit Buffers(const Input &in)
	{
		if (in.placement == 0) {
			one_dst_.resize(in.dlen);
			for (const Bytes &b : in.samples)
				calls_.push_back({b.data(), one_dst_.data(), b.size()});
			return;
		}
		const size_t slot = (in.dlen + 63) / 64 * 64 + 64;
		const size_t count = in.samples.size();
		const size_t arena = (count * slot + 4095) / 4096 * 4096;
		arena_.resize(2 * arena + 3 * 4096);
		auto *base = reinterpret_cast<unsigned char *>(
			(reinterpret_cast<uintptr_t>(arena_.data()) + 4095) / 4096 * 4096);
		unsigned char *dst_base = base + arena + 4096 + in.placement;
		for (size_t i = 0; i < count; ++i) {
			const Bytes &b = in.samples[i];
			std::memcpy(base + i * slot, b.data(), b.size());
			calls_.push_back({base + i * slot, dst_base + i * slot, b.size()});
		}
	}
	struct Call {
		const unsigned char *src;
		unsigned char *dst;
		size_t slen;
	};
	const Call *begin() const { return calls_.data(); }
	const Call *end() const { return calls_.data() + calls_.size(); }

private:
	std::vector<unsigned char> arena_, one_dst_;
	std::vector<Call> calls_;
};

void run_escape(benchmark::State &state, const Input *p, Escape escape)
{
	const Input &in = *p;
	const Buffers buffers(in);
	// The loop's own work is added to every contender's time and draws short
	// calls' ratios towards 1, so it is kept small: what it needs stays in
	// registers, which ClobberMemory leaves alone, and the next call is a
	// select.
	const Buffers::Call *const first = buffers.begin(), *const last = buffers.end() - 1;
	const size_t dlen = in.dlen;
	const int flags = in.flags;
	const Buffers::Call *c = first;
	for (auto _ : state) {
		int r = escape(reinterpret_cast<char *>(c->dst), dlen,
			       reinterpret_cast<const char *>(c->src), c->slen, flags);
		benchmark::DoNotOptimize(r);
		benchmark::ClobberMemory();
		c = c == last ? first : c + 1;
	}
	count_source_bytes(state, in);
}

void run_memcpy(benchmark::State &state, const Input *p)
{
	const Input &in = *p;
	std::vector<char> dst(in.dlen);
	size_t i = 0;
	for (auto _ : state) {
		const Bytes &b = next_sample(in, i);
		std::memcpy(dst.data(), b.data(), b.size());
		benchmark::ClobberMemory();
	}
	count_source_bytes(state, in);
}

void run_cescape(benchmark::State &state, const Input *p)
{
	const Input &in = *p;
	size_t i = 0;
	for (auto _ : state) {
		const Bytes &b = next_sample(in, i);
		const absl::string_view src(reinterpret_cast<const char *>(b.data()), b.size());
		std::string out = absl::CEscape(src);
		benchmark::DoNotOptimize(out.data());
	}
	count_source_bytes(state, in);
}

// Keeps the console report as it is, and notes the median time of each
// benchmark (or its only time, without repetitions).
class Medians : public benchmark::ConsoleReporter {
public:
	std::map<std::string, double> time; // "contender/input" -> ns per call

	void ReportRuns(const std::vector<Run> &runs) override
	{
		ConsoleReporter::ReportRuns(runs);
		for (const Run &run : runs) {
			const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
			const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
			if (median || single)
				time[run.run_name.function_name] = run.GetAdjustedRealTime();
		}
	}

	// The time of a contender on an input; for one run as copies, the
	// median of theirs (strnvisx) or the fastest (the byte loop).  Zero if
	// it has none.
	double of(const std::string &contender, const std::string &input) const
	{
		std::vector<double> t;
		for (const auto &[name, ns] : time) {
			const size_t slash = name.find('/');
			if (name.substr(0, std::min(slash, name.find('@'))) == contender &&
			    name.substr(slash + 1) == input)
				t.push_back(ns);
		}
		if (t.empty())
			return 0;
		std::sort(t.begin(), t.end());
		if (contender == "byte_loop")
			return t.front();
		return (t[(t.size() - 1) / 2] + t[t.size() / 2]) / 2;
	}
};

void print_ratios(const std::vector<Input> &inputs, const Medians &m)
{
	auto ratio = [&](const std::string &other, const Input &in) {
		const double a = m.of("strnvisx", in.name), b = m.of(other, in.name);
		if (a <= 0 || b <= 0)
			return std::string("-");
		char s[32];
		std::snprintf(s, sizeof s, "%.2fx", b / a);
		return std::string(s);
	};
	std::printf("\nSpeed of strnvisx relative to each (median times; of the copies, the routine's\n"
		    "median and the byte loop's fastest; above 1x: strnvisx is faster)\n");
	std::printf("%-42s %12s %12s %12s\n", "input", "/byte loop", "/memcpy", "/CEscape");
	for (const Input &in : inputs)
		std::printf("%-42s %12s %12s %12s\n", in.label.c_str(), ratio("byte_loop", in).c_str(),
			    ratio("memcpy", in).c_str(), ratio("CEscape", in).c_str());
}

} // namespace

int main(int argc, char **argv)
{
	const std::vector<Input> inputs = vorn_bench::inputs();
	for (const Input &in : inputs) {
		const std::string of = "/" + in.name;
		for (const Copy &copy : copies)
			benchmark::RegisterBenchmark((copy.name + of).c_str(), run_escape, &in,
						     copy.escape);
		benchmark::RegisterBenchmark(("memcpy" + of).c_str(), run_memcpy, &in);
		benchmark::RegisterBenchmark(("CEscape" + of).c_str(), run_cescape, &in);
	}

	// Medians of many short repetitions, in random order, unless the command
	// line says otherwise: a machine whose speed drifts then slows all
	// contenders alike, and the ratios hold.
	std::vector<char *> args(argv, argv + argc);
	char reps[] = "--benchmark_repetitions=20", time[] = "--benchmark_min_time=0.01",
	     shuffle[] = "--benchmark_enable_random_interleaving=true",
	     aggregates[] = "--benchmark_report_aggregates_only=true";
	args.insert(args.begin() + 1, {reps, time, shuffle, aggregates});
	int n = static_cast<int>(args.size());
	benchmark::Initialize(&n, args.data());
	if (benchmark::ReportUnrecognizedArguments(n, args.data()))
		return 1;
	Medians reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	benchmark::Shutdown();
	print_ratios(inputs, reporter);
	return 0;
}
