#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# The last line of make check: what ran and passed, what was skipped, and
# what failed, read from the run's log, in which every suite ends with
# "== NAME: passed ==", a skipped one says "Skipping the NAME ...", a test
# kernel ends with "run.sh: metal ENTRY COMPILER passed", and make names each target
# that failed with "make[LEVEL]: *** [...: TARGET]".
# Only the targets of the make at LEVEL count: those of the builds' own
# makes, deeper down, are parts of them.
# Usage: check_verdict.sh LOG STATUS LEVEL
set -u
log=$1 status=$2 level=$3
join() { awk 'NF && !seen[$0]++' | paste -sd ';' - | sed 's/;/; /g'; }
list() { sed -n "$1" "$log" | join; }
# The native suite first, the others as they ended.
ran=$(sed -n 's/^== \(.*\): passed\(;.*\)\{0,1\} ==$/\1/p' "$log" | awk '/\(native\)$/ { print; next } { rest[++n] = $0 }
	END { for (i = 1; i <= n; i++) print rest[i] }' | join)
# Each target's kernels under its name, in the order the first ended:
# "x86_64 (gcc, clang)".
kernels=$(sed -n 's/^run\.sh: metal \([^ ]*\) \([^ ]*\) passed .*/\1 \2/p' "$log" | awk '
	!seen[$0]++ { if (!($1 in of)) order[++n] = $1; of[$1] = of[$1] (of[$1] == "" ? "" : ", ") $2 }
	END { for (i = 1; i <= n; i++) printf "%s%s (%s)", (i > 1 ? ", " : ""), order[i], of[order[i]] }')
proofs=$(grep -Eq 'word_proofs +\.+ +Passed' "$log" && echo "word proofs")
skipped=$(list 's/^Skipping the \(.*\) \(suite\|test kernel\)\.$/\1/p')
failed=$(sed -n "s/^[^ ]*make\\[$level\\]: \\*\\*\\* \\[[^]]*: \\([^]]*\\)\\].*/\\1/p" "$log" | join)
what="$ran${kernels:+; test kernels $kernels}${proofs:+; $proofs}"
if [ "$status" -eq 0 ] && [ -z "$failed" ]; then
	echo "make check: PASSED: ${what:-nothing}${skipped:+ -- skipped: $skipped}"
	exit 0
fi
echo "make check: FAILED: ${failed:-make exited with status $status}${what:+ -- passed: $what}${skipped:+ -- skipped: $skipped}"
exit 1
