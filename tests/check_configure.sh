#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# A plain configure on a machine without GoogleTest: the tests are left out
# with a line that says so, and the library, the tool and the manual pages
# build; asked for by name, the tests fail the configure and say what to
# install.  GoogleTest is hidden from CMake to play that machine.
# Usage: check_configure.sh CMAKE SOURCE_DIR
set -eu
cmake=$1 src=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/vorn-configure.XXXXXX")
trap 'rm -rf "$work"' EXIT
hide="-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DVORN_BUILD_BENCH=OFF"

# Not under CI=true, where a missing prerequisite fails the configure.
env -u CI "$cmake" -S "$src" -B "$work/plain" $hide >"$work/plain.log" 2>&1 || {
	cat "$work/plain.log"; echo "FAIL: configure without GoogleTest failed"; exit 1; }
grep -q "Tests left out: GoogleTest not found (apt-get install libgtest-dev)" "$work/plain.log" || {
	cat "$work/plain.log"; echo "FAIL: no line saying the tests are left out"; exit 1; }
"$cmake" --build "$work/plain" -j 2 >"$work/build.log" 2>&1 || {
	tail -30 "$work/build.log"; echo "FAIL: the build without GoogleTest failed"; exit 1; }
for f in bin/strnvisx man/man1/strnvisx.1 man/man3/vornns_strnvisx.3 lib/libvorn/libvorn.a; do
	[ -e "$work/plain/$f" ] || { echo "FAIL: $f was not built"; exit 1; }
done
[ "$(printf 'a\\' | "$work/plain/bin/strnvisx")" = 'a\\' ] || { echo "FAIL: the tool built runs wrong"; exit 1; }
[ ! -e "$work/plain/tests" ] || { echo "FAIL: the tests were configured"; exit 1; }

if env -u CI "$cmake" -S "$src" -B "$work/asked" $hide -DVORN_BUILD_TESTS=ON >"$work/asked.log" 2>&1; then
	echo "FAIL: -DVORN_BUILD_TESTS=ON without GoogleTest configured"; exit 1
fi
grep -q "The tests need GoogleTest: apt-get install libgtest-dev" "$work/asked.log" || {
	cat "$work/asked.log"; echo "FAIL: the failed configure does not say what to install"; exit 1; }
echo "configure without GoogleTest: library, tool and manual pages built, tests left out;" \
	"-DVORN_BUILD_TESTS=ON fails and names libgtest-dev"
