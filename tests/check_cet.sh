#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# x86-64: a program built with -fcf-protection=full links libvorn.a under
# -z cet-report=error, which refuses any object without the IBT and SHSTK
# marking, runs, and is marked itself; and the same link with one unmarked
# object planted among them fails, so that the check is seen to bite.
#   check_cet.sh CC INCLUDE_DIR LIBVORN_A READELF SOURCE
set -u
cc=$1 include=$2 archive=$3 readelf=$4 src=$5
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vorn-cet.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

cflags="-std=c11 -O2 -Wall -Wextra -Werror -ffreestanding -fno-stack-protector -mgeneral-regs-only"
link="-nostdlib -static -no-pie -Wl,-z,cet-report=error"
# shellcheck disable=SC2086 # lists of options
"$cc" $cflags -fcf-protection=full -I"$include" -c "$src" -o "$tmp/caller.o" || fail "cet_caller.c does not compile"
# shellcheck disable=SC2086
"$cc" $link "$tmp/caller.o" "$archive" -o "$tmp/caller" 2>"$tmp/link.err" ||
	fail "a -z cet-report=error program does not link libvorn.a: $(cat "$tmp/link.err")"
"$tmp/caller" || fail "the program linked with libvorn.a exited $?"
"$readelf" -n "$tmp/caller" | grep -qF 'x86 feature: IBT, SHSTK' || fail "the program lost its marking"

printf 'int unmarked(int x) { return x + 1; }\n' >"$tmp/unmarked.c"
# shellcheck disable=SC2086
"$cc" $cflags -fcf-protection=none -c "$tmp/unmarked.c" -o "$tmp/unmarked.o"
# shellcheck disable=SC2086
if "$cc" $link "$tmp/caller.o" "$tmp/unmarked.o" "$archive" -o "$tmp/planted" 2>"$tmp/planted.err"; then
	fail "-z cet-report=error linked an unmarked object"
fi
grep -q 'unmarked\.o: error: missing IBT and SHSTK properties' "$tmp/planted.err" ||
	fail "the planted link failed otherwise: $(cat "$tmp/planted.err")"
echo "cet: a -fcf-protection=full program links libvorn.a under -z cet-report=error and runs; an unmarked object fails that link"
