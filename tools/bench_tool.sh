#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# The tool against the programs a user would reach for, side by side on the
# same text: strnvisx -o and strnvisx against cat -v, strnvisx -d against
# xxd -r -p (each decoding to the same bytes).  The text is made from files
# on this machine (documentation, headers, logs), repeated to the size
# asked; each command writes to a file, as a redirection does, and then to a
# pipe that another program reads, and the figure is the median of the runs'
# wall times.  With hyperfine installed it
# times the runs; without (or with BENCH_RUNNER=loop), a loop of its own.  Speed is shown here, by
# a run, never by a test: the numbers vary with the machine.
# Usage: bench_tool.sh TOOL [MEGABYTES [RUNS]]
set -eu
tool=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
mb=${2:-200} runs=${3:-10}
work=$(mktemp -d "${TMPDIR:-/tmp}/vorn-bench-tool.XXXXXX")
trap 'rm -rf "$work"' EXIT
text=$work/text.bin
size=$((mb * 1024 * 1024))

# Text as a machine has it: a newline every 40-odd bytes, tabs, some UTF-8.
find /usr/share/doc /usr/include /var/log -type f \( -name '*.h' -o -name '*.txt' -o -name 'README*' \
	-o -name 'copyright' -o -name '*.md' -o -name '*.log' \) -size -2M 2>/dev/null |
	head -n 200000 | xargs cat 2>/dev/null | head -c "$size" >"$work/seed" || true
[ -s "$work/seed" ] || { echo "bench_tool: no text found on this machine"; exit 1; }
: >"$text"
while [ "$(wc -c <"$text")" -lt "$size" ]; do
	cat "$work/seed" >>"$text"
done
head -c "$size" "$text" >"$work/t" && mv "$work/t" "$text"
lines=$(wc -l <"$text")
"$tool" -o "$text" >"$work/text.o"
have_xxd=$(command -v xxd >/dev/null 2>&1 && echo yes || true)
[ -z "$have_xxd" ] || xxd -p "$text" >"$work/text.hex"
echo "$mb MB of text, $lines lines ($((size / lines)) bytes a line), $runs runs each"

# median_ms COMMAND...: the median wall time of the runs, in ms, with the
# output to $target: "file" or "pipe".
median_ms() {
	if [ "${BENCH_RUNNER:-}" != loop ] && command -v hyperfine >/dev/null 2>&1; then
		if [ "$target" = file ]; then to=$work/out; else to=pipe; fi
		hyperfine -N -w 2 -r "$runs" --output="$to" --export-json "$work/h.json" "$*" >/dev/null 2>&1
		python3 -c 'import json,sys; print(round(json.load(open(sys.argv[1]))["results"][0]["median"] * 1000))' \
			"$work/h.json"
		return
	fi
	i=-1 # the first run warms the caches
	while [ "$i" -lt "$runs" ]; do
		s=$(date +%s%N)
		if [ "$target" = file ]; then "$@" >"$work/out"; else "$@" | cat >/dev/null; fi
		e=$(date +%s%N)
		[ "$i" -lt 0 ] || echo $(((e - s) / 1000000))
		i=$((i + 1))
	done | sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
row() { printf '%-30s %6s ms\n' "$1" "$2"; }
for target in file pipe; do
	echo "output to a $target:"
	o=$(median_ms "$tool" -o "$text")
	cv=$(median_ms cat -v "$text")
	plain=$(median_ms "$tool" "$text")
	d=$(median_ms "$tool" -d "$work/text.o")
	row "  strnvisx -o" "$o"
	row "  cat -v" "$cv"
	row "  strnvisx" "$plain"
	row "  strnvisx -d (of the -o text)" "$d"
	if [ -n "$have_xxd" ]; then
		x=$(median_ms xxd -r -p "$work/text.hex")
		row "  xxd -r -p (of xxd -p)" "$x"
	fi
	echo "  cat -v / strnvisx -o: $(ratio "$cv" "$o")x; cat -v / strnvisx: $(ratio "$cv" "$plain")x${have_xxd:+; xxd -r -p / strnvisx -d: $(ratio "$x" "$d")x}"
done
