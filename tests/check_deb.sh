#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# make check-deb: the packages make deb built (in DEB) installed and used,
# never on this machine: in a fresh copy of the build root (CACHE, made by
# tools/buildroot.sh), apt installs them from their files as a user would,
# the libraries' symbol version and the tool's run path are checked where
# they are installed, and apt purges them again, leaving no file; then, in
# another fresh copy, autopkgtest runs their tests.  As root.
#   check_deb.sh DEB CACHE
set -eu
top=$(cd "$(dirname "$0")/.." && pwd)
deb=$(cd "${1:?usage: check_deb.sh DEB CACHE}" && pwd)
cache=${2:?usage: check_deb.sh DEB CACHE}
dsc=$(ls "$deb"/vorn_*.dsc)
[ -f "$dsc" ] || { echo "check-deb: no .dsc in $deb: make deb first"; exit 1; }
. "$top/tools/buildroot_run.sh"
root_tar=$(sh "$top/tools/buildroot.sh" "$top/debian/control" "$cache")
packages=$(sed -n 's/^Package: //p' "$top/debian/control")

root=$deb/install-root
fresh_root "$root_tar" "$root"
trap 'drop_root "$root"' EXIT
mkdir -p "$root/debs"
for p in $packages; do
	f=$(ls "$deb/${p}_"*.deb)
	cp "$f" "$root/debs/"
	echo "check-deb: $(basename "$f"), $(wc -c <"$f") bytes, $(dpkg-deb -f "$f" Installed-Size) KiB installed"
done
# The packages, what the root had before them, and what it has after the purge.
# shellcheck disable=SC2016 # expanded in the root
in_root "$root" yes '
	apt="apt-get -q -y --no-install-recommends -o Dpkg::Use-Pty=0"
	find / -xdev \( -path /proc -o -path /debs -o -path /var/cache -o -path /var/lib -o -path /var/log \) -prune \
		-o -print | sort >/tmp/before
	apt-get -q update >/tmp/update.log 2>&1 || { cat /tmp/update.log; exit 1; }
	$apt install /debs/*.deb >/tmp/install.log 2>&1 || { cat /tmp/install.log; exit 1; }
	echo "check-deb: apt installed $(dpkg-query -W -f "\${Package}\n" '"$(echo $packages)"' | paste -sd " " -) in the root"
	readelf -V /usr/lib/*/libvorn.so.1 | grep -q "Name: VORN_1.0" || { echo "check-deb: libvorn.so.1 has no VORN_1.0"; exit 1; }
	if readelf -d /usr/bin/strnvisx | grep -Eq "RPATH|RUNPATH"; then echo "check-deb: strnvisx has a run path"; exit 1; fi
	[ "$(strnvisx -o -t -x "20 41 0a 5c 20")" = "A\\012\\\\" ] || { echo "check-deb: the installed tool is wrong"; exit 1; }
	echo "check-deb: libvorn.so.1 has VORN_1.0, /usr/bin/strnvisx no run path and runs"
	$apt purge '"$(echo $packages)"' >/tmp/purge.log 2>&1 || { cat /tmp/purge.log; exit 1; }
	find / -xdev \( -path /proc -o -path /debs -o -path /var/cache -o -path /var/lib -o -path /var/log \) -prune \
		-o -print | sort >/tmp/after
	grep -v "^/tmp/" /tmp/before >/tmp/before.kept || true
	grep -v "^/tmp/" /tmp/after >/tmp/after.kept || true
	if ! cmp -s /tmp/before.kept /tmp/after.kept; then
		echo "check-deb: after apt purge, the root differs:"; diff /tmp/before.kept /tmp/after.kept | head -20; exit 1
	fi
	echo "check-deb: apt purge left the root as it was"'
drop_root "$root"
trap - EXIT

# The autopkgtests, in another fresh copy of the build root: autopkgtest,
# installed there, installs the packages and each test's Depends into that
# root (its null backend: the testbed is the root it runs in) and runs them.
root=$deb/test-root
fresh_root "$root_tar" "$root"
trap 'drop_root "$root"' EXIT
mkdir -p "$root/debs" "$root/src"
for p in $packages; do cp "$deb/${p}_"*.deb "$root/debs/"; done
cp "$dsc" "$deb"/vorn_*.orig.tar.gz "$deb"/vorn_*.debian.tar.* "$root/src/"
rm -rf "$deb/autopkgtest"
echo "check-deb: autopkgtest $(basename "$dsc") with the packages, in $root (log: $deb/autopkgtest.log)"
in_root "$root" yes "apt-get -q -y --no-install-recommends install autopkgtest >/tmp/autopkgtest-install.log 2>&1 ||
		{ cat /tmp/autopkgtest-install.log; exit 1; }
	autopkgtest --output-dir /autopkgtest /debs/*.deb /src/$(basename "$dsc") -- null" >"$deb/autopkgtest.log" 2>&1 ||
	{ tail -60 "$deb/autopkgtest.log"; echo "check-deb: autopkgtest failed ($deb/autopkgtest.log)"; exit 1; }
cp -R "$root/autopkgtest" "$deb/autopkgtest"
grep -E '^[a-z-]+ +(PASS|FAIL|SKIP)' "$deb/autopkgtest/summary"
echo "check-deb: autopkgtest passed"
