#!/bin/sh
# Runs the libFuzzer target for a given time on a given number of cores.
# New corpus entries and crash inputs go to the build folder, never to the
# seed corpus in the repository.
# Usage: run.sh BUILD_DIR SECONDS JOBS
set -u
build=$1 seconds=$2 jobs=$3
seeds=$(cd "$(dirname "$0")" && pwd)/corpus
corpus=$build/fuzz-corpus
artifacts=$build/fuzz-artifacts
log=$build/fuzz.log
mkdir -p "$corpus" "$artifacts"

echo "fuzzing for $seconds s on $jobs cores; log in $log"
"$build/fuzz/strnvisx_fuzz" -fork="$jobs" -max_total_time="$seconds" \
	-artifact_prefix="$artifacts/" "$corpus" "$seeds" >"$log" 2>&1
status=$?
execs=$(sed -n 's/^#\([0-9]*\):.*/\1/p' "$log" | tail -1)
cov=$(sed -n 's/^#[0-9]*: cov: \([0-9]*\).*/\1/p' "$log" | tail -1)
if [ "$status" -eq 0 ]; then
	echo "fuzz: ${execs:-0} executions, coverage $cov edges, no difference from the model, no fault"
	exit 0
fi
grep -E "ERROR|differs|SUMMARY|Test unit written" "$log" | head -20
echo "fuzz: FAILED after ${execs:-?} executions; the input is in $artifacts/"
exit 1
