/* SPDX-License-Identifier: BSD-2-Clause */
// Reading a replay's inputs: a seed corpus, file by file, and the
// pseudo-random numbers its generated inputs come from, the same on every
// target (which the fuzz targets draw too).  Shared by the replays of the fuzz targets, which run without
// libFuzzer on any compiler and target.
#ifndef VORN_FUZZ_REPLAY_INPUTS_H
#define VORN_FUZZ_REPLAY_INPUTS_H

#include <stdint.h>

#include <string>
#include <vector>

namespace vorn_replay {

// The bytes of a file; a file that cannot be read ends the run with 2.
std::vector<uint8_t> read_file(const std::string &path);

// A directory's files in name order, so that dumps compare, or the file
// itself; a corpus that reads as empty is a failure to read it, not a pass.
std::vector<std::string> inputs(const std::string &path);

// xorshift32: the next number from x, the same on every target (32-bit
// arithmetic only).  In line, so that the fuzz targets use it as well as
// the replays, with nothing more to link.
inline uint32_t next(uint32_t &x)
{
	x ^= x << 13;
	x ^= x >> 17;
	x ^= x << 5;
	return x;
}

} // namespace vorn_replay

#endif
