/* SPDX-License-Identifier: BSD-2-Clause */
// Running the command-line tool as a user does: arguments, standard input,
// output and error, limits, environment, exit status.
#ifndef VORN_TESTS_TOOL_RUN_H
#define VORN_TESTS_TOOL_RUN_H

#include <sys/resource.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace vorn_test {

// A directory of its own, removed with everything in it.
class Scratch {
public:
	Scratch();
	~Scratch();
	Scratch(const Scratch &) = delete;
	Scratch &operator=(const Scratch &) = delete;
	const std::string &dir() const { return dir_; }
	std::string path(const std::string &name) const { return dir_ + "/" + name; }
	// Writes bytes to the file name and returns its path.
	std::string write(const std::string &name, const std::string &bytes) const;

private:
	std::string dir_;
};

std::string slurp(const std::string &path);

// Writes all of p[0..n) to fd; false once the reader has gone.
bool write_all(int fd, const char *p, size_t n);

struct Invocation {
	std::vector<std::string> args;
	std::string in;      // standard input's bytes, from a file
	std::string in_file; // or standard input is this file
	off_t in_offset = 0; // read from here on, as if others had read the rest
	// Writes standard input through a pipe instead, and returns.
	std::function<void(int fd)> pipe_in;
	// Standard input is a pipe that holds `in` whole, up to 1 MiB, its
	// writer closed before the tool starts: one read takes it all.
	bool in_pipe = false;
	std::string out_file; // standard output is this file (/dev/full), not read back
	// Standard output is a terminal: a pseudo-terminal that passes bytes
	// as they are, read back; standard input must not come through
	// pipe_in, which is written before the terminal is read.
	bool out_tty = false;
	bool close_in = false, close_out = false, close_err = false;
	bool err_to_out = false; // standard error is standard output
	// Limits on the tool; 0 for none.
	rlim_t address_space = 0, file_size = 0, descriptors = 0;
	std::vector<std::string> env; // "NAME=value", added to the environment
};

struct Ran {
	int status; // the exit status, or 128 + the signal that ended the tool
	std::string out, err;
};

Ran tool(const Invocation &run);
inline Ran tool(const std::vector<std::string> &args, const std::string &in = {})
{
	Invocation r;
	r.args = args;
	r.in = in;
	return tool(r);
}

// What the routine writes before its terminator into dlen bytes: the line
// the tool must print for that record, newline aside.
std::string rendered(const std::string &src, size_t dlen, int flags);
// The same when every text fits.
inline std::string rendered(const std::string &src, int flags)
{
	return rendered(src, 4 * src.size() + 1, flags);
}

// The long options for flags.
std::vector<std::string> flag_args(int flags);

// Undoes the rendering: "\\" is a backslash, "\ooo" a byte, all else itself.
// Without -o no backslash is followed by a digit, so one decoder serves both.
// An escape that is cut off or malformed fails the test.
std::string decode(const std::string &t);

// Pad of alternating kinds, NUL, space and 0xff: a run of one byte each.
std::string alternating_pad(size_t n);

// The tool started with its standard input and output on pipes, for a test
// to write and read as it goes.
struct Child {
	pid_t pid;
	int in;  // the write end of its standard input
	int out; // the read end of its standard output
};
Child start(const std::vector<std::string> &args);
// Waits for the child and returns its exit status as Ran does.
int wait_for(pid_t pid);

} // namespace vorn_test

#endif
