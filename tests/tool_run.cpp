// SPDX-License-Identifier: BSD-2-Clause
#include "tool_run.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "filled_pipe.h"
#include "reference.h"
#include "strnvisx.h"

namespace vorn_test {

// An unset or empty TMPDIR falls back to /tmp. mkdtemp replaces the trailing Xs inside dir_
// itself, so the directory's real name is known only after the call.
Scratch::Scratch()
{
	const char *tmp = getenv("TMPDIR");
	dir_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/strnvisx-tool-XXXXXX";
	if (!mkdtemp(&dir_[0]))
		ADD_FAILURE() << "mkdtemp failed";
}

Scratch::~Scratch() { (void)system(("rm -rf '" + dir_ + "'").c_str()); }

std::string Scratch::write(const std::string &name, const std::string &bytes) const
{
	// The unnamed stream is destroyed at the end of this statement, which flushes and closes the
	// file before its path is handed out.
	std::ofstream(path(name), std::ios::binary) << bytes;
	return path(name);
}

// A file that cannot be opened reads as an empty string, not as a failure.
std::string slurp(const std::string &path)
{
	std::ifstream f(path, std::ios::binary);
	return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

// Goes on after short writes and interrupted calls. With SIGPIPE ignored, a pipe whose reader is
// gone gives false here.
bool write_all(int fd, const char *p, size_t n)
{
	while (n > 0) {
		const ssize_t w = write(fd, p, n);
		if (w < 0 && errno == EINTR)
			continue;
		if (w <= 0)
			return false;
		p += w;
		n -= static_cast<size_t>(w);
	}
	return true;
}

std::string rendered(const std::string &src, size_t dlen, int flags)
{
	Rendering r = model(Bytes(src.begin(), src.end()), dlen, flags);
	// Drops the last byte of the model's output; the check is needed because pop_back on an empty
	// container is undefined.
	if (!r.written.empty())
		r.written.pop_back();
	return {r.written.begin(), r.written.end()};
}

// Only these two flags are turned into arguments; other bits are dropped silently.
std::vector<std::string> flag_args(int flags)
{
	std::vector<std::string> a;
	if (flags & STRNVISX_OCTAL)
		a.push_back("--octal");
	if (flags & STRNVISX_TRIM)
		a.push_back("--trim");
	return a;
}

namespace {

[[noreturn]] void exec_tool(const std::vector<std::string> &args)
{
	signal(SIGPIPE, SIG_DFL); // the tests ignore it; the tool must not inherit that
	std::vector<char *> argv{const_cast<char *>(STRNVISX_TOOL)};
	for (const std::string &a : args)
		argv.push_back(const_cast<char *>(a.c_str()));
	argv.push_back(nullptr);
	execv(argv[0], argv.data());
	// _exit, unlike exit, does not run the handlers or flush the stdio buffers that fork copied
	// from the test process.
	_exit(127);
}

// Zero leaves the inherited limit alone. Runs in the forked child, where status 126 tells a
// refused limit from the 127 of a failed setup or exec.
void limit(int resource, rlim_t n)
{
	if (n == 0)
		return;
	rlimit lim{n, n};
	if (setrlimit(resource, &lim) != 0)
		_exit(126);
}

// Writing to a tool that has exited must fail, not kill the test.
void ignore_sigpipe() { signal(SIGPIPE, SIG_IGN); }

// A pseudo-terminal whose far end passes every byte as it is: no newline
// becomes CR LF.  The far end stays open from before the tool starts, so
// that the near end never reads as closed before the tool has written.
struct Terminal {
	int master = -1;
	int slave = -1;
};

Terminal open_terminal()
{
	Terminal t;
	t.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
	if (t.master < 0 || grantpt(t.master) != 0 || unlockpt(t.master) != 0) {
		ADD_FAILURE() << "no pseudo-terminal";
		return t;
	}
	t.slave = open(ptsname(t.master), O_RDWR | O_NOCTTY | O_CLOEXEC);
	termios raw{};
	if (t.slave < 0 || tcgetattr(t.slave, &raw) != 0)
		ADD_FAILURE() << "cannot open the pseudo-terminal's far end";
	cfmakeraw(&raw);
	if (tcsetattr(t.slave, TCSANOW, &raw) != 0)
		ADD_FAILURE() << "cannot make the pseudo-terminal raw";
	return t;
}

// What the terminal was sent, until its last writer has closed it.
std::string read_terminal(int master)
{
	std::string got;
	char buf[4096];
	for (;;) {
		const ssize_t n = read(master, buf, sizeof buf);
		if (n < 0 && errno == EINTR)
			continue;
		if (n <= 0)
			break; // EIO: no writer is left
		got.append(buf, static_cast<size_t>(n));
	}
	close(master);
	return got;
}

} // namespace

int wait_for(pid_t pid)
{
	int wstatus = 0;
	while (waitpid(pid, &wstatus, 0) < 0 && errno == EINTR) {
	}
	// A death by signal is folded into the status as a shell does: SIGKILL, 9, gives 137.
	return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
}

Ran tool(const Invocation &run)
{
	ignore_sigpipe();
	Scratch s;
	const std::string in = s.write("in", run.in), out = s.path("out"), err = s.path("err");
	int pipe_fds[2] = {-1, -1};
	if (run.in_pipe) {
		// The whole input is in the pipe before the fork, so nobody has to write while the tool
		// runs.
		pipe_fds[0] = filled_pipe(run.in.data(), run.in.size());
		if (pipe_fds[0] < 0)
			ADD_FAILURE() << "no pipe holds " << run.in.size() << " bytes";
	} else if (run.pipe_in && pipe2(pipe_fds, O_CLOEXEC) != 0) {
		ADD_FAILURE() << "pipe2 failed";
	}
	const Terminal terminal = run.out_tty ? open_terminal() : Terminal();
	const pid_t pid = fork();
	if (pid == 0) {
		int fd[3] = {run.pipe_in || run.in_pipe ? pipe_fds[0]
					 : open((run.in_file.empty() ? in : run.in_file).c_str(), O_RDONLY),
			     run.out_tty ? terminal.slave
					 : open((run.out_file.empty() ? out : run.out_file).c_str(),
						O_WRONLY | O_CREAT | O_TRUNC, 0600),
			     open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)};
		for (int i = 0; i < 3; i++)
			if (fd[i] < 0 || dup2(fd[i], i) < 0)
				_exit(127);
		if (run.in_offset != 0 && lseek(0, run.in_offset, SEEK_SET) != run.in_offset)
			_exit(127);
		// Done before the closes below, so that standard error still reaches the output when
		// close_out is set.
		if (run.err_to_out)
			dup2(1, 2);
		for (int i = 0; i < 3; i++)
			if (fd[i] > 2)
				close(fd[i]);
		if (run.close_in)
			close(0);
		if (run.close_out)
			close(1);
		if (run.close_err)
			close(2);
		// Set after the files are open, so that a low descriptor limit cannot make those opens
		// fail.
		limit(RLIMIT_AS, run.address_space);
		limit(RLIMIT_FSIZE, run.file_size);
		limit(RLIMIT_NOFILE, run.descriptors);
		for (const std::string &e : run.env)
			putenv(const_cast<char *>(e.c_str()));
		exec_tool(run.args);
	}
	if (run.in_pipe)
		close(pipe_fds[0]);
	if (run.pipe_in) {
		// With this read end left open, writing to a tool that has exited could block on a full
		// pipe instead of failing. Closing the write end afterwards gives the tool its end of
		// input.
		close(pipe_fds[0]);
		run.pipe_in(pipe_fds[1]);
		close(pipe_fds[1]);
	}
	// Must come before read_terminal, which stops only when no writer is left.
	if (run.out_tty)
		close(terminal.slave);
	// Read before waiting, since a tool blocked on a full terminal would never exit.
	const std::string on_terminal = run.out_tty ? read_terminal(terminal.master) : std::string();
	const int status = wait_for(pid);
	// When out_file is set, the scratch file "out" is never created, so the output returned is
	// empty.
	return {status, run.out_tty ? on_terminal : slurp(out), slurp(err)};
}

// Undoes the escapes: a doubled backslash gives one, and \101 gives 1*64 + 0*8 + 1 = 65, 'A'. The
// first digit stops at 3 so that the value fits a byte. Any other backslash fails the test and
// ends the text there.
std::string decode(const std::string &t)
{
	auto octal = [&](size_t i, char top) { return i < t.size() && t[i] >= '0' && t[i] <= top; };
	std::string out;
	for (size_t i = 0; i < t.size(); i++) {
		if (t[i] != '\\') {
			out += t[i];
		} else if (i + 1 < t.size() && t[i + 1] == '\\') {
			out += '\\';
			i++;
		} else if (octal(i + 1, '3') && octal(i + 2, '7') && octal(i + 3, '7')) {
			out += static_cast<char>((t[i + 1] - '0') * 64 + (t[i + 2] - '0') * 8 + (t[i + 3] - '0'));
			i += 3;
		} else {
			ADD_FAILURE() << "no escape at offset " << i << " of a text of " << t.size() << " bytes";
			break;
		}
	}
	return out;
}

// Cycles through NUL, space and 0xff, so neighbours always differ in kind; n = 4 ends on a second
// NUL. The literal is indexed as an array, so its leading NUL does not cut it short.
std::string alternating_pad(size_t n)
{
	std::string s;
	for (size_t k = 0; k < n; k++)
		s += "\0 \xff"[k % 3];
	return s;
}

Child start(const std::vector<std::string> &args)
{
	ignore_sigpipe();
	int in[2], out[2];
	// Close-on-exec matters for in[1]: a tool that kept a copy of it would never see its input
	// end. The dup2 copies at 0 and 1 do not inherit the flag.
	if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
		ADD_FAILURE() << "pipe2 failed";
	const pid_t pid = fork();
	if (pid == 0) {
		if (dup2(in[0], 0) < 0 || dup2(out[1], 1) < 0)
			_exit(127);
		exec_tool(args);
	}
	close(in[0]);
	close(out[1]);
	// The caller now owns both descriptors and the process: it closes the first to end the input,
	// and reaps the pid, as wait_for does.
	return {pid, in[1], out[0]};
}

} // namespace vorn_test
