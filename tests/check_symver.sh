#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# libvorn.so.1 exports vornns_strnvisx in the version node VORN_1.0, and a
# program linked against vorn 1.0.0's library, which exported it without a
# version, still runs against it: such a library is made again here, from
# the same object and 1.0.0's version script, which had no node.  A program
# linked against the new library asks for VORN_1.0.
#   check_symver.sh CC READELF LIBVORN_SO VORN_OBJECT INCLUDE_DIR
set -eu
cc=$1 readelf=$2 so=$3 obj=$4 include=$5
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vorn-symver.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$readelf" -W --dyn-syms "$so" | grep -q ' vornns_strnvisx@@VORN_1\.0$' ||
	fail "libvorn.so does not export vornns_strnvisx@@VORN_1.0"

mkdir "$tmp/old" "$tmp/new"
printf '{\n\tglobal: vornns_strnvisx;\n\tlocal: *;\n};\n' >"$tmp/old.map"
"$cc" -shared -nostdlib -Wl,-soname,libvorn.so.1 -Wl,--version-script="$tmp/old.map" \
	-o "$tmp/old/libvorn.so.1" "$obj"
ln -s libvorn.so.1 "$tmp/old/libvorn.so"
# (GNU readelf says there is none, llvm-readelf says nothing.)
if "$readelf" -V "$tmp/old/libvorn.so.1" | grep -q 'Version definition'; then
	fail "the 1.0.0-like library has version information"
fi
cp "$so" "$tmp/new/libvorn.so.1"
ln -s libvorn.so.1 "$tmp/new/libvorn.so"

cat >"$tmp/prog.c" <<'C'
#include <string.h>
#include <vorn.h>
int main(void)
{
	char out[16];
	return vornns_strnvisx(out, sizeof out, "A\n\\", 3, STRNVISX_OCTAL) != 0 || strcmp(out, "A\\012\\\\") != 0;
}
C
"$cc" -I"$include" -o "$tmp/prog-1.0.0" "$tmp/prog.c" -L"$tmp/old" -lvorn
"$cc" -I"$include" -o "$tmp/prog-1.0.1" "$tmp/prog.c" -L"$tmp/new" -lvorn
if "$readelf" -V "$tmp/prog-1.0.0" | grep -q VORN_1.0; then fail "the program linked against 1.0.0 asks for VORN_1.0"; fi
"$readelf" -V "$tmp/prog-1.0.1" | grep -q 'Name: VORN_1.0' || fail "the program linked now does not ask for VORN_1.0"

LD_LIBRARY_PATH=$tmp/old "$tmp/prog-1.0.0" || fail "the 1.0.0 program against the 1.0.0 library"
LD_LIBRARY_PATH=$tmp/new "$tmp/prog-1.0.0" || fail "the 1.0.0 program against this library"
LD_LIBRARY_PATH=$tmp/new "$tmp/prog-1.0.1" || fail "the program linked now against this library"
echo "symbol version: vornns_strnvisx@@VORN_1.0; a program linked against 1.0.0's unversioned symbol runs against it"
