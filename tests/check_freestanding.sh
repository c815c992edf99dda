#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# Compiles the routine with no more than -ffreestanding -fPIC, with g++ and
# clang++, for x86-64 and 32-bit PowerPC, at -O2 and -O3: whatever the
# compiler is left to do, the object must call nothing and hold no data.
#   check_freestanding.sh SOURCE
set -u
src=$1
dir=$(dirname "$src")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
missing=""

check() { # name nm compiler...
	name=$1 nm=$2
	shift 2
	command -v "$1" >/dev/null 2>&1 || { missing="$missing $1"; return; }
	for opt in -O2 -O3; do
		o="$tmp/$name$opt.o"
		if ! "$@" -std=c++17 $opt -ffreestanding -fPIC -I"$dir" -c "$src" -o "$o"; then
			echo "FAIL: $name $opt does not compile"; failed=1; continue
		fi
		undefined=$("$nm" -u "$o")
		[ -z "$undefined" ] || { echo "FAIL: $name $opt refers to: $undefined"; failed=1; }
		data=$(size -A "$o" | awk '$1 ~ /^\.(s?data|s?bss)/ && $2 != 0 { print $1 }')
		[ -z "$data" ] || { echo "FAIL: $name $opt has data: $data"; failed=1; }
		echo "$name $opt: text $(size -A "$o" | awk '$1 == ".text" { print $2 }') bytes"
	done
}

check g++-x86_64 nm g++
check clang++-x86_64 nm clang++
# A tree that force-includes its own headers: one of configuration macros
# with the names a file might give its own, none of which may clash with the
# routine's, which all carry its prefix; and what Linux's compiler_types.h
# and types.h define, in their spellings: inline and its kin as macros, the
# short attribute names, and typedefs of names a word-at-a-time routine
# would use.  The routine must compile with them without a warning, and
# unoptimised too: Linux's inline adds gnu_inline, under which C++ emits no
# copy of a function out of line, so a call to one would be left undefined.
cat >"$tmp/tree_config.h" <<'EOF'
#define likely(x) __builtin_expect(!!(x), 1)
#define unlikely(x) __builtin_expect(!!(x), 0)
#define LIKELY(x) tree_LIKELY
#define UNLIKELY(x) tree_UNLIKELY
#define INLINE tree_INLINE
#define ROLLED tree_ROLLED
#define UNROLLED tree_UNROLLED
#define OUT_OF_LINE tree_OUT_OF_LINE
#define NO_PROTECTOR tree_NO_PROTECTOR
#define HELPER tree_HELPER
#define WORDS tree_WORDS
#define BIG_ENDIAN tree_BIG_ENDIAN
EOF
cat >"$tmp/tree_types.h" <<'EOF'
#define notrace __attribute__((__no_instrument_function__))
#define inline inline __attribute__((__gnu_inline__)) __attribute__((__unused__)) notrace
#define __inline__ inline
#define __inline inline
#define __always_inline inline __attribute__((__always_inline__))
#define noinline __attribute__((__noinline__))
#define __packed __attribute__((__packed__))
#define __aligned(x) __attribute__((__aligned__(x)))
#define __maybe_unused __attribute__((__unused__))
#define packed tree_packed
#define may_alias tree_may_alias
#define unused tree_unused
#define no_stack_protector tree_no_stack_protector
typedef unsigned long word;
typedef unsigned char byte;
typedef unsigned char u8;
typedef unsigned int u32;
EOF
for c in g++ clang++; do
	command -v "$c" >/dev/null 2>&1 || continue
	for opt in -O0 -O2; do
		o="$tmp/tree_headers$opt.o"
		"$c" -std=c++17 $opt -ffreestanding -fPIC -Wall -Wextra -Werror -include "$tmp/tree_config.h" \
			-include "$tmp/tree_types.h" -I"$dir" -c "$src" -o "$o" ||
			{ echo "FAIL: $c $opt with a tree's headers force-included"; failed=1; continue; }
		undefined=$(nm -u "$o")
		[ -z "$undefined" ] || { echo "FAIL: $c $opt with a tree's headers force-included refers to: $undefined"; failed=1; }
	done
done
check g++-powerpc powerpc-linux-gnu-nm powerpc-linux-gnu-g++
check clang++-powerpc nm clang++ --target=powerpc-linux-gnu

if [ -n "$missing" ]; then
	echo "missing compilers:$missing (Debian packages g++, clang, g++-powerpc-linux-gnu)"
	[ "${CI:-}" = true ] && exit 1
	[ $failed -eq 0 ] && exit 77
fi
exit $failed
