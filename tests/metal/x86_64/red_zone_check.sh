#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# The red-zone failure check: the x86-64 kernel with the routine compiled
# without -mno-red-zone must fail its run.  That can only happen when that
# object keeps something below %rsp, where the timer's frame lands, so this
# first says whether it does at all.
#   red_zone_check.sh DIR      DIR: the build's tests/metal/x86_64
# DIR/red_zone.env, written by CMake, names objdump and the objects.
set -u
dir=$1
. "$dir/red_zone.env"
here=$(dirname "$0")

# Reads and writes at a negative offset from %rsp, lea included.
below_rsp() {
	"$objdump" -d --no-show-raw-insn "$1" | grep -cE -- '-0x[0-9a-f]+\(%rsp\)'
}
unprotected=$(below_rsp "$red_zone_object")
protected=$(below_rsp "$kernel_object")
if [ "$unprotected" -eq 0 ]; then
	echo "red zone allowed: the routine built without -mno-red-zone has no instruction below %rsp"
	echo "    (the kernel's build: $protected), so this check has nothing to show"
else
	echo "red zone allowed: the routine built without -mno-red-zone has $unprotected instructions below %rsp"
	echo "    (the kernel's build: $protected)"
fi

# A call gone wrong, a trap or a hang; not, say, a timer that never fired.
failure='^metal x86_64: (FAILED .* call [0-9]+|trap: )|no exit within'
if sh "$here/../expect_failure.sh" "red zone allowed" "$failure" x86_64 "$dir/metal_x86_64_red_zone"; then
	exit 0
fi
if [ "$unprotected" -eq 0 ]; then
	echo "red zone allowed: the object never uses the red zone, so no kernel can fail on it;"
	echo "    the check fails rather than pass without having shown anything"
fi
exit 1
