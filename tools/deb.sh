#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# make deb: the Debian source and binary packages of the release tarball,
# built as the archive builds them.  The tarball is the .orig.tar.gz as it
# is, byte for byte, and the tree's debian/ the packaging beside it.  In a
# fresh Debian 12 build root (tools/buildroot.sh: the buildd variant and the
# Build-Depends alone, cached in CACHE) the source package is made with
# dpkg-source, then unpacked and built twice by dpkg-buildpackage -us -uc -b,
# with no network, in two folders of different names, the second time in
# another time zone, with another umask and without the tests; the .deb files
# of both builds must have the same SHA-256.  They land in OUT with the .dsc,
# the .changes files and the build logs, and lintian --pedantic reviews the
# .dsc, the .changes and every .deb: any error or warning fails.  As root
# (chroot, and mounts in a mount namespace of the script's own).
#   deb.sh TARBALL OUT [JOBS [CACHE]]
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
tarball=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
mkdir -p "$2"
out=$(cd "$2" && pwd) jobs=${3:-2} cache=${4:-$2/../buildroot}
name=$(basename "$tarball" .tar.gz)
upstream=${name#vorn-}
[ -f "$top/debian/control" ] ||
	{ echo "deb: no debian/ here: a release tarball carries no packaging, a distribution brings its own"; exit 2; }
version=$(sed -n '1s/^vorn (\([^)]*\)).*/\1/p' "$top/debian/changelog")
[ "${version%-*}" = "$upstream" ] ||
	{ echo "deb: debian/changelog says $version, the tarball is $upstream"; exit 1; }
arch=$(dpkg --print-architecture)
. "$top/tools/buildroot_run.sh"

root_tar=$(sh "$top/tools/buildroot.sh" "$top/debian/control" "$cache")
root=$out/root
fresh_root "$root_tar" "$root"
trap 'drop_root "$root"' EXIT

# The source package, from the tarball and the tree's debian/.
mkdir -p "$root/build/src"
cp "$tarball" "$root/build/src/vorn_$upstream.orig.tar.gz"
(cd "$top" && sh tools/files.sh | grep -z '^debian/' | xargs -0 cp -P --parents -t "$root/build/src")
in_root "$root" no "cd /build/src && tar -xzf vorn_$upstream.orig.tar.gz &&
	[ ! -e $name/debian ] && mv debian $name/ && dpkg-source -b $name &&
	cd $name && dpkg-genchanges -S -O../vorn_${version}_source.changes" >"$out/source.log" 2>&1 ||
	{ cat "$out/source.log"; echo "deb: the source package failed: $out/source.log"; exit 1; }
cmp "$tarball" "$root/build/src/vorn_$upstream.orig.tar.gz"

# build FOLDER LOG SETTINGS: the source package unpacked in FOLDER and built.
build() {
	echo "deb: dpkg-buildpackage -us -uc -b in $1 in the build root, with no network${3:+, $3} (log: $2)"
	in_root "$root" no "mkdir -p $1 && dpkg-source -x /build/src/vorn_$version.dsc $1/$name && cd $1/$name &&
		$3 DEB_BUILD_OPTIONS=\"parallel=$jobs \${DEB_BUILD_OPTIONS:-}\" dpkg-buildpackage -us -uc -b" \
		>"$2" 2>&1 || { tail -60 "$2"; echo "deb: dpkg-buildpackage failed: $2"; exit 1; }
}
build /build/one "$out/build.log" ""
build /build/another/path "$out/build-again.log" "umask 002 && TZ=Pacific/Kiritimati DEB_BUILD_OPTIONS=nocheck"
grep -E '^[0-9]+% tests passed|^Total Test time|tests? skipped|Not Run|Skipped' "$out/build.log" || true

rm -rf "$out"/*.deb "$out"/*.changes "$out"/*.buildinfo "$out"/*.dsc "$out"/*.tar.* "$out/again"
mkdir "$out/again"
cp "$root"/build/src/vorn_* "$root"/build/one/vorn_*_"$arch".* "$root"/build/one/*.deb "$out/"
cp "$root"/build/another/path/*.deb "$out/again/"
(cd "$root/build/one" && sha256sum ./*.deb) >"$out/SHA256SUMS"
(cd "$root/build/another/path" && sha256sum ./*.deb) >"$out/SHA256SUMS.again"
sed 's|  \./|  |' "$out/SHA256SUMS"
if ! cmp -s "$out/SHA256SUMS" "$out/SHA256SUMS.again"; then
	diff "$out/SHA256SUMS" "$out/SHA256SUMS.again" || true
	echo "deb: the two builds gave other bytes"
	exit 1
fi
echo "deb: built again in /build/another/path: the same SHA-256 for all $(wc -l <"$out/SHA256SUMS") .deb files"

# No folder of the build in what the packages install.
for f in "$out"/*.deb; do
	if dpkg-deb --fsys-tarfile "$f" | tar -xOf - | grep -aq '/build/one'; then
		echo "deb: $(basename "$f") holds the build folder's name"
		exit 1
	fi
done

changes="$out/vorn_${version}_source.changes $out/vorn_${version}_$arch.changes"
echo "deb: lintian --pedantic on vorn_$version.dsc, the two .changes and every .deb"
# As root, lintian runs as nobody, where nobody can read the packages.
as_user=
if [ "$(id -u)" = 0 ] && command -v setpriv >/dev/null 2>&1 &&
	setpriv --reuid=nobody --regid=nogroup --clear-groups test -r "$out/vorn_$version.dsc" 2>/dev/null; then
	lintian_home=$(mktemp -d "${TMPDIR:-/tmp}/vorn-lintian.XXXXXX")
	chown nobody "$lintian_home"
	as_user="setpriv --reuid=nobody --regid=nogroup --clear-groups env HOME=$lintian_home TMPDIR=$lintian_home"
fi
# shellcheck disable=SC2086 # a list of files, and a command
st=0
$as_user lintian --fail-on error,warning --pedantic --display-info "$out/vorn_$version.dsc" $changes || st=$?
[ -z "$as_user" ] || rm -rf "$lintian_home"
[ "$st" -eq 0 ] || exit "$st"
echo "deb: lintian found no error and no warning"
