// SPDX-License-Identifier: BSD-2-Clause
// Runs the fuzz target without libFuzzer: on every file of the given
// directories (or the files themselves), and on inputs generated from a fixed
// seed, so that any compiler and any target, PowerPC under qemu included, can
// run it.  With --dump, what each call wrote goes to a file, which must be
// byte for byte the same on every build.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "replay_inputs.h"
#include "strnvisx_fuzz.h"

namespace {

using namespace vorn_replay;

std::vector<uint8_t> generated(uint32_t &x)
{
	static const uint8_t specials[] = {0x00, 0x20, 0xff, 0x5c, 0x0a, 0x1f, 0x7f, 0x80, 0x41};
	std::vector<uint8_t> in(vorn_fuzz::header_size);
	for (uint8_t &b : in)
		b = static_cast<uint8_t>(next(x));
	const uint32_t len = next(x) % 200, mix = next(x) % 3;
	for (uint32_t i = 0; i < len; i++) {
		const uint32_t r = next(x);
		// Random bytes, text with the odd special byte, or special bytes only.
		if (mix == 0 || (mix == 1 && r % 16 == 0))
			in.push_back(static_cast<uint8_t>(r >> 8));
		else if (mix == 1)
			in.push_back(static_cast<uint8_t>('a' + (r >> 8) % 26));
		else
			in.push_back(specials[(r >> 8) % sizeof specials]);
	}
	return in;
}

} // namespace

int main(int argc, char **argv)
{
	const char *dump_path = nullptr;
	unsigned long generate = 0;
	std::vector<std::string> paths;
	for (int i = 1; i < argc; i++) {
		if (strcmp(argv[i], "--dump") == 0 && i + 1 < argc)
			dump_path = argv[++i];
		else if (strcmp(argv[i], "--generate") == 0 && i + 1 < argc)
			generate = strtoul(argv[++i], nullptr, 10);
		else
			paths.push_back(argv[i]);
	}
	std::string dump, *out = dump_path ? &dump : nullptr;
	unsigned long runs = 0;
	for (const std::string &p : paths)
		for (const std::string &file : inputs(p)) {
			const std::vector<uint8_t> in = read_file(file);
			vorn_fuzz::run(in.data(), in.size(), out);
			runs++;
		}
	uint32_t x = 2463534242u;
	for (unsigned long i = 0; i < generate; i++, runs++) {
		const std::vector<uint8_t> in = generated(x);
		vorn_fuzz::run(in.data(), in.size(), out);
	}
	if (dump_path) {
		FILE *f = fopen(dump_path, "wb");
		if (!f || fwrite(dump.data(), 1, dump.size(), f) != dump.size() || fclose(f) != 0) {
			perror(dump_path);
			return 2;
		}
	}
	printf("replayed %lu inputs: all as the model says\n", runs);
	return 0;
}
