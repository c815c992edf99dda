#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# tools/check-object against objects that break one promise each, planted
# here and never in the routine: a call, writable data, an FP or vector
# register (on every target whose compiler is here, so that each entry's
# pattern is seen to catch its own FP code), a value below %rsp from %rsp
# and from %rbp, and text over budget.  Each must fail with a line that
# names what it broke; the routine itself and a frame that keeps its values
# above %rsp must pass with one line; bad usage and unreadable files give 2.
#   check_object_test.sh SOURCE_DIR
set -u
top=$1
check=$top/tools/check-object
targets=$top/tools/targets
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# expect STATUS PATTERN ARGS...: check-object exits with STATUS, and its
# output matches PATTERN (an extended regular expression).
expect() {
	want=$1 pattern=$2
	shift 2
	got=$(sh "$check" "$@" 2>&1)
	status=$?
	if [ $status -ne "$want" ]; then
		fail "check-object $* exited $status, not $want: $got"
	elif ! printf '%s\n' "$got" | grep -q -E -- "$pattern"; then
		fail "check-object $* said '$got', not /$pattern/"
	else
		echo "ok: check-object $* -> $status: $(printf '%s\n' "$got" | head -1)"
	fi
}

x86="gcc -c -O2 -fno-asynchronous-unwind-tables"
printf 'void copy(char *d, const char *s, unsigned long n) { __builtin_memcpy(d, s, n); }\n' >"$tmp/call.c"
printf 'int counter; int next(void) { return ++counter; }\n' >"$tmp/data.c"
printf 'long below(long a) { __asm__ volatile("mov %%rdi, -8(%%rsp)"); return a; }\n' >"$tmp/rsp.c"
printf 'long kept(long a) { long x = a; long y = x + 1; return y; }\n' >"$tmp/rbp.c"
printf 'double twice(double x) { return x * 2.5; }\n' >"$tmp/fp.c"
printf 'int thunked(int x) { return x + 1; }\n' >"$tmp/thunk.c"

$x86 "$tmp/call.c" -o "$tmp/call.o"
$x86 "$tmp/data.c" -o "$tmp/data.o"
$x86 "$tmp/rsp.c" -o "$tmp/rsp.o"
# Unoptimised, a leaf function keeps its locals from %rbp down, below %rsp
# when the red zone is allowed, above it when not.
gcc -c -O0 -fno-asynchronous-unwind-tables "$tmp/rbp.c" -o "$tmp/rbp.o"
gcc -c -O0 -fno-asynchronous-unwind-tables -mno-red-zone "$tmp/rbp.c" -o "$tmp/rbp-framed.o"
gcc -c -O2 -mfunction-return=thunk-extern "$tmp/thunk.c" -o "$tmp/thunk.o"
routine=$tmp/routine.o
# shellcheck disable=SC2046 # the flags are a list
g++ -std=c++17 -nostdinc $($targets flags x86_64 gcc) -c "$top/lib/libkern/strnvisx.cpp" -o "$routine"

expect 1 'refers to memcpy' --arch x86_64 "$tmp/call.o"
expect 1 'holds writable data: \.bss' --arch x86_64 "$tmp/data.o"
expect 1 'below the stack pointer.*-0x8\(%rsp\)' --arch x86_64 "$tmp/rsp.o"
expect 1 'below the stack pointer.*\(%rbp\)' --arch x86_64 "$tmp/rbp.o"
expect 0 'keeps every promise' --arch x86_64 "$tmp/rbp-framed.o"
expect 1 'text is [0-9]+ bytes, above the budget of 16' --arch x86_64 --budget 16 "$routine"
expect 0 '^[^ ]*routine\.o: keeps every promise \(x86_64\).*text [0-9]+ bytes within 4096$' \
	--arch x86_64 --budget 4096 "$routine"
expect 0 'keeps every promise' --arch x86_64-linux-gnu "$routine"
# A symbol the tree provides on purpose is not a broken promise; any other is.
expect 1 'refers to __x86_return_thunk' --arch x86_64 "$tmp/thunk.o"
expect 0 'keeps every promise' --arch x86_64 --provides __x86_return_thunk "$tmp/thunk.o"
expect 1 'refers to memcpy' --arch x86_64 --provides __x86_return_thunk "$tmp/call.o"
expect 0 'no symbol needed but __x86_return_thunk' --arch x86_64 --variant linux "$tmp/thunk.o"
expect 2 "x86_64 has no variant 'bsd'" --arch x86_64 --variant bsd "$tmp/thunk.o"
# Two objects, one bad: each is reported, and the status is 1.
expect 1 'call\.o: refers to memcpy' --arch x86_64 "$routine" "$tmp/call.o"

# Each target's FP code, by its own compiler with its defaults, which use
# the FP registers.
missing=""
for t in $(sh "$targets" list); do
	triplet=$(sh "$targets" get "$t" triplet)
	if ! command -v "$triplet-gcc" >/dev/null 2>&1; then
		missing="$missing $triplet-gcc"
		continue
	fi
	"$triplet-gcc" -c -O2 -fno-asynchronous-unwind-tables "$tmp/fp.c" -o "$tmp/fp-$t.o" ||
		{ fail "$triplet-gcc does not compile the FP probe"; continue; }
	expect 1 'uses floating-point or vector registers' --arch "$t" "$tmp/fp-$t.o"
done

expect 2 'usage' "$routine"
expect 2 'no object to check' --arch x86_64
expect 2 "no target 'vax'" --arch vax "$routine"
expect 2 'takes a number of bytes' --arch x86_64 --budget 4k "$routine"
expect 2 "unknown option '--frobnicate'" --frobnicate --arch x86_64 "$routine"
expect 2 'not a readable ELF object' --arch x86_64 "$tmp/nothing.o"
expect 2 'not a readable ELF object' --arch x86_64 "$tmp/call.c"
command -v aarch64-linux-gnu-readelf >/dev/null 2>&1 &&
	expect 2 'an object for Advanced Micro Devices X86-64, not for aarch64' --arch aarch64 "$routine"

if [ -n "$missing" ]; then
	echo "not tried, for want of their compilers:$missing"
	if [ "${CI:-}" = true ]; then echo "CI=true: failing rather than skipping them."; exit 1; fi
fi
[ $failed -eq 0 ] && echo "check-object: every planted object failed as it must, and the routine passed"
exit $failed
