#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# libvorn exports vornns_strnvisx at VORN_1.0 and nothing else, needs nothing, carries no
# text relocation or writable data of its own, and nowhere carries the
# unprefixed name.  Where the target marks libvorn for control-flow
# protection, both libraries carry the note that readelf -n shows as
# PROPERTY, and the exported entry begins with an instruction that matches
# ENTRY (an extended regular expression).
#   check_library.sh NM READELF OBJDUMP LIBVORN_SO LIBVORN_A [PROPERTY ENTRY]
set -u
nm=$1 readelf=$2 objdump=$3 so=$4 ar=$5 property=${6:-} entry=${7:-}
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# The one symbol, in the version node VORN_1.0 (whose own absolute symbol,
# type A, is the node's and no code's).
exported=$("$nm" -D --defined-only "$so" | awk '$2 != "A" { print $NF }')
[ "$exported" = vornns_strnvisx@@VORN_1.0 ] || fail "libvorn.so exports: $(echo $exported)"
imported=$("$nm" -D --undefined-only "$so")
[ -z "$imported" ] || fail "libvorn.so needs: $imported"
if "$readelf" -d "$so" | grep -q TEXTREL; then fail "libvorn.so has text relocations"; fi
# Hidden symbols, such as the PC thunks GCC adds to 32-bit x86 code that is
# position-independent (__x86.get_pc_thunk.*), bind only inside a link.
# The name is the last field: 64-bit PowerPC puts "[<localentry>: 8]" in
# front of the section's.
archived=$("$readelf" -sW "$ar" | awk '($5 == "GLOBAL" || $5 == "WEAK") && $6 != "HIDDEN" && $(NF - 1) != "UND" { print $NF }')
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

marked=
if [ -n "$property" ]; then
	for lib in "$so" "$ar"; do
		# GNU's readelf and objdump, or LLVM's, which space their lines
		# otherwise.
		"$readelf" -n "$lib" | tr -s ' \t' '  ' | grep -qF "Properties: $property" ||
			fail "$lib is not marked '$property': $("$readelf" -n "$lib" | grep Properties: | paste -sd ';')"
		first=$("$objdump" -d --no-show-raw-insn "$lib" |
			awk '/^[0-9a-f]+ <vornns_strnvisx>:$/ { found = 1; next }
				found && sub(/^ *[0-9a-f]+:[ \t]+/, "") { print; exit }')
		printf '%s\n' "$first" | grep -qE -- "$entry" ||
			fail "vornns_strnvisx in $lib begins with '$first', not /$entry/"
	done
	marked=", marked '$property'"
fi

[ $failed -eq 0 ] && echo "library checks passed: libvorn.so and libvorn.a export vornns_strnvisx alone$marked"
exit $failed
