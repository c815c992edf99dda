#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# Writes the tables of a run of the matrix (tests/object_matrix.sh) into the
# pages that show them: each fenced block right after a line
#   <!-- matrix: NAME -->
# in README.md and docs/*.md becomes the matrix's NAME (table.txt, the text
# bytes; stack.txt, the stack).  make matrix-tables runs the matrix, then this.
#   matrix_tables.sh MATRIX_DIR
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
dir=$(cd "${1:?usage: matrix_tables.sh MATRIX_DIR}" && pwd)
for page in "$top"/README.md "$top"/docs/*.md; do
	grep -q '^<!-- matrix: [a-z.]* -->$' "$page" || continue
	awk -v dir="$dir" -v page="$page" '
		/^<!-- matrix: [a-z.]* -->$/ { name = $3; print; next }
		name != "" && /^```/ && !inside { inside = 1; print; file = dir "/" name
			if ((getline line < file) <= 0) { print "matrix_tables: no " file > "/dev/stderr"; exit 2 }
			do { sub(/[ \t]+$/, "", line); print line } while ((getline line < file) > 0)
			close(file); next }
		inside && /^```$/ { inside = 0; name = ""; print; next }
		inside { next }
		{ print }' "$page" >"$page.new"
	if cmp -s "$page" "$page.new"; then
		rm "$page.new"
	else
		mv "$page.new" "$page"
		echo "matrix_tables: ${page#"$top"/} now shows the tables of $dir"
	fi
done
