#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# Runs a kernel that must fail, and passes when it does: a check that the
# kernels can fail at all.
#   expect_failure.sh LABEL PATTERN ENTRY KERNEL
# The run must fail, and when PATTERN (an extended regular expression) is
# not empty, some line of its output must match it, so that the run fails
# for the reason the check is about.  One line says which it was, and the
# kernel's own lines say what caught it.
set -u
label=$1 pattern=$2 entry=$3 kernel=$4
here=$(dirname "$0")

out=$(sh "$here/run.sh" "$entry" "$kernel" 2>&1)
passed=$?
reason=$(echo "$out" | tail -n 1 | sed 's/^run.sh: metal [^ ]* [^ ]* FAILED: //')
# The lines that say what went wrong, as the kernel printed them (and not
# the banner of a firmware that ran first).
what=$(echo "$out" | grep -E '^metal .*(trap|FAILED)|^  [a-z]' | head -n 6 | sed 's/^/    /')

if [ $passed -eq 0 ]; then
	echo "$label: run PASSED, but it must fail"
	echo "$out" | tail -n 5 | sed 's/^/    /'
	exit 1
fi
if [ -n "$pattern" ] && ! echo "$out" | grep -Eq "$pattern"; then
	echo "$label: run failed, but not as this check expects (no line matches '$pattern'):"
	echo "$out" | tail -n 8 | sed 's/^/    /'
	exit 1
fi
echo "$label: run failed, as it must: $reason"
[ -z "$what" ] || echo "$what"
exit 0
