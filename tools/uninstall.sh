#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# make uninstall: removes from ROOT (DESTDIR, or / when empty) each file that
# LISTED holds, LISTED being what make install puts into an empty folder;
# then the folders of vorn's own (include/vorn, share/vorn, share/doc/vorn,
# lib/cmake/vorn) that this leaves empty.  Folders that others share stay.
#   uninstall.sh LISTED ROOT
set -eu
listed=$(cd "$1" && pwd) root=${2:-}
cd "$listed"
find . ! -type d | sed 's|^\.||' | sort | while read -r f; do
	if [ -e "$root$f" ] || [ -L "$root$f" ]; then
		echo "-- Removing: $root$f"
		rm -f "$root$f"
	fi
done
find . -depth -type d \( -name vorn -o -path '*/vorn/*' \) | sed 's|^\.||' | while read -r d; do
	[ -d "$root$d" ] && rmdir "$root$d" 2>/dev/null && echo "-- Removing: $root$d/" || true
done
