/* SPDX-License-Identifier: BSD-2-Clause */
// Where the bytes of each source go, as they arrive: rendered into records,
// or decoded.
#ifndef VORN_CLI_SINK_H
#define VORN_CLI_SINK_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "source.h"

namespace vorn_cli {

class Sink {
public:
	virtual ~Sink() = default;
	// reread_fd and start: see PadHold::set_source; first: the source
	// offset of the first byte that will be fed, past what is skipped.
	virtual void begin_source(const Source &src, int reread_fd, uint64_t start, uint64_t first) = 0;
	// The source's next bytes, the last of them if final is set (a source
	// may end without saying so: end_source() ends it).  False if the
	// source cannot go on; error() says why.
	virtual bool feed(const unsigned char *p, size_t n, bool final) = 0;
	// The source has ended, or was cut short by an error (read_failed:
	// a read of it failed): what it gave so far is written whole.
	virtual void end_source(bool read_failed) = 0;
	virtual const std::string &error() const = 0;
};

} // namespace vorn_cli

#endif
