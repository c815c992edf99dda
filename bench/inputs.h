// The inputs every benchmark run measures, made the same way each time.
#ifndef VORN_BENCH_INPUTS_H
#define VORN_BENCH_INPUTS_H

#include <stddef.h>

#include <string>
#include <vector>

namespace vorn_bench {

struct Input {
	std::string name;  // e.g. "text_1M_octal"
	std::string label; // for the table, e.g. "1 MiB printable text, OCTAL"
	std::vector<unsigned char> bytes;
	int flags;
	size_t dlen; // enough for the whole text: no input is cut short
};

std::vector<Input> inputs();

} // namespace vorn_bench

#endif
