#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# A Debian 12 build root as a buildd has one: mmdebstrap's (or debootstrap's)
# buildd variant, then the Build-Depends of CONTROL and nothing else, packed
# as a tarball under CACHE and printed.  A tarball already there for the same
# CONTROL is reused; one made for another CONTROL is removed.  The packages
# come from the mirrors this machine's apt uses (/etc/apt/sources.list and
# sources.list.d/), so no host name is written here.  A new debian/control
# (or a new version of this script) makes a new one.  VORN_BOOTSTRAP=debootstrap
# takes debootstrap where mmdebstrap is installed too.  As root.
#   buildroot.sh CONTROL CACHE
set -eu
control=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
mkdir -p "$2"
cache=$(cd "$2" && pwd)
suite=bookworm

# The Build-Depends as apt-get satisfy reads them, build profiles and all.
deps=$(awk '
	/^Build-Depends:/ { on = 1; sub(/^Build-Depends:/, ""); }
	on && /^[^ \t]/ && !/^Build-Depends:/ { on = 0 }
	on { gsub(/^[ \t]+|[ \t]+$/, ""); s = s " " $0 }
	END { sub(/^ /, "", s); print s }' "$control")
[ -n "$deps" ] || { echo "buildroot: no Build-Depends in $control" >&2; exit 2; }
key=$(cat "$0" "$control" | sha256sum | cut -c1-16)
tarball=$cache/$suite-buildd-$key.tar
if [ -s "$tarball" ]; then
	echo "$tarball"
	exit 0
fi
find "$cache" -maxdepth 1 -name "$suite-buildd-*.tar" -delete

sources=
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
	[ -s "$f" ] && sources="$sources $f"
done
[ -n "$sources" ] || { echo "buildroot: this machine's apt has no sources" >&2; exit 2; }

log=$cache/buildroot.log
echo "buildroot: making the $suite build root (buildd variant and the Build-Depends) in $tarball" >&2
# VORN_BOOTSTRAP picks the tool: mmdebstrap where it is found, or debootstrap.
bootstrap=${VORN_BOOTSTRAP:-}
if [ -z "$bootstrap" ]; then
	bootstrap=debootstrap
	command -v mmdebstrap >/dev/null 2>&1 && bootstrap=mmdebstrap
fi
if [ "$bootstrap" = mmdebstrap ]; then
	# shellcheck disable=SC2086 # a list of files
	mmdebstrap --variant=buildd --mode=root --format=tar --skip=cleanup/apt/lists \
		--customize-hook="chroot \"\$1\" apt-get satisfy -q -y --no-install-recommends '$deps'" \
		"$suite" "$tarball.part" $sources >"$log" 2>&1 ||
		{ tail -30 "$log" >&2; echo "buildroot: mmdebstrap failed: $log" >&2; rm -f "$tarball.part"; exit 1; }
else
	# debootstrap takes one mirror: the first one this machine's apt names.
	mirror=$(sed -n 's/^URIs: *\([^ ]*\).*/\1/p; s/^deb \(\[[^]]*\] \)\{0,1\}\([^ ]*\) .*/\2/p' $sources | head -1)
	dir=$cache/root.part
	rm -rf "$dir"
	{
		debootstrap --variant=buildd "$suite" "$dir" "$mirror" &&
			rm -f "$dir/etc/apt/sources.list" &&
			for f in $sources; do cp "$f" "$dir/etc/apt/sources.list.d/host-$(basename "$f")" || exit 1; done &&
			unshare -m sh -c "mount -t proc proc '$dir/proc' && chroot '$dir' apt-get update -q &&
				chroot '$dir' apt-get satisfy -q -y --no-install-recommends '$deps'" &&
			tar -C "$dir" --numeric-owner -cf "$tarball.part" .
	} >"$log" 2>&1 || { tail -30 "$log" >&2; echo "buildroot: debootstrap failed: $log" >&2; exit 1; }
	rm -rf "$dir"
fi
mv "$tarball.part" "$tarball"
echo "$tarball"
