#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# The native suite under valgrind's memcheck: the routine's tests in as many
# shards as there are jobs, the C callers, the fuzz replay, and the tool on a
# stream long enough to cross its blocks.  Any error fails the run.
# Usage: valgrind_suite.sh BUILD_DIR JOBS
set -eu
build=$1 jobs=$2
command -v valgrind >/dev/null || { echo "valgrind is not installed (apt-get install valgrind)"; exit 1; }
src=$(cd "$(dirname "$0")/.." && pwd)
logs=$(mktemp -d "${TMPDIR:-/tmp}/vorn-valgrind.XXXXXX")
trap 'rm -rf "$logs"' EXIT
vg() { valgrind -q --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite "$@"; }

i=0
while [ "$i" -lt "$jobs" ]; do
	GTEST_TOTAL_SHARDS=$jobs GTEST_SHARD_INDEX=$i vg "$build/tests/strnvisx_tests" \
		>"$logs/shard$i" 2>&1 && echo ok >"$logs/shard$i.ok" &
	i=$((i + 1))
done
wait
failed=0
i=0
while [ "$i" -lt "$jobs" ]; do
	if [ ! -f "$logs/shard$i.ok" ]; then
		cat "$logs/shard$i"
		failed=1
	fi
	i=$((i + 1))
done
[ "$failed" -eq 0 ] || { echo "valgrind: the test suite has errors"; exit 1; }

for c in c_caller c_caller_vorn c_caller_vorn_static; do
	vg "$build/tests/$c"
done
vg "$build/fuzz/strnvisx_replay" --generate 3000 "$src/fuzz/corpus"
# A stream of about 400 KiB of corpus bytes, with pad in it, through the tool.
stream=$logs/stream
for k in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28; do
	cat "$src"/fuzz/corpus/*
done >"$stream"
vg "$build/bin/strnvisx" -o -t "$stream" >/dev/null
vg "$build/bin/strnvisx" -t -w 1000 -s 700 "$stream" >/dev/null 2>&1 || [ $? -eq 1 ]
echo "valgrind: the suite, the C callers, the fuzz replay and the tool ran clean"
