/* SPDX-License-Identifier: BSD-2-Clause */
// A source the tool reads.
#ifndef VORN_CLI_SOURCE_H
#define VORN_CLI_SOURCE_H

#include <string>
#include <vector>

namespace vorn_cli {

// What to read: a file, standard input, or bytes from the command line.
struct Source {
	enum Kind { file, standard_input, in_memory } kind;
	std::string name;                // for messages
	std::vector<unsigned char> data; // in_memory: the bytes

	// The name before each of its records, as grep -H writes it.
	std::string label() const { return kind == standard_input ? "(standard input)" : name; }
};

} // namespace vorn_cli

#endif
