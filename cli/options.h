/* SPDX-License-Identifier: BSD-2-Clause */
// The tool's command line, read with getopt_long: what to render or decode,
// and how.
#ifndef VORN_CLI_OPTIONS_H
#define VORN_CLI_OPTIONS_H

#include <stdint.h>

#include <string>
#include <vector>

#include "framing.h"
#include "input.h"

namespace vorn_cli {

struct Options {
	int flags = 0;
	uint64_t size = UINT64_MAX; // the destination's capacity: always enough
	Framing framing;
	Window window; // the part of each source that is read
	bool decode = false;
	bool quiet = false;
	bool raw = false; // bytes that steer a terminal may go to one
	std::vector<Source> sources; // in order; standard input when none is named
};

// The options and operands of argv.  Bad usage ends the run with status 2
// and one line that names the option as it was typed; --help and --version
// print and end it with status 0.
Options parse_options(int argc, char **argv);

} // namespace vorn_cli

#endif
