#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# tools/check-object against objects that break one promise each, planted
# here and never in the routine: a call, writable data, an FP or vector
# register (on every target whose compiler is here, so that each entry's
# pattern is seen to catch its own FP code), a value below %rsp from %rsp
# and from %rbp, text over budget, and a call's stack over budget, of no
# fixed size or recursive.  Each must fail with a line that names what it
# broke; the routine itself and a frame that keeps its values above %rsp
# must pass with one line; bad usage and unreadable files give 2.  Then
# what a tree meets: data between functions that decodes as FP code, which
# is no code; an archive, whose members are named as members; LTO bitcode,
# named as such; symbols the tree provides given as patterns; --help.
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

# The stack a call takes, from -fstack-usage: the routine's within a budget;
# a chain of calls added up, the deepest one, within a budget or not (its
# 128-byte frame, which GCC makes with add $-0x80,%rsp, is room made below
# %rsp, not values kept there); a frame of no fixed size; a function that
# calls itself; no .su file beside the object.
# shellcheck disable=SC2046
g++ -std=c++17 -nostdinc $($targets flags x86_64 gcc) -O0 -fstack-usage -c "$top/lib/libkern/strnvisx.cpp" \
	-o "$tmp/stack.o"
expect 0 'stack [0-9]+ bytes a call within 100000: strnvisx [0-9]+' --arch x86_64 --stack 100000 "$tmp/stack.o"
cat >"$tmp/chain.c" <<'EOF'
static long deep(volatile char *p) { volatile char b[200]; b[0] = *p; return b[0]; }
static long shallow(volatile char *p) { volatile char b[40]; b[0] = *p; return b[0]; }
static long middle(volatile char *p) { volatile char b[100]; b[0] = *p; return deep(b) + b[0]; }
long entry(volatile char *p) { volatile char b[16]; b[0] = *p; return middle(b) + shallow(b); }
EOF
gcc -c -O0 -fno-asynchronous-unwind-tables -mno-red-zone -fstack-usage "$tmp/chain.c" -o "$tmp/chain.o"
expect 0 'stack [0-9]+ bytes a call within 4096: entry [0-9]+ > middle [0-9]+ > deep [0-9]+ \(and shallow [0-9]+\)$' \
	--arch x86_64 --stack 4096 "$tmp/chain.o"
expect 1 'a call takes up to [0-9]+ bytes of stack, above the budget of 300: entry [0-9]+ > middle [0-9]+ > deep' \
	--arch x86_64 --stack 300 "$tmp/chain.o"
printf 'void fill(char *, unsigned long);\nvoid vla(unsigned long n) { char b[n]; fill(b, n); }\n' >"$tmp/vla.c"
printf 'static int down(int n) { return n ? down(n - 1) + 1 : 0; }\nint up(int n) { return down(n) + 1; }\n' \
	>"$tmp/recurse.c"
gcc -c -O0 -fno-asynchronous-unwind-tables -fstack-usage "$tmp/vla.c" -o "$tmp/vla.o"
gcc -c -O0 -fno-asynchronous-unwind-tables -fstack-usage "$tmp/recurse.c" -o "$tmp/recurse.o"
expect 1 'has a frame of no fixed size.*: vla' --arch x86_64 --provides fill --stack 4096 "$tmp/vla.o"
expect 1 'has a recursive call, down' --arch x86_64 --stack 4096 "$tmp/recurse.o"
expect 2 'no .*call\.su for --stack: compile the object with -fstack-usage' --arch x86_64 --stack 64 "$tmp/call.o"

# Data between functions is no code: bytes that decode as FP instructions
# (those of Clang's -fsanitize=function signature, fwait among them) lie
# between two functions, and only what lies inside a function is checked.
cat >"$tmp/between.s" <<'EOF'
	.text
	.globl first
	.type first, @function
first:	ret
	.size first, .-first
	.byte 0xfe, 0xca, 0x05, 0xc1, 0x3b, 0xee, 0x54, 0x9b
	.globl second
	.type second, @function
second:	fwait
	ret
	.size second, .-second
EOF
sed '/second:/s/fwait/nop/' "$tmp/between.s" >"$tmp/between-ok.s"
gcc -c "$tmp/between.s" -o "$tmp/between.o"
gcc -c "$tmp/between-ok.s" -o "$tmp/between-ok.o"
expect 0 'keeps every promise' --arch x86_64 "$tmp/between-ok.o"
expect 1 'uses floating-point or vector registers: fwait$' --arch x86_64 "$tmp/between.o"
if command -v clang++-19 >/dev/null 2>&1; then
	# shellcheck disable=SC2046
	clang++-19 -std=c++17 -nostdinc $($targets flags x86_64 clang kernel) -fsanitize=undefined \
		-fsanitize-trap=all -c "$top/lib/libkern/strnvisx.cpp" -o "$tmp/ubsan.o"
	expect 0 'keeps every promise' --arch x86_64 "$tmp/ubsan.o"
else
	missing="$missing clang++-19"
fi

# An archive: each member checked and named as a member, never as a symbol.
ar rc "$tmp/lib.a" "$routine" "$tmp/call.o"
ar rc "$tmp/good.a" "$routine"
expect 1 'lib\.a\(call\.o\): refers to memcpy' --arch x86_64 "$tmp/lib.a"
expect 0 '^[^ ]*good\.a\(routine\.o\): keeps every promise' --arch x86_64 "$tmp/good.a"
got=$(sh "$check" --arch x86_64 "$tmp/lib.a" 2>&1)
if printf '%s\n' "$got" | grep -q 'refers to [^ ]*\.o:'; then fail "a member's name read as a symbol: $got"; fi

# LTO: no code yet, and said so, for GCC's bytecode and Clang's bitcode.
gcc -c -O2 -flto "$tmp/thunk.c" -o "$tmp/lto-gcc.o"
expect 2 "GCC's LTO bytecode \(-flto\), not code: .*-fno-lto, or check the linked result" --arch x86_64 "$tmp/lto-gcc.o"
if command -v clang-19 >/dev/null 2>&1; then
	clang-19 -c -O2 -flto "$tmp/thunk.c" -o "$tmp/lto-clang.o"
	expect 2 "LLVM bitcode \(Clang's -flto\), not code" --arch x86_64 "$tmp/lto-clang.o"
else
	missing="$missing clang-19"
fi

# What the tree provides, as shell patterns; a pattern that matches nothing
# the object needs accepts nothing.
expect 0 'no symbol needed but __x86_return_thunk' --arch x86_64 --provides '__x86_return_*' "$tmp/thunk.o"
expect 0 'keeps every promise' --arch x86_64 --provides '__asan_*,__x86_*' "$tmp/thunk.o"
expect 1 'refers to __x86_return_thunk' --arch x86_64 --provides '__asan_*' "$tmp/thunk.o"
expect 0 '^usage: check-object --arch ARCH' --help
expect 0 '^usage: check-object --arch ARCH' -h

if [ -n "$missing" ]; then
	echo "not tried, for want of their compilers:$missing"
	if [ "${CI:-}" = true ]; then echo "CI=true: failing rather than skipping them."; exit 1; fi
fi
[ $failed -eq 0 ] && echo "check-object: every planted object failed as it must, and the routine passed"
exit $failed
