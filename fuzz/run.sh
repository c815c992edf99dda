#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# Runs the libFuzzer target for a given time on a given number of cores.
# New corpus entries and crash inputs go to the build folder, never to the
# seed corpus in the repository.
# Usage: run.sh BUILD_DIR SECONDS JOBS [TARGET SEEDS]
# TARGET is strnvisx_fuzz, the routine's, unless named (framing_fuzz, the
# tool's); SEEDS is its seed folder under fuzz/, corpus unless named.
set -u
build=$1 seconds=$2 jobs=$3 target=${4:-strnvisx_fuzz}
seeds=$(cd "$(dirname "$0")" && pwd)/${5:-corpus}
suffix=$([ "$target" = strnvisx_fuzz ] || echo "-$target")
corpus=$build/fuzz-corpus$suffix
artifacts=$build/fuzz-artifacts$suffix
log=$build/fuzz$suffix.log
mkdir -p "$corpus" "$artifacts"

echo "fuzzing $target for $seconds s on $jobs cores; log in $log"
"$build/fuzz/$target" -fork="$jobs" -max_total_time="$seconds" \
	-artifact_prefix="$artifacts/" "$corpus" "$seeds" >"$log" 2>&1
status=$?
execs=$(sed -n 's/^#\([0-9]*\):.*/\1/p' "$log" | tail -1)
cov=$(sed -n 's/^#[0-9]*: cov: \([0-9]*\).*/\1/p' "$log" | tail -1)
if [ "$status" -eq 0 ]; then
	echo "fuzz $target: ${execs:-0} executions, coverage $cov edges, no difference from the model, no fault"
	exit 0
fi
grep -E "ERROR|differs|SUMMARY|Test unit written" "$log" | head -20
echo "fuzz $target: FAILED after ${execs:-?} executions; the input is in $artifacts/"
exit 1
