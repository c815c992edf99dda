#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# Boots a test kernel under qemu-system and judges its run.
#   run.sh ARCH KERNEL        ARCH: x86-64, aarch64, riscv64 or mips
# The kernel's serial console goes to standard output.  The run passes when
# qemu leaves with the kernel's pass status and the last line printed is the
# closing line with 0 failed; a hang ends at the timeout (METAL_TIMEOUT
# seconds, default 60) and fails, and -no-reboot turns a triple fault or a
# reset into an exit, which fails too.  The last line of output is this
# script's verdict.
set -u
arch=$1 kernel=$2
limit=${METAL_TIMEOUT:-60}

case $arch in
x86-64)
	# isa-debug-exit: qemu's status is (value << 1) | 1, 33 for the kernel's pass.
	set -- qemu-system-x86_64 -machine pc -m 64M \
		-device isa-debug-exit,iobase=0xf4,iosize=4 -kernel "$kernel"
	pass_status=33
	;;
aarch64)
	# Left by PSCI SYSTEM_OFF (status 0) or by a semihosting exit with the
	# kernel's code; either way the closing line decides as well.
	set -- qemu-system-aarch64 -machine virt -cpu cortex-a57 -m 128M \
		-semihosting-config enable=on,target=native -kernel "$kernel"
	pass_status=0
	;;
riscv64)
	# qemu's default firmware, OpenSBI, starts the kernel in S-mode; the
	# board's test device leaves qemu with 0 for a pass and 1 for a failure.
	set -- qemu-system-riscv64 -machine virt -m 128M -kernel "$kernel"
	pass_status=0
	;;
mips)
	# qemu's boot stub starts the kernel in kseg0; the board's reset
	# register, with -no-reboot, leaves qemu with status 0 whether the run
	# passed or not.  Guest time counted in instructions (-icount) is
	# slower to emulate: the run takes longer than the others.
	set -- qemu-system-mips -M malta -cpu 24Kf -m 128M -icount shift=3,sleep=off \
		-kernel "$kernel"
	pass_status=0
	limit=${METAL_TIMEOUT:-150}
	;;
*)
	echo "run.sh: unknown architecture '$arch' (x86-64, aarch64, riscv64 or mips)" >&2
	exit 2
	;;
esac
[ -f "$kernel" ] || { echo "run.sh: no kernel at $kernel" >&2; exit 2; }

log=$(mktemp)
trap 'rm -f "$log" "$log.status"' EXIT
start=$(date +%s.%N)
{
	timeout -k 5 "$limit" "$@" -nodefaults -no-reboot -display none -serial stdio </dev/null
	echo $? >"$log.status"
} | tee "$log"
status=$(cat "$log.status")
took=$(echo "$start $(date +%s.%N)" | awk '{ printf "%.1f s", $2 - $1 }')

verdict() {
	echo "run.sh: metal $arch $1 ($took, $kernel)"
}
last=$(tail -n 1 "$log")
closing="^metal $arch: [0-9]+ passed, [0-9]+ failed, [0-9]+ interrupts\$"
if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
	verdict "FAILED: no exit within $limit s"
elif ! echo "$last" | grep -Eq "$closing"; then
	verdict "FAILED: qemu exited with status $status without the closing line"
elif grep -q "^metal $arch: trap: " "$log"; then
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
