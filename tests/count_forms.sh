#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# How many different forms of the routine a reviewer has to hold: its
# sources (strnvisx.cpp and the headers it includes) preprocessed with every
# row of the object matrix, every target of the table by GCC and by Clang at
# -O0, -O1, -Os, -O2 and -O3, and each kernel variant at -O2 and -Os.  The
# spellings of size_t and of the fixed-width types (__SIZE_TYPE__ and its
# kin, which differ between word sizes and compilers) are kept as their
# macro names, and white space is made one, so that two rows count as one
# form exactly when the code the compiler is given is the same.
#   count_forms.sh [MAX]    fails when there are more than MAX forms (8)
set -u
top=$(cd "$(dirname "$0")/.." && pwd)
targets=$top/tools/targets
src=$top/lib/libkern/strnvisx.cpp
max=${1:-8}
clang=${VORN_CLANG:-clang++-19}
work=$(mktemp -d "${TMPDIR:-/tmp}/vorn-forms.XXXXXX")
trap 'rm -rf "$work"' EXIT
keep=
for m in __SIZE_TYPE__ __UINT32_TYPE__ __UINTPTR_TYPE__; do
	keep="$keep -U$m -D$m=$m"
done

missing=
rows=0
for t in $($targets list); do
	for c in gcc clang; do
		case $c in
		gcc) cxx="$($targets get "$t" triplet)-g++" opts= ;;
		clang) cxx=$clang opts="--target=$($targets get "$t" clang) $($targets get "$t" clang-flags)" ;;
		esac
		if ! command -v "${cxx%% *}" >/dev/null 2>&1; then
			missing="$missing ${cxx%% *}"
			continue
		fi
		for row in base $($targets variants "$t" "$c"); do
			variant=
			[ "$row" = base ] || variant=$row
			levels="O0 O1 Os O2 O3"
			[ -n "$variant" ] && levels="O2 Os"
			for level in $levels; do
				# shellcheck disable=SC2086 # lists of options
				$cxx $opts -std=c++17 -nostdinc $($targets flags "$t" "$c" $variant) \
					$($targets get "$t" isa) -$level $keep -E -P "$src" 2>"$work/err" |
					tr -s ' \t\n' '   ' >"$work/form" ||
					{ echo "count_forms: $t $c $row -$level does not preprocess:"; cat "$work/err"; exit 1; }
				sum=$(cksum <"$work/form" | cut -d' ' -f1,2)
				[ -f "$work/$sum" ] || cp "$work/form" "$work/$sum"
				echo "$t $c $row -$level" >>"$work/$sum.rows"
				rows=$((rows + 1))
			done
		done
	done
done
forms=$(ls "$work" | grep -c '\.rows$')
echo "count_forms: $rows rows preprocess to $forms forms:"
for f in "$work"/*.rows; do
	echo "  $(wc -l <"$f") rows, e.g. $(head -1 "$f")"
done
if [ -n "$missing" ]; then
	echo "count_forms: not counted, for want of:$missing"
	if [ "${CI:-}" = true ]; then echo "CI=true: failing rather than skipping them."; exit 1; fi
fi
if [ "$forms" -gt "$max" ]; then
	echo "count_forms: more than $max forms"
	exit 1
fi
