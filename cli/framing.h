/* SPDX-License-Identifier: BSD-2-Clause */
// How the tool cuts a source into records.
#ifndef VORN_CLI_FRAMING_H
#define VORN_CLI_FRAMING_H

#include <stdint.h>

namespace vorn_cli {

struct Framing {
	uint64_t width = 0;   // records of this many bytes (the last may be shorter)
	bool lines = false;   // each line a record, its newline not rendered
	bool offsets = false; // each record's offset in its source before its text
	bool names = false;   // each record's source name before its offset and text
};

} // namespace vorn_cli

#endif
