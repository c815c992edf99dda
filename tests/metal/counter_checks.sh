#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# The kernels of a target that must fail, each for its own reason, so that
# a pass of the others means something:
#   FPU trap    metal_probe executes one FP instruction, which must trap as
#               the entry's metal-fpu-trap says
#   overrun     the routine writes one byte past dst now and then, which the
#               guard page after the destination window must catch
#   no timer    the timer never starts, so the run fails its count
# then the port's own (the entry's metal-check scripts, in its folder, each
# given the kernels' folder).
#   counter_checks.sh ENTRY DIR     DIR: the build's tests/metal/<port>
set -u
entry=$1 dir=$2
here=$(dirname "$0")
targets="sh $here/../../tools/targets"
port=$($targets get "$entry" metal-port) || exit 2
fpu_trap=$($targets get "$entry" metal-fpu-trap)
failed=0
expect() {
	sh "$here/expect_failure.sh" "$1" "$2" "$entry" "$dir/metal_${port}_$3" || failed=1
}

expect "FPU trap" "^metal $entry: trap: ($fpu_trap).* during metal_probe" fpu_probe
expect "overrun" "^metal $entry: trap: .*\\(the guard page after the destination window\\), during random call" overrun
expect "no timer" "^metal $entry: FAILED: no timer interrupt arrived" no_timer
for check in $($targets get "$entry" metal-check); do
	sh "$here/$port/$check" "$dir" || failed=1
done
exit $failed
