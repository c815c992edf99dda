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
# A tree that force-includes its own configuration header, whose macros
# have the names a file might give its own: none may clash with the
# routine's, which all carry its prefix.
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
for c in g++ clang++; do
	command -v "$c" >/dev/null 2>&1 || continue
	"$c" -std=c++17 -O2 -ffreestanding -fPIC -Wall -Werror -include "$tmp/tree_config.h" -I"$dir" -c "$src" \
		-o "$tmp/tree_config.o" || { echo "FAIL: $c with a tree's configuration header force-included"; failed=1; }
done
check g++-powerpc powerpc-linux-gnu-nm powerpc-linux-gnu-g++
check clang++-powerpc nm clang++ --target=powerpc-linux-gnu

if [ -n "$missing" ]; then
	echo "missing compilers:$missing (Debian packages g++, clang, g++-powerpc-linux-gnu)"
	[ "${CI:-}" = true ] && exit 1
	[ $failed -eq 0 ] && exit 77
fi
exit $failed
