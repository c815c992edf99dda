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
check g++-powerpc powerpc-linux-gnu-nm powerpc-linux-gnu-g++
check clang++-powerpc nm clang++ --target=powerpc-linux-gnu

if [ -n "$missing" ]; then
	echo "missing compilers:$missing (Debian packages g++, clang, g++-powerpc-linux-gnu)"
	[ "${CI:-}" = true ] && exit 1
	[ $failed -eq 0 ] && exit 77
fi
exit $failed
