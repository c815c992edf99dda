#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# Runs the suite of a coverage build and reports line and branch coverage
# of lib/libkern, and of the tool (cli/) where the build has it, ending with
#   cli: lines L%, branches B%
#   coverage: lines L%, branches B%
# the last for lib/libkern, the routine at the level the build gave it (one
# of those kernels ship).  A cross build's suite runs under qemu-user, and
# GCOV names its gcov (default gcov).  Branches count as covered when taken at least
# once.  Every line never run and branch never taken is listed; anything
# short of 100% in lib/libkern fails the run.  The tool's figure is
# reported, not held to 100%: some of its error paths (a failing write to a
# temporary file that could be made, memory running out) no test reaches,
# and gcc counts the branches of the C++ library's exceptions among its own.
# Usage: [GCOV=powerpc-linux-gnu-gcov] coverage.sh BUILD_DIR JOBS
set -eu
build=$(cd "$1" && pwd) jobs=$2
src=$(cd "$(dirname "$0")/.." && pwd)
gcov=${GCOV:-gcov}
find "$build" -name '*.gcda' -delete
(cd "$build" && ctest -j "$jobs" --output-on-failure >/dev/null) || {
	echo "coverage: the suite failed; run ctest in $build"
	exit 1
}
work=$(mktemp -d "${TMPDIR:-/tmp}/vorn-coverage.XXXXXX")
trap 'rm -rf "$work"' EXIT

# report NAME DIR OBJDIR SOURCE... : gcov on each source of DIR, its object
# in OBJDIR, then the lines never run, and the totals in NAME.totals.
report() {
	name=$1 dir=$2 objdir=$3
	shift 3
	mkdir -p "$work/$name"
	cd "$work/$name"
	for f in "$@"; do
		"$gcov" -b -c -o "$objdir/$(basename "$f").o" "$f"
	done >summary 2>&1
	# gcov's summary: "File '...'", "Lines executed:P% of N",
	# "Taken at least once:P% of N", per file; only DIR's sources count.
	awk -v dir="$dir/" '
		/^File / { f = $2; gsub("\047", "", f); mine = index(f, dir) == 1 && f ~ /\.cpp$/; next }
		/^Creating / { mine = 0 }
		mine && /^Lines executed:/ { split($0, a, /[:% ]+/); lt += a[5]; lc += a[3] * a[5] / 100 }
		mine && /^Taken at least once:/ { split($0, a, /[:% ]+/); bt += a[7]; bc += a[5] * a[7] / 100 }
		END { printf "%d %d %d %d\n", lc + 0.5, lt, bc + 0.5, bt }' summary >"$work/$name.totals"
	for g in *.cpp.gcov; do
		[ -f "$dir/${g%.gcov}" ] || continue
		# Lines never run, and branches never taken, with their line numbers.
		awk -F: -v file="${g%.gcov}" '
			/^ *#####:/ { print "  " file ":" $2 + 0 " never runs:" substr($0, index($0, $3)) }
			/^ *[0-9]+\*?:/ { line = $2 + 0 }
			/^branch .*(never executed|taken 0(%| |$))/ { print "  " file ":" line ": " $0 }' "$g"
	done >"$work/$name.missed"
	cd "$work"
}
pct() { awk -v c="$1" -v t="$2" 'BEGIN { printf "%.1f", t ? 100 * c / t : 100 }'; }

report libkern "$src/lib/libkern" "$build/lib/libkern/CMakeFiles/kern.dir" "$src"/lib/libkern/*.cpp
if [ -d "$build/cli/CMakeFiles/strnvisx_cli_core.dir" ]; then
	cli_sources=$(ls "$src"/cli/*.cpp | grep -v '/main\.cpp$')
	# shellcheck disable=SC2086 # one word a file
	report cli "$src/cli" "$build/cli/CMakeFiles/strnvisx_cli_core.dir" $cli_sources
	report cli_main "$src/cli" "$build/cli/CMakeFiles/strnvisx_cli.dir" "$src/cli/main.cpp"

	read -r lc lt bc bt <"$work/cli.totals"
	read -r mlc mlt mbc mbt <"$work/cli_main.totals"
	lc=$((lc + mlc)) lt=$((lt + mlt)) bc=$((bc + mbc)) bt=$((bt + mbt))
	echo "cli/ (the tool), lines never run and branches never taken:"
	cat "$work/cli.missed" "$work/cli_main.missed"
	echo "cli: $lc of $lt lines run, $bc of $bt branches taken"
	echo "cli: lines $(pct "$lc" "$lt")%, branches $(pct "$bc" "$bt")%"
fi

read -r lc lt bc bt <"$work/libkern.totals"
cat "$work/libkern.missed"
level=$(sed -n 's/^VORN_COVERAGE_LEVEL:STRING=//p' "$build/CMakeCache.txt")
target=$(sed -n 's/^VORN_TARGET:[A-Z]*=//p' "$build/CMakeCache.txt")
echo "lib/libkern (${target:-this machine}, -${level:-O2}): $lc of $lt lines run, $bc of $bt branches taken"
echo "coverage: lines $(pct "$lc" "$lt")%, branches $(pct "$bc" "$bt")%"
[ "$lc" -eq "$lt" ] && [ "$bc" -eq "$bt" ]
