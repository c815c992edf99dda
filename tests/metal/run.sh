#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# Boots a test kernel under qemu-system and judges its run.
#   run.sh ENTRY KERNEL [COMPILER]
# ENTRY is the target's entry in targets/, whose metal-* lines give the
# qemu command (metal-qemu, before -kernel), qemu's status for a pass
# (metal-pass) and the seconds a run may take (metal-timeout; METAL_TIMEOUT
# overrides it).  COMPILER (gcc, or clang for the kernel with the Clang
# object) names the kernel in the verdict.
# qemu counts time in instructions (-icount, unless the entry's command
# sets it otherwise): one nanosecond an instruction, so a timer's period is
# a number of instructions and the interrupts that land inside calls are the
# same on every machine, however busy.
# The kernel's serial console goes to standard output, qemu's own
# warnings to standard error once the run is over.  The run passes when
# qemu leaves with the pass status and the last line printed is the closing
# line with 0 failed; a hang ends at the timeout and fails, and -no-reboot
# turns a triple fault or a reset into an exit, which fails too.  The last
# line of output is this script's verdict.
set -u
[ $# -ge 2 ] && [ $# -le 3 ] || { echo "usage: run.sh ENTRY KERNEL [gcc|clang]" >&2; exit 2; }
entry=$1 kernel=$2 compiler=${3:-gcc}
here=$(dirname "$0")
targets="sh $here/../../tools/targets"
qemu=$($targets get "$entry" metal-qemu) || exit 2
[ -n "$qemu" ] || { echo "run.sh: targets/$entry names no test kernel (metal-qemu)" >&2; exit 2; }
pass_status=$($targets get "$entry" metal-pass)
limit=${METAL_TIMEOUT:-$($targets get "$entry" metal-timeout)}
limit=${limit:-120}
case " $qemu " in *" -icount "*) ;; *) qemu="$qemu -icount shift=0,sleep=off" ;; esac
[ -f "$kernel" ] || { echo "run.sh: no kernel at $kernel" >&2; exit 2; }

log=$(mktemp)
trap 'rm -f "$log" "$log.status" "$log.err"' EXIT
start=$(date +%s.%N)
{
	# shellcheck disable=SC2086 # the entry's command, split into words
	timeout -k 5 "$limit" $qemu -kernel "$kernel" -nodefaults -no-reboot -display none \
		-serial stdio </dev/null 2>"$log.err"
	echo $? >"$log.status"
} | tee "$log"
# qemu's own messages come after the console's, never inside one of its lines.
sed 's/^/qemu: /' "$log.err" >&2
status=$(cat "$log.status")
took=$(echo "$start $(date +%s.%N)" | awk '{ printf "%.1f s", $2 - $1 }')

verdict() {
	echo "run.sh: metal $entry $compiler $1 ($took, $kernel)"
}
last=$(tail -n 1 "$log")
closing="^metal $entry: [0-9]+ passed, [0-9]+ failed, [0-9]+ interrupts\$"
if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
	verdict "FAILED: no exit within $limit s"
elif ! echo "$last" | grep -Eq "$closing"; then
	verdict "FAILED: qemu exited with status $status without the closing line"
elif grep -q "^metal $entry: trap: " "$log"; then
	verdict "FAILED: a trap ended the run"
elif ! echo "$last" | grep -q ' 0 failed,'; then
	verdict "FAILED: $(echo "$last" | sed 's/.* passed, \([0-9]*\) failed.*/\1/') failed"
elif echo "$last" | grep -q ': 0 passed,'; then
	verdict "FAILED: no call ran"
elif [ "$status" -ne "$pass_status" ]; then
	verdict "FAILED: qemu exited with status $status, not the pass status $pass_status"
else
	verdict "passed"
	exit 0
fi
exit 1
