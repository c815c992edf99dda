// SPDX-License-Identifier: BSD-2-Clause
// Runs the framing fuzz target without libFuzzer: on every file of the
// given directories, and on inputs generated from a fixed seed.
// Usage: framing_replay [--generate N] DIR_OR_FILE ...
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "framing_fuzz.h"
#include "replay_inputs.h"

namespace {

using namespace vorn_replay;

// Pad of all kinds in runs, lines, backslashes and escapes: what the framing
// must get right, of every length up to a few blocks of the tool's reads.
std::vector<uint8_t> generated(uint32_t &x)
{
	static const uint8_t specials[] = {0x00, 0x20, 0xff, 0x5c, 0x0a, 0x01, 0x7f, 0x80, 'a', '0'};
	std::vector<uint8_t> in(vorn_framing_fuzz::header_size);
	for (uint8_t &b : in)
		b = static_cast<uint8_t>(next(x));
	const uint32_t r = next(x);
	const uint32_t len = r % 16 == 0 ? next(x) % 400000 : next(x) % 3000;
	while (in.size() < vorn_framing_fuzz::header_size + len) {
		const uint32_t k = next(x);
		const uint8_t b = k % 4 == 0 ? static_cast<uint8_t>(k >> 8) : specials[(k >> 8) % sizeof specials];
		in.insert(in.end(), k >> 24 < 16 ? 1 + (k >> 16) % 300 : 1, b); // now and then a run
	}
	return in;
}

} // namespace

int main(int argc, char **argv)
{
	unsigned long generate = 0, runs = 0;
	std::vector<std::string> paths;
	for (int i = 1; i < argc; i++) {
		if (strcmp(argv[i], "--generate") == 0 && i + 1 < argc)
			generate = strtoul(argv[++i], nullptr, 10);
		else
			paths.push_back(argv[i]);
	}
	for (const std::string &p : paths)
		for (const std::string &file : inputs(p)) {
			const std::vector<uint8_t> in = read_file(file);
			vorn_framing_fuzz::run(in.data(), in.size());
			runs++;
		}
	uint32_t x = 88172645u;
	for (unsigned long i = 0; i < generate; i++, runs++) {
		const std::vector<uint8_t> in = generated(x);
		vorn_framing_fuzz::run(in.data(), in.size());
	}
	printf("replayed %lu inputs: the tool's framing and decoder as the model says\n", runs);
	return 0;
}
