// SPDX-License-Identifier: BSD-2-Clause
// How many 64-byte lines of code a short call runs through, and in what
// order: with the code cold each new line is a trip to memory, which the
// processor's next-line prefetch hides only when the line follows the last.
// Each short call is single-stepped (ptrace) in a child process, once for
// each of the four copies of the routine and of the byte loop (0, 16, 32 and
// 48 bytes into a line), and every instruction it executes is noted:
//  - lines: the lines that hold a byte of an executed instruction;
//  - jumps: the distinct jumps from one line to another that is neither the
//    same nor the next, such as the next-line prefetch cannot follow.
// No clock is read: the figures are the same on a busy machine.  x86-64 only.
//   strnvisx_lines [-v]   -v also prints each call's lines in the order first run
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "inputs.h"
#include "kernel_copies.h"

#ifndef LINES_BUILD
#define LINES_BUILD "unknown build"
#endif

namespace {

using vorn_bench::Escape;
using vorn_bench::Input;
using vorn_bench::placements;

// The addresses of the instructions one call executes, in order.
std::vector<uintptr_t> step_call(Escape escape, const Input &in)
{
	std::vector<char> dst(in.dlen);
	const auto &src = in.samples.front();
	const pid_t child = fork();
	if (child < 0) {
		std::perror("fork");
		std::exit(2);
	}
	if (child == 0) {
		ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
		raise(SIGSTOP);
		Escape volatile call = escape;
		call(dst.data(), dst.size(), reinterpret_cast<const char *>(src.data()), src.size(),
		     in.flags);
		_exit(0);
	}
	int status = 0;
	waitpid(child, &status, 0);
	const auto entry = reinterpret_cast<uintptr_t>(escape);
	uintptr_t back = 0, frame = 0;
	bool inside = false;
	std::vector<uintptr_t> trace;
	for (;;) {
		if (ptrace(PTRACE_SINGLESTEP, child, nullptr, nullptr) != 0) {
			std::perror("ptrace");
			std::exit(2);
		}
		waitpid(child, &status, 0);
		if (WIFEXITED(status) || WIFSIGNALED(status))
			break;
		user_regs_struct regs{};
		ptrace(PTRACE_GETREGS, child, nullptr, &regs);
		if (!inside) {
			if (regs.rip != entry)
				continue;
			inside = true;
			frame = regs.rsp;
			errno = 0;
			back = static_cast<uintptr_t>(
				ptrace(PTRACE_PEEKDATA, child, reinterpret_cast<void *>(regs.rsp), nullptr));
		}
		if (regs.rip == back && regs.rsp > frame)
			break;
		trace.push_back(regs.rip);
	}
	kill(child, SIGKILL);
	waitpid(child, &status, 0);
	if (trace.empty()) {
		std::fprintf(stderr, "the call was never entered\n");
		std::exit(2);
	}
	return trace;
}

// The length of a branch instruction at p (the child runs the same code at
// the same addresses), or 0 if p holds no branch: the length of any other
// instruction is the distance to the one after it.
size_t branch_length(const unsigned char *p)
{
	size_t prefixes = 0;
	while (prefixes < 4 && (p[prefixes] == 0x66 || p[prefixes] == 0xf2 || p[prefixes] == 0xf3 ||
				p[prefixes] == 0x2e || p[prefixes] == 0x3e || (p[prefixes] & 0xf0) == 0x40))
		++prefixes;
	const unsigned char *op = p + prefixes;
	if ((op[0] >= 0x70 && op[0] <= 0x7f) || op[0] == 0xeb || (op[0] >= 0xe0 && op[0] <= 0xe3))
		return prefixes + 2;
	if (op[0] == 0xe8 || op[0] == 0xe9)
		return prefixes + 5;
	if (op[0] == 0x0f && op[1] >= 0x80 && op[1] <= 0x8f)
		return prefixes + 6;
	if (op[0] == 0xc3)
		return prefixes + 1;
	if (op[0] == 0xc2)
		return prefixes + 3;
	if (op[0] == 0xff && ((op[1] >> 3) & 7) >= 2 && ((op[1] >> 3) & 7) <= 5) {
		// An indirect call or jump: the ModRM byte, a SIB byte, a displacement.
		const unsigned mod = op[1] >> 6, rm = op[1] & 7;
		size_t n = 2;
		if (mod != 3 && rm == 4)
			n += 1;
		if (mod == 1)
			n += 1;
		else if (mod == 2 || (mod == 0 && rm == 5))
			n += 4;
		else if (mod == 0 && rm == 4 && (op[2] & 7) == 5)
			n += 4;
		return prefixes + n;
	}
	return 0;
}

struct Count {
	size_t lines = 0, jumps = 0;
	std::vector<long> order; // lines in the order first run, from the entry's
};

Count count_lines(const std::vector<uintptr_t> &trace)
{
	std::set<uintptr_t> lines;
	std::set<std::pair<uintptr_t, uintptr_t>> jumps;
	Count c;
	const uintptr_t first = trace.front() >> 6;
	const auto note = [&](uintptr_t line) {
		if (lines.insert(line).second)
			c.order.push_back(static_cast<long>(line) - static_cast<long>(first));
	};
	for (size_t i = 0; i < trace.size(); ++i) {
		const uintptr_t at = trace[i];
		size_t length = branch_length(reinterpret_cast<const unsigned char *>(at));
		if (length == 0) {
			// Not a branch: the next instruction follows it (or it repeats,
			// a string instruction, or it is the last, which is a return).
			size_t j = i + 1;
			while (j < trace.size() && trace[j] == at)
				++j;
			length = j < trace.size() ? trace[j] - at : 1;
			if (j < trace.size() && (trace[j] < at || length > 15)) {
				std::fprintf(stderr, "no length for the instruction at %#lx\n",
					     static_cast<unsigned long>(at));
				std::exit(2);
			}
		}
		const uintptr_t from = at >> 6, to = (at + length - 1) >> 6;
		for (uintptr_t line = from; line <= to; ++line)
			note(line);
		if (i + 1 < trace.size()) {
			const uintptr_t next = trace[i + 1] >> 6;
			if (next != to && next != to + 1)
				jumps.insert({to, next});
		}
	}
	c.lines = lines.size();
	c.jumps = jumps.size();
	return c;
}

std::string range(size_t lo, size_t hi)
{
	return lo == hi ? std::to_string(lo) : std::to_string(lo) + "-" + std::to_string(hi);
}

} // namespace

int main(int argc, char **argv)
{
	const bool verbose = argc > 1 && std::strcmp(argv[1], "-v") == 0;
	std::printf("Lines of code touched by one short call, and jumps to a line that is neither the\n"
		    "same nor the next (distinct), over the four placements 0/16/32/48 bytes into a\n"
		    "line; the routine and the byte loop built by %s\n",
		    LINES_BUILD);
	std::printf("Target on each call, at every placement: lines at most the byte loop's + 1\n"
		    "(the jumps are shown for the order the lines run in, which a prefetcher follows).\n\n");
	std::printf("%-48s %12s %12s %12s %12s  %s\n", "short call", "loop lines", "loop jumps",
		    "lines", "jumps", "target");
	bool all_met = true;
	for (const Input &in : vorn_bench::short_calls()) {
		Count loop[placements], ours[placements];
		bool met = true;
		for (size_t k = 0; k < placements; ++k) {
			loop[k] = count_lines(step_call(vorn_bench::kernel_byte_loop.at[k], in));
			ours[k] = count_lines(step_call(vorn_bench::kernel_routine.at[k], in));
			met = met && ours[k].lines <= loop[k].lines + 1;
		}
		const auto span = [&](const Count *c, size_t Count::*field) {
			size_t lo = SIZE_MAX, hi = 0;
			for (size_t k = 0; k < placements; ++k) {
				lo = std::min(lo, c[k].*field);
				hi = std::max(hi, c[k].*field);
			}
			return range(lo, hi);
		};
		std::printf("%-48s %12s %12s %12s %12s  %s\n", in.label.c_str(),
			    span(loop, &Count::lines).c_str(), span(loop, &Count::jumps).c_str(),
			    span(ours, &Count::lines).c_str(), span(ours, &Count::jumps).c_str(),
			    met ? "met" : "NOT MET");
		if (verbose) {
			for (size_t k = 0; k < placements; ++k) {
				for (const auto &[who, c] : {std::pair{"byte loop", &loop[k]}, std::pair{"strnvisx", &ours[k]}}) {
					std::printf("    @%-2zu %-9s lines", vorn_bench::placement_offset[k], who);
					for (const long line : c->order)
						std::printf(" %ld", line);
					std::printf("\n");
				}
			}
		}
		all_met = all_met && met;
	}
	std::printf("\n%s\n", all_met ? "every short call within the targets"
				       : "some short calls NOT within the targets");
	return 0;
}
