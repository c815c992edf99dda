#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# libvorn exports vornns_strnvisx and nothing else, needs nothing, carries no
# text relocation or writable data of its own, and nowhere carries the
# unprefixed name.
#   check_library.sh NM READELF LIBVORN_SO LIBVORN_A
set -u
nm=$1 readelf=$2 so=$3 ar=$4
failed=0
fail() { echo "FAIL: $*"; failed=1; }

exported=$("$nm" -D --defined-only "$so" | awk '{ print $NF }')
[ "$exported" = vornns_strnvisx ] || fail "libvorn.so exports: $(echo $exported)"
imported=$("$nm" -D --undefined-only "$so")
[ -z "$imported" ] || fail "libvorn.so needs: $imported"
if "$readelf" -d "$so" | grep -q TEXTREL; then fail "libvorn.so has text relocations"; fi
archived=$("$nm" --defined-only -g "$ar" | awk 'NF == 3 { print $3 }')
[ "$archived" = vornns_strnvisx ] || fail "libvorn.a defines: $(echo $archived)"
for lib in "$so" "$ar"; do
	if "$nm" -a "$lib" | awk '{ print $NF }' | grep -qx strnvisx; then
		fail "$lib carries the unprefixed name strnvisx"
	fi
done
# Allocated, writable and not empty, but for what the dynamic linker writes.
data=$("$readelf" -SW "$so" | sed -n 's/^ *\[ *[0-9]*\] //p' |
	awk 'NF == 10 && $7 ~ /W/ && $7 ~ /A/ && $5 !~ /^0+$/ { print $1 }' |
	grep -v -x -E '\.dynamic|\.got|\.got\.plt')
[ -z "$data" ] || fail "libvorn.so has writable data: $data"

[ $failed -eq 0 ] && echo "library checks passed: libvorn.so and libvorn.a export vornns_strnvisx alone"
exit $failed
