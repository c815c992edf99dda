#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# The release tarball: OUT/vorn-VERSION.tar.gz, from the files git tracks
# (as they are in the working tree) but debian/, which distributions bring
# their own of, and OUT/vorn-VERSION.tar.gz.sha256 beside it, in the form
# sha256sum -c reads.  The same files give the same bytes: names sorted,
# owner and group 0, every time the release's date (that of the newest
# dated release in NEWS), modes 644 or 755, gzip without a name or time of
# its own.  Without git (in an unpacked tarball) the files are all those
# under the top but the build folders (tools/files.sh), so that the tarball
# made again from an unpacked one is the same.
#   dist.sh OUT
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
out=${1:?usage: dist.sh OUT}
mkdir -p "$out"
out=$(cd "$out" && pwd)
version=$(sh "$top/tools/version")
name=vorn-$version
cd "$top"

# The release's date, as seconds since 1970: midnight UTC of the newest
# "vorn X.Y.Z (YYYY-MM-DD)" of NEWS (one still unreleased has no date).
date=$(sed -n 's/^vorn [0-9][^ ]* (\([0-9]\{4\}-[0-9][0-9]-[0-9][0-9]\))$/\1/p' NEWS | head -1)
[ -n "$date" ] || { echo "dist: no dated release in NEWS" >&2; exit 2; }
epoch=$(date -u -d "$date 00:00:00" +%s)

stage=$out/.stage
rm -rf "$stage"
mkdir -p "$stage/$name"
if git rev-parse --show-toplevel 2>/dev/null | grep -qxF "$top"; then
	git diff --quiet HEAD -- 2>/dev/null ||
		echo "dist: the tarball holds changes that are not committed" >&2
fi
sh tools/files.sh | grep -zv '^debian/' | xargs -0 cp -P --parents -t "$stage/$name"
# Modes as git keeps them: executable or not.
find "$stage/$name" -type d -exec chmod 755 {} +
find "$stage/$name" -type f -perm /111 -exec chmod 755 {} +
find "$stage/$name" -type f ! -perm /111 -exec chmod 644 {} +

LC_ALL=C tar -C "$stage" --sort=name --format=gnu --owner=0 --group=0 --numeric-owner \
	--mtime="@$epoch" -cf - "$name" | gzip -n -9 >"$out/$name.tar.gz"
rm -rf "$stage"
(cd "$out" && sha256sum "$name.tar.gz" >"$name.tar.gz.sha256")
echo "dist: $out/$name.tar.gz, $(wc -c <"$out/$name.tar.gz") bytes, sha256 $(cut -d' ' -f1 "$out/$name.tar.gz.sha256")"
