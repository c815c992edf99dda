#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# Puts a shipped object into a module as kbuild would have compiled it:
# copies it, runs the tree's objtool on it, which must say nothing, and
# checks that objtool wrote the object's ORC unwind data.
#   ship.sh SHIPPED OBJECT READELF [OBJTOOL ARGUMENTS...]
# Without objtool (a tree configured without it) the object is only copied.
set -u
shipped=$1 object=$2 readelf=$3
shift 3
rm -f "$object.objtool"
cat "$shipped" >"$object" || exit 1
[ $# -gt 0 ] || exit 0

name=$(basename "$object")
tool=$1
shift
said=$("$tool" "$@" "$object" 2>&1)
status=$?
if [ $status -ne 0 ] || [ -n "$said" ]; then
	[ -z "$said" ] || echo "$said" | sed 's/^/    /'
	echo "objtool $* $name: not silent (status $status); the object was not built with the tree's flags"
	rm -f "$object"
	exit 1
fi
# Each ORC entry is an instruction address, 4 bytes in .orc_unwind_ip.
entries=$("$readelf" -S -W "$object" | sed 's/^ *\[ *[0-9]*\] *//' |
	awk '$1 == ".orc_unwind_ip" { print int(("0x" $5) / 4) }')
if [ -z "$entries" ] || [ "$entries" -eq 0 ]; then
	echo "objtool $* $name: silent, but it wrote no ORC data"
	rm -f "$object"
	exit 1
fi
# The line is kept beside the object, for whoever reports on the build.
echo "  objtool $* $name: silent, $entries ORC entries" | tee "$object.objtool"
