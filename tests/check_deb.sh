#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# make check-deb: the packages make deb built (in DEB) installed with apt, as
# a user installs them, their autopkgtest run on this machine (autopkgtest's
# null runner, which uses what is installed), and the packages removed again
# unless they were installed before.  As root.
#   check_deb.sh DEB
set -eu
deb=$(cd "${1:?usage: check_deb.sh DEB}" && pwd)
src=$(find "$deb" -mindepth 1 -maxdepth 1 -type d -name 'vorn-*' | head -1)
[ -d "$src/debian/tests" ] || { echo "check-deb: no unpacked source with debian/tests in $deb: make deb first"; exit 1; }
packages=$(sed -n 's/^Package: //p' "$src/debian/control")
apt="apt-get -o DPkg::Lock::Timeout=600 -q -y --no-install-recommends"

fresh=
for p in $packages; do
	dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'ok installed' || fresh="$fresh $p"
done
cleanup() {
	[ -z "$fresh" ] || { echo "check-deb: removing$fresh"; $apt purge $fresh >/dev/null || true; }
}
trap cleanup EXIT

debs=
for p in $packages; do
	f=$(ls "$deb/${p}_"*.deb)
	debs="$debs $f"
	echo "check-deb: $(basename "$f"), $(wc -c <"$f") bytes, $(dpkg-deb -f "$f" Installed-Size) KiB installed"
done
export DEBIAN_FRONTEND=noninteractive
# shellcheck disable=SC2086 # lists of packages
$apt install $debs >"$deb/install.log" 2>&1 || { cat "$deb/install.log"; exit 1; }
echo "check-deb: installed" $packages

rm -rf "$deb/autopkgtest"
autopkgtest --no-built-binaries --output-dir "$deb/autopkgtest" "$src/" -- null >"$deb/autopkgtest.log" 2>&1 ||
	{ cat "$deb/autopkgtest.log"; echo "check-deb: autopkgtest failed ($deb/autopkgtest.log)"; exit 1; }
grep -E '^[a-z-]+ +(PASS|FAIL|SKIP)' "$deb/autopkgtest/summary"
echo "check-deb: autopkgtest passed"
