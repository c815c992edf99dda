#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# The tree's files, each path ending in a NUL, relative to the top: those
# git tracks where the top is a checkout's own (as they are in the working
# tree, deleted ones left out), and without git (in an unpacked release
# tarball) every file under the top but the build folders: those named
# build or build-*, and any other that holds a CMakeCache.txt (cmake -B b,
# debhelper's obj-<triplet>), with what a Debian build leaves in debian/ and
# quilt's .pc/.
#   files.sh
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
if git rev-parse --show-toplevel 2>/dev/null | grep -qxF "$top"; then
	git ls-files -z
else
	builds=$(find . -mindepth 2 -name CMakeCache.txt -printf '%h\n' | sed 's|$|/*|')
	set -f -- # the patterns are find's to match
	for b in $builds; do set -- "$@" ! -path "$b"; done
	find . -type f ! -path './build' ! -path './build/*' ! -path './build-*' ! -path './.git/*' \
		! -path './.pc/*' ! -path './debian/.debhelper/*' ! -path './debian/tmp/*' ! -path './debian/files' \
		! -name '*.substvars' ! -name 'debhelper-build-stamp' ! -name '*.debhelper.log' \
		"$@" -print0
fi | xargs -0 sh -c 'for f; do [ -f "$f" ] && printf "%s\0" "${f#./}"; done' sh
