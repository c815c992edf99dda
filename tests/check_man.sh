#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# The manual pages as man formats them, with every groff warning on: a
# warning (a glyph groff does not know, a bad request) is a fault, which
# lintian would otherwise find only when the packages are built.
#   check_man.sh BUILD_DIR      the pages in BUILD_DIR/man/man*/
# Exits 77, a skip, where man is not installed.
set -u
command -v man >/dev/null 2>&1 || { echo "man is not installed: skipping"; exit 77; }
failed=0
for page in "$1"/man/man*/*; do
	out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
	if [ -n "$out" ]; then
		echo "FAIL: ${page##*/}: $out"
		failed=1
	else
		echo "ok: ${page##*/}"
	fi
done
exit $failed
