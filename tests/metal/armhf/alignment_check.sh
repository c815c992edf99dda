#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# armhf's own check: with alignment checked (SCTLR.A), every misaligned
# access faults, which qemu-user never shows.  The routine's no-unaligned
# variant, for cores and early boot code without misaligned access, must
# then pass its run; the default build, which reads words at any address,
# must fault, or the check would show nothing.
#   alignment_check.sh DIR      DIR: the build's tests/metal/armhf
set -u
dir=$1
here=$(dirname "$0")
failed=0

out=$(sh "$here/../run.sh" armhf "$dir/metal_armhf_no_unaligned" no-unaligned 2>&1) || failed=1
if [ $failed -eq 0 ]; then
	echo "alignment checked: the no-unaligned variant's run passed"
else
	echo "alignment checked: the no-unaligned variant's run FAILED, but it must pass:"
fi
echo "$out" | grep -E '^metal armhf: ([0-9]+ passed|trap|FAILED)|^  [a-z]|^run.sh' | head -n 8 |
	sed 's/^/    /'

sh "$here/../expect_failure.sh" "alignment checked, default build" \
	'^metal armhf: trap: data abort: misaligned access .* during ' armhf \
	"$dir/metal_armhf_misaligned" || failed=1
exit $failed
