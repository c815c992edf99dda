#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# What strnvisx makes of a device's identification record: three fields of
# 16 bytes (vendor, model, serial), padded with spaces, NULs and 0xFF, with a
# backslash, control bytes and a byte above 0x7F in them.
# Usage: demo.sh TOOL SAMPLE
tool=$1 sample=$2
show() {
	echo "\$ strnvisx $*"
	"$tool" "$@"
	status=$?
	[ $status -eq 0 ] || echo "(exit status $status)"
	echo
}
echo "The sample, $sample, byte by byte:"
od -An -c "$sample"
echo
echo "Without options only backslashes change (cat -v shows the raw control"
echo "bytes as ^A, ^?, ^J, and bytes above 0x7F as M-...):"
echo "\$ strnvisx -w 16 $sample | cat -v"
"$tool" -w 16 "$sample" | cat -v
echo
echo "Octal escapes make every byte printable (but 0x7F, DEL, which passes as"
echo "itself and most terminals do not show); trimming drops the pad:"
show -o -w 16 "$sample"
show -o -t -w 16 "$sample"
echo "Into a destination of 8 bytes, as a caller with char buf[8] sees it:"
show -o -t -w 16 -s 8 "$sample"
echo "Bytes from the command line:"
echo "\$ strnvisx -o -t -x '20 41 0a 5c 20'"
"$tool" -o -t -x '20 41 0a 5c 20'
