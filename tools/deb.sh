#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# make deb: the Debian packages of the release tarball, built as a Debian
# build takes a release: unpacked, with no git and, where this machine
# allows a process a network of its own, no network, by
# dpkg-buildpackage -us -uc -b, which builds, runs the tests and installs
# into the packages.  They land in OUT with the .changes file, and lintian
# reviews them: any error or warning fails.
#   deb.sh TARBALL OUT [JOBS]
set -eu
tarball=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
mkdir -p "$2"
out=$(cd "$2" && pwd) jobs=${3:-2}
name=$(basename "$tarball" .tar.gz)

rm -rf "${out:?}/$name" "$out/bin"
rm -f "$out"/*.deb "$out"/*.ddeb "$out"/*.changes "$out"/*.buildinfo
tar -C "$out" -xzf "$tarball"
mkdir -p "$out/bin"
printf '#!/bin/sh\necho "git: not in a release tarball" >&2\nexit 127\n' >"$out/bin/git"
chmod +x "$out/bin/git"
isolate=
unshare -n true 2>/dev/null && isolate="unshare -n"
echo "deb: dpkg-buildpackage -us -uc -b in $out/$name${isolate:+, with no network} (log: $out/build.log)"
if ! (cd "$out/$name" && PATH="$out/bin:$PATH" GIT_CEILING_DIRECTORIES="$out" \
	DEB_BUILD_OPTIONS="parallel=$jobs ${DEB_BUILD_OPTIONS:-}" $isolate dpkg-buildpackage -us -uc -b) \
	>"$out/build.log" 2>&1; then
	tail -60 "$out/build.log"
	echo "deb: dpkg-buildpackage failed: $out/build.log"
	exit 1
fi
grep -E '^[0-9]+% tests passed|^Total Test time' "$out/build.log" || true
for f in "$out"/*.deb; do
	echo "deb: $(basename "$f"), $(wc -c <"$f") bytes"
done
changes=$(ls "$out"/*.changes)
echo "deb: lintian --fail-on error,warning --display-info $(basename "$changes")"
lintian --fail-on error,warning --display-info "$changes"
echo "deb: lintian found no error and no warning"
