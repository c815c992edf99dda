#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# make check-build-types: the tree configured with each of CMake's build
# types, Debug, Release, RelWithDebInfo and MinSizeRel, and nothing else set,
# and everything built, by GCC and by Clang, each in OUT/COMPILER-TYPE; the
# warnings are errors, as in every build of the project's own.
#   build_types.sh OUT JOBS CLANG
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
out=${1:?usage: build_types.sh OUT JOBS CLANG} jobs=${2:-2} clang=${3:-clang}
mkdir -p "$out"
failed=0
for compiler in gcc:g++ "$clang:$(echo "$clang" | sed 's/clang/clang++/')"; do
	cc=${compiler%%:*} cxx=${compiler#*:}
	if ! command -v "$cc" >/dev/null 2>&1; then
		echo "build types: no $cc here; skipping its builds"
		continue
	fi
	for type in Debug Release RelWithDebInfo MinSizeRel; do
		dir=$out/${cc%%-*}-$type
		if { cmake -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE="$type" \
			-DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" &&
			MAKEFLAGS='' cmake --build "$dir" -j "$jobs"; } >"$dir.log" 2>&1; then
			echo "build types: $type by $cc: built"
		else
			grep -m 5 -A 3 'error' "$dir.log" || tail -20 "$dir.log"
			echo "build types: $type by $cc: FAILED ($dir.log)"
			failed=1
		fi
	done
done
exit "$failed"
