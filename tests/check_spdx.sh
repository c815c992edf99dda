#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# Every file of the tree names its licence in its first lines, so that a tree
# that copies one file knows its terms: an SPDX-License-Identifier line that
# offers BSD-2-Clause, on the first line or the second (after a #! line).
# Data needs none: the fuzzers' seeds and the demo's sample; nor do the
# Debian files whose format has no room for a comment at the top (the
# changelog, the source format, and the copyright file, which states the
# licence in its own fields).
#   check_spdx.sh SOURCE_DIR
# The files are the tree's (tools/files.sh): those git tracks, or without
# git (a release tarball) every file under SOURCE_DIR but the build folders.
set -u
src=$(cd "$1" && pwd)
cd "$src" || exit 2

list() { sh tools/files.sh | tr '\0' '\n'; }
exempt() {
	case $1 in
	fuzz/corpus/* | fuzz/framing_corpus/* | *.bin | LICENSE) return 0 ;;
	debian/changelog | debian/copyright | debian/source/format) return 0 ;;
	esac
	return 1
}

missing=0 checked=0
for f in $(list); do
	exempt "$f" && continue
	checked=$((checked + 1))
	if ! head -n 2 "$f" | grep -q 'SPDX-License-Identifier: BSD-2-Clause'; then
		echo "no SPDX-License-Identifier line for BSD-2-Clause at the top of $f"
		missing=$((missing + 1))
	fi
done
if [ "$missing" -ne 0 ]; then
	echo "check_spdx: $missing of $checked files lack their licence line"
	exit 1
fi
echo "check_spdx: all $checked files name their licence"
