#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# The release tarball: made again, it has the same bytes, and its SHA-256
# file checks; unpacked where no git repository is, with no git command and,
# where this machine allows a process a network of its own, no network, it
# makes the same tarball again from itself, and make install puts the
# release where PREFIX and DESTDIR say, the tool runs from there, and make
# uninstall takes it all away.  (make deb builds and tests it the same way.)
#   check_dist.sh TARBALL [JOBS]
set -eu
tarball=$(cd "$(dirname "$1")" && pwd)/$(basename "$1") jobs=${2:-2}
top=$(cd "$(dirname "$0")/.." && pwd)
name=$(basename "$tarball" .tar.gz)
version=${name#vorn-}
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vorn-dist.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

sh "$top/tools/dist.sh" "$tmp/again" >/dev/null
cmp "$tarball" "$tmp/again/$name.tar.gz" || fail "make dist made other bytes the second time"
(cd "$(dirname "$tarball")" && sha256sum -c --quiet "$name.tar.gz.sha256") || fail "the SHA-256 does not check"
echo "dist: made twice, the same $(wc -c <"$tarball") bytes; sha256sum -c passes"

# No git: a command of that name that fails, and no repository above.
mkdir -p "$tmp/bin" "$tmp/unpacked"
printf '#!/bin/sh\necho "git: not in a release tarball" >&2\nexit 127\n' >"$tmp/bin/git"
chmod +x "$tmp/bin/git"
tar -C "$tmp/unpacked" -xzf "$tarball"
src=$tmp/unpacked/$name
[ ! -e "$src/.git" ] || fail "the tarball holds .git"
isolate=
if unshare -n true 2>/dev/null; then isolate="unshare -n"; else echo "dist: no network namespace here; the network stays"; fi
in_tarball() { # COMMAND...
	(cd "$src" && PATH="$tmp/bin:$PATH" GIT_CEILING_DIRECTORIES="$tmp" $isolate "$@")
}

in_tarball sh tools/dist.sh "$tmp/again-from-tarball" >/dev/null
cmp "$tarball" "$tmp/again-from-tarball/$name.tar.gz" || fail "the tarball made from itself has other bytes"
echo "dist: made again from the unpacked tarball, with no git: the same bytes"

root=$tmp/root
in_tarball make -s install PREFIX=/usr DESTDIR="$root" JOBS="$jobs" >"$tmp/install.log" 2>&1 ||
	{ tail -30 "$tmp/install.log"; fail "make install from the tarball failed"; }
for f in usr/bin/strnvisx usr/include/vorn/vorn.h usr/share/doc/vorn/README.md usr/share/doc/vorn/NEWS \
	usr/share/doc/vorn/LICENSE usr/share/man/man1/strnvisx.1 usr/share/man/man3/vornns_strnvisx.3 \
	usr/share/vorn/kernel/strnvisx.cpp; do
	[ -f "$root/$f" ] || fail "make install put no $f"
done
libdir=$(dirname "$(find "$root/usr/lib" -name vorn.pc)")/..
[ -f "$libdir/libvorn.so.${version%%.*}" ] || fail "make install put no libvorn.so.${version%%.*}"
grep -qx 'prefix=/usr' "$libdir/pkgconfig/vorn.pc" || fail "the installed vorn.pc names another prefix"
said=$("$root/usr/bin/strnvisx" --version | head -1)
[ "$said" = "strnvisx (vorn) $version" ] || fail "the installed tool says '$said'"
in_tarball make -s uninstall PREFIX=/usr DESTDIR="$root" JOBS="$jobs" >"$tmp/uninstall.log" 2>&1 ||
	{ tail -30 "$tmp/uninstall.log"; fail "make uninstall from the tarball failed"; }
left=$(find "$root" ! -type d)
[ -z "$left" ] || fail "make uninstall left $(echo $left)"
echo "dist: from the tarball, make install PREFIX=/usr DESTDIR=... installed $version and make uninstall removed it all"
