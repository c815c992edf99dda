#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# How many different forms of the routine a reviewer has to hold: its
# sources (strnvisx.cpp and the headers it includes) as every row of the
# object matrix by GCC and by clang-19 preprocesses them (every target of
# the table at -O0, -O1, -Os, -O2 and -O3, and each kernel variant at -O2 and
# -Os), which tests/object_matrix.sh leaves in OUT/forms.  The spellings of
# size_t and of the fixed-width types are kept there as their macro names,
# and white space is made one here, so that two rows count as one form
# exactly when the code the compiler is given is the same.
#   count_forms.sh OUT [MAX]    fails when there are more than MAX forms (8)
set -u
forms_dir=${1:?usage: count_forms.sh OUT [MAX]}/forms
max=${2:-8}
[ -d "$forms_dir" ] || { echo "count_forms: no $forms_dir: run tests/object_matrix.sh first"; exit 2; }
work=$(mktemp -d "${TMPDIR:-/tmp}/vorn-forms.XXXXXX")
trap 'rm -rf "$work"' EXIT

rows=0
for f in "$forms_dir"/*; do
	[ -f "$f" ] || continue
	id=$(basename "$f")
	if [ "$(cat "$f")" = "does not preprocess" ]; then
		echo "count_forms: $id does not preprocess (its log: ${forms_dir%/forms}/log/$id)"
		exit 1
	fi
	sum=$(tr -s ' \t\n' '   ' <"$f" | cksum | cut -d' ' -f1,2 | tr ' ' _)
	echo "$id" >>"$work/$sum.rows"
	rows=$((rows + 1))
done
[ "$rows" -gt 0 ] || { echo "count_forms: no rows in $forms_dir"; exit 1; }
forms=$(ls "$work" | grep -c '\.rows$')
echo "count_forms: $rows rows preprocess to $forms forms:"
for f in "$work"/*.rows; do
	echo "  $(wc -l <"$f") rows, e.g. $(head -1 "$f")"
done
if [ "$forms" -gt "$max" ]; then
	echo "count_forms: more than $max forms"
	exit 1
fi
