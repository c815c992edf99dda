#!/bin/sh
# Runs the native suite of a coverage build and reports line and branch
# coverage of lib/libkern, as its last line:
#   coverage: lines L%, branches B%
# Branches count as covered when taken at least once.  Anything short of 100%
# is listed, and fails the run.
# Usage: coverage.sh BUILD_DIR JOBS
set -eu
build=$(cd "$1" && pwd) jobs=$2
src=$(cd "$(dirname "$0")/.." && pwd)
find "$build" -name '*.gcda' -delete
(cd "$build" && ctest -j "$jobs" --output-on-failure >/dev/null) || {
	echo "coverage: the suite failed; run ctest in $build"
	exit 1
}
work=$(mktemp -d "${TMPDIR:-/tmp}/vorn-coverage.XXXXXX")
trap 'rm -rf "$work"' EXIT
objdir=$build/lib/libkern/CMakeFiles/kern.dir
cd "$work"
for f in "$src"/lib/libkern/*.cpp; do
	gcov -b -c -o "$objdir/$(basename "$f").o" "$f"
done >summary 2>&1

# gcov's summary: "File '...'", "Lines executed:P% of N",
# "Taken at least once:P% of N", per file; only lib/libkern counts.
awk -v dir="$src/lib/libkern/" '
	/^File / { f = $2; gsub("\047", "", f); mine = index(f, dir) == 1; next }
	/^Creating / { mine = 0 }
	mine && /^Lines executed:/ { split($0, a, /[:% ]+/); lt += a[5]; lc += a[3] * a[5] / 100 }
	mine && /^Taken at least once:/ { split($0, a, /[:% ]+/); bt += a[7]; bc += a[5] * a[7] / 100 }
	END {
		printf "%d %d %d %d\n", lc + 0.5, lt, bc + 0.5, bt > "totals"
	}' summary
read lc lt bc bt <totals
for g in *.gcov; do
	[ -f "$src/lib/libkern/${g%.gcov}" ] || continue
	# Lines never run, and branches never taken, with their line numbers.
	awk -F: '
		/^ *#####:/ { print "  line " $2 + 0 " never runs:" substr($0, index($0, $3)) }
		/^ *[0-9]+\*?:/ { line = $2 + 0 }
		/^branch .*(never executed|taken 0%)/ { print "  line " line ": " $0 }' "$g"
done
pct() { awk -v c="$1" -v t="$2" 'BEGIN { printf "%.1f", t ? 100 * c / t : 100 }'; }
echo "lib/libkern: $lc of $lt lines run, $bc of $bt branches taken"
echo "coverage: lines $(pct "$lc" "$lt")%, branches $(pct "$bc" "$bt")%"
[ "$lc" -eq "$lt" ] && [ "$bc" -eq "$bt" ]
