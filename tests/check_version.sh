#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# One version everywhere: the one in CMakeLists.txt, as CMake read it, is
# the version header's (written from it by make version, byte for byte as
# the template gives it now), vorn.h's, the CMake package's, vorn.pc's, the
# manual pages', the tool's --version, the soname's major, debian/changelog's
# (where there is one) and the newest entry of NEWS.
#   check_version.sh VERSION SOURCE_DIR BUILD_DIR TOOL LIBVORN_SO C_COMPILER CMAKE READELF
set -u
version=$1 src=$2 build=$3 tool=$4 so=$5 cc=$6 cmake=$7 readelf=$8
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vorn-version.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
failed=0
# same WHAT VALUE: VALUE is the version, or says so.
same() {
	if [ "$2" = "$version" ]; then
		echo "ok: $1: $2"
	else
		echo "FAIL: $1 says '$2', CMakeLists.txt $version"
		failed=1
	fi
}

same "tools/version" "$(sh "$src/tools/version")"
"$cmake" -DVERSION="$version" -DOUT="$tmp/strnvisx_version.h" -P "$src/cmake/version_header.cmake"
if ! cmp -s "$tmp/strnvisx_version.h" "$src/lib/libkern/strnvisx_version.h"; then
	echo "FAIL: lib/libkern/strnvisx_version.h is not what make version writes for $version:"
	diff "$tmp/strnvisx_version.h" "$src/lib/libkern/strnvisx_version.h"
	failed=1
fi
# The macros as a compiler sees them, through each header.
macros() { # HEADER INCLUDE_DIR
	"$cc" -E -dM -I"$2" "$1" | awk '
		$2 == "VORN_VERSION_MAJOR" { M = $3 } $2 == "VORN_VERSION_MINOR" { m = $3 }
		$2 == "VORN_VERSION_PATCH" { p = $3 } $2 == "VORN_VERSION_STRING" { s = $3 }
		END { gsub(/"/, "", s); print M "." m "." p, s }'
}
for h in "$src/lib/libkern/strnvisx.h:$src/lib/libkern" "$build/lib/libvorn/include/vorn.h:$build/lib/libvorn/include"; do
	set -- $(macros "${h%%:*}" "${h#*:}")
	same "${h%%:*}: VORN_VERSION_MAJOR.MINOR.PATCH" "$1"
	same "${h%%:*}: VORN_VERSION_STRING" "$2"
done
same "vornConfigVersion.cmake" \
	"$(sed -n 's/^set(PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/lib/libvorn/vornConfigVersion.cmake")"
same "vorn.pc" "$(sed -n 's/^Version: //p' "$build/lib/libvorn/vorn.pc.unprefixed")"
for page in "$build"/man/man*/*.[0-9]; do
	same "$(basename "$page")" "$(sed -n 's/^\.TH .* "vorn \([^"]*\)" .*/\1/p' "$page")"
done
same "strnvisx --version" "$("$tool" --version | sed -n '1s/^strnvisx (vorn) //p')"
soname=$("$readelf" -d "$so" | sed -n 's/.*(SONAME).*\[libvorn\.so\.\(.*\)\]/\1/p')
[ "$soname" = "${version%%.*}" ] || { echo "FAIL: the soname's version is '$soname', not ${version%%.*}"; failed=1; }
# Debian's own revision, if any, is not the release's.  A release tarball
# carries no debian/.
if [ -f "$src/debian/changelog" ]; then
	same "debian/changelog" "$(sed -n '1s/^vorn (\([^)-]*\)\(-[^)]*\)\{0,1\}).*/\1/p' "$src/debian/changelog")"
else
	echo "ok: no debian/changelog here (a release tarball carries no debian/)"
fi
same "NEWS" "$(sed -n 's/^vorn \([0-9][^ ]*\) .*/\1/p' "$src/NEWS" | head -1)"

[ $failed -eq 0 ] && echo "version: $version everywhere"
exit $failed
