#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# The tree's licensing is REUSE-compliant: reuse lint passes on the tree's
# files (tools/files.sh: those git tracks, or those of an unpacked release
# tarball, whatever its build folders are called), copied into a folder of
# their own so that nothing else is linted.  .reuse/dep5 states every file's
# copyright and licence; and every file that its stanzas for data do not name
# also says its licence in its first lines, so that a tree that copies one
# file knows its terms: an SPDX-License-Identifier line that offers
# BSD-2-Clause, on the first line or the second (after a #! line).
# Without reuse (Debian's package of that name) this says so and exits 77,
# which ctest counts as a skip, but under CI, where it fails.
#   check_spdx.sh SOURCE_DIR
set -u
src=$(cd "$1" && pwd)
cd "$src" || exit 2
tmp=$(mktemp -d "${TMPDIR:-/tmp}/vorn-reuse.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
sh tools/files.sh >"$tmp/files" || exit 2
mkdir "$tmp/tree"
xargs -0 cp -P --parents -t "$tmp/tree" <"$tmp/files" || exit 2

failed=0
if command -v reuse >/dev/null 2>&1; then
	if (cd "$tmp/tree" && reuse lint >"$tmp/lint" 2>&1); then
		echo "check_spdx: reuse lint: $(grep -c . <"$tmp/files" | tr -d ' ') files, $(tail -1 "$tmp/lint")"
	else
		sed "s|$tmp/tree/||g" "$tmp/lint"
		echo "check_spdx: reuse lint fails"
		failed=1
	fi
elif [ "${CI:-}" = true ]; then
	echo "check_spdx: reuse lint needs Debian's package reuse: apt-get install reuse (CI=true: failing)"
	exit 1
else
	echo "check_spdx: reuse lint needs Debian's package reuse: apt-get install reuse; skipping it"
	exit 77
fi

# The patterns of dep5's stanzas after the first (Files: *), as case patterns.
data=$(awk '/^Files:/ { n++; if (n > 1) { sub(/^Files: */, ""); print } }' .reuse/dep5 | tr ' ' '\n' | grep .)
is_data() {
	for p in $data; do
		# shellcheck disable=SC2254 # p is a pattern
		case $1 in $p) return 0 ;; esac
	done
	return 1
}
missing=0 checked=0
set -f
for f in $(tr '\0' '\n' <"$tmp/files"); do
	case $f in LICENSES/* | .reuse/*) continue ;; esac
	is_data "$f" && continue
	checked=$((checked + 1))
	# REUSE-IgnoreStart: the line looked for, not this file's
	if ! head -n 2 "$f" | grep -q 'SPDX-License-Identifier: BSD-2-Clause'; then
	# REUSE-IgnoreEnd
		echo "no SPDX-License-Identifier line for BSD-2-Clause at the top of $f"
		missing=$((missing + 1))
	fi
done
if [ "$missing" -ne 0 ]; then
	echo "check_spdx: $missing of $checked files lack their licence line"
	failed=1
else
	echo "check_spdx: all $checked files but the data that .reuse/dep5 names carry their licence line"
fi
exit "$failed"
