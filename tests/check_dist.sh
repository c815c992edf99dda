#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# The release tarball: made again, it has the same bytes, and its SHA-256
# file checks; unpacked where no git repository is, with no git command and,
# where this machine allows a process a network of its own, no network, it
# makes the same tarball again from itself, and make install puts the
# release where PREFIX and DESTDIR say, the tool runs from there, and make
# uninstall, which builds nothing, takes it all away; reuse lint passes
# there with a build folder of any name.  (make deb builds the packages
# from it.)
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
[ ! -e "$src/debian" ] || fail "the tarball holds debian/, which distributions bring their own of"
isolate=
if unshare -n true 2>/dev/null; then isolate="unshare -n"; else echo "dist: no network namespace here; the network stays"; fi
in_tarball() { # COMMAND...
	(cd "$src" && PATH="$tmp/bin:$PATH" GIT_CEILING_DIRECTORIES="$tmp" $isolate "$@")
}

in_tarball sh tools/dist.sh "$tmp/again-from-tarball" >/dev/null
cmp "$tarball" "$tmp/again-from-tarball/$name.tar.gz" || fail "the tarball made from itself has other bytes"
echo "dist: made again from the unpacked tarball, with no git: the same bytes"

# The licence check, reuse lint, from the tarball with a build folder of a
# name of its own inside it, as cmake -B b (or debhelper's obj-<triplet>)
# leaves one.
in_tarball cmake -S . -B b -DVORN_BUILD_TESTS=OFF -DVORN_BUILD_BENCH=OFF >"$tmp/configure.log" 2>&1 ||
	{ tail -30 "$tmp/configure.log"; fail "cmake -B b in the tarball failed"; }
st=0
in_tarball sh tests/check_spdx.sh . >"$tmp/spdx.log" 2>&1 || st=$?
case $st in
0) echo "dist: in the unpacked tarball, with its build folder b/: $(head -1 "$tmp/spdx.log")" ;;
77) cat "$tmp/spdx.log" ;;
*) cat "$tmp/spdx.log"; fail "the licence check fails in the unpacked tarball" ;;
esac
rm -rf "$src/b"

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
# Staged for /usr, the tool has no run path: there its library is where
# the dynamic linker looks anyway.
if readelf -d "$root/usr/bin/strnvisx" | grep -Eq 'RPATH|RUNPATH'; then fail "the tool installed under /usr has a run path"; fi
said=$(LD_LIBRARY_PATH=$libdir "$root/usr/bin/strnvisx" --version | head -1)
[ "$said" = "strnvisx (vorn) $version" ] || fail "the installed tool says '$said'"
# make uninstall builds nothing, even with a source newer than the build.
touch "$src/lib/libkern/strnvisx.cpp"
in_tarball make -s uninstall PREFIX=/usr DESTDIR="$root" JOBS="$jobs" >"$tmp/uninstall.log" 2>&1 ||
	{ tail -30 "$tmp/uninstall.log"; fail "make uninstall from the tarball failed"; }
[ -z "$(find "$src/build-install/bin/strnvisx" -newer "$src/lib/libkern/strnvisx.cpp")" ] ||
	fail "make uninstall built the tool again"
if grep -q 'Building\|Linking' "$tmp/uninstall.log"; then fail "make uninstall built: $(grep -m1 'Building\|Linking' "$tmp/uninstall.log")"; fi
left=$(find "$root" ! -type d)
[ -z "$left" ] || fail "make uninstall left $(echo $left)"
echo "dist: from the tarball, make install PREFIX=/usr DESTDIR=... installed $version and make uninstall removed it all"
