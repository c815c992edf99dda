// Rendering records of a byte stream with vornns_strnvisx, a piece at a
// time as the input arrives, so that memory stays bounded whatever the size
// of a record, and the text is byte for byte what one call on the whole
// record would give.
#ifndef VORN_CLI_RENDER_H
#define VORN_CLI_RENDER_H

#include <stddef.h>
#include <stdint.h>

#include <string>

#include "hold.h"
#include "notes.h"
#include "output.h"

namespace vorn_cli {

struct Outcome {
	bool cut;      // the text was cut short: the routine returned -1
	uint64_t need; // bytes the whole text needs, its terminator included
};

// One record at a time: begin(), then its bytes in order through add(), the
// last piece with last set, then end().  A record given whole in one piece is
// one call of the routine with the caller's options; a longer one is
// rendered piece by piece, its pad trimmed here.
class Renderer {
public:
	// size: the destination's capacity, or UINT64_MAX for "always enough".
	Renderer(Output &out, int flags, uint64_t size);
	// The descriptor of the next records' source if it can be read again
	// at any offset, or -1.
	void set_source(int reread_fd) { held_.set_source(reread_fd); }
	void begin();
	// p[0..n) lies at offset at of the source.  False if pad could not be
	// held back; error() says why.
	bool add(const unsigned char *p, size_t n, uint64_t at, bool last);
	Outcome end();
	const std::string &error() const { return held_.error(); }

private:
	void emit(const unsigned char *p, size_t n, int flags);
	bool feed(const unsigned char *p, size_t n, uint64_t at);

	Output &out_;
	int flags_;
	uint64_t size_;
	uint64_t room_ = 0;  // the destination's bytes not yet written
	uint64_t need_ = 0;  // length of the whole text so far
	bool started_ = false; // some byte of the record has been seen
	bool leading_ = true;  // trimming, and no byte but pad seen yet
	bool cut_ = false;     // the routine has cut the text short
	PadHold held_;
};

// Where the bytes of each source go, as they arrive.
class Sink {
public:
	virtual ~Sink() = default;
	// reread_fd: see Renderer::set_source.
	virtual void begin_source(const std::string &name, int reread_fd) = 0;
	// False if the run cannot go on; error() says why.
	virtual bool feed(const unsigned char *p, size_t n) = 0;
	// The source has ended, or was cut short by an error: what it gave so
	// far is written whole.
	virtual void end_source() = 0;
	virtual const std::string &error() const = 0;
};

// How sources are cut into records.
struct Framing {
	uint64_t width = 0;   // records of this many bytes (the last may be shorter)
	bool lines = false;   // each line a record, its newline not rendered
	bool offsets = false; // each record's offset in its source before its text
};

// A source's bytes, framed into records, each rendered on a line of its own.
// Without a width or lines the source is one record, so an empty source is
// one empty text; with them it has no records.
class Records : public Sink {
public:
	Records(Output &out, Notes &notes, int flags, uint64_t size, Framing framing);
	void begin_source(const std::string &name, int reread_fd) override;
	bool feed(const unsigned char *p, size_t n) override;
	void end_source() override;
	const std::string &error() const override { return render_.error(); }

private:
	void open_record();
	void close_record();

	Output &out_;
	Notes &notes_;
	Renderer render_;
	uint64_t size_;
	Framing framing_;
	std::string name_;
	uint64_t at_ = 0;     // bytes of the source seen
	uint64_t number_ = 0; // records begun in this source
	bool open_ = false;   // a record is begun and not ended
	uint64_t left_ = 0;   // with a width: bytes still to come of this record
};

} // namespace vorn_cli

#endif
