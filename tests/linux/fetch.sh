#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# Debian's kernel, its headers and busybox for each architecture the Linux
# boot test runs on, downloaded by apt and unpacked under CACHE, without
# touching the machine's dpkg: apt runs with a configuration of its own
# (its own state, cache and sources, APT::Architectures naming the foreign
# architectures), with apt's usual signature checks, and dpkg -x unpacks
# what it downloaded.  The sources are the machine's own (the mirrors of
# /etc/apt/sources.list.d/ and /etc/apt/sources.list), limited to these
# architectures.
#   fetch.sh CACHE DEBIAN-ARCH:FLAVOUR...
# For each, CACHE/ARCH-FLAVOUR/ holds root/ (the packages unpacked: the
# kernel's image, its headers, the host's linux-kbuild of the
# same version, which builds modules for every architecture, and busybox)
# and kver, the kernel's version; an architecture unpacked before is kept
# as it is, and apt is not asked again when all of them are.
set -eu
cache=$1
shift
host=$(dpkg --print-architecture)
mkdir -p "$cache"
cache=$(cd "$cache" && pwd)

todo=
archs=$host
for want in "$@"; do
	[ -s "$cache/${want%%:*}-${want#*:}/kver" ] || todo="$todo $want"
	archs="$archs ${want%%:*}"
done
[ -n "$todo" ] || exit 0
archs=$(echo "$archs" | tr ' ' '\n' | sort -u | paste -sd ' ')

# apt's own folder: its state (lists), cache and configuration, nothing of
# the machine's but its keyrings, which the sources name.
apt=$cache/apt
mkdir -p "$apt/state/lists/partial" "$apt/cache/archives/partial" "$apt/sources" \
	"$apt/preferences" "$apt/debs"
: >"$apt/state/status"
conf=$apt/apt.conf
cat >"$conf" <<EOF
Dir::State "$apt/state";
Dir::State::status "$apt/state/status";
Dir::Cache "$apt/cache";
Dir::Etc::SourceList "/dev/null";
Dir::Etc::SourceParts "$apt/sources";
Dir::Etc::Preferences "/dev/null";
Dir::Etc::PreferencesParts "$apt/preferences";
APT::Architecture "$host";
APT::Architectures { $(for a in $archs; do printf '"%s"; ' "$a"; done)};
Acquire::Languages "none";
EOF
# The machine's sources, each with the architectures above: deb822 stanzas
# get an Architectures field of their own, one-line entries an arch= option.
sources=$apt/sources/machine.sources
: >"$sources"
for f in /etc/apt/sources.list.d/*.sources; do
	[ -f "$f" ] || continue
	awk -v archs="$archs" '
		/^[ \t]*#/ { next }
		/^Architectures:/ { next }
		/^[ \t]*$/ { if (open) print "Architectures: " archs; open = 0; print; next }
		{ print; open = 1 }
		END { if (open) print "Architectures: " archs; print "" }' "$f" >>"$sources"
done
list=$apt/sources/machine.list
: >"$list"
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
	[ -f "$f" ] || continue
	# The entry's own options kept (its signed-by), but for its arch=.
	a=$(echo "$archs" | tr ' ' ',')
	sed -n -e 's/^[ \t]*deb[ \t]\{1,\}\[\([^]]*\)\]/deb [\1 ]/' -e 's/ arch=[^ ]*//; s/\[arch=[^ ]* */[/' \
		-e "s/^[ \t]*deb[ \t]\{1,\}\[/deb [arch=$a /p" -e 't' -e "s/^[ \t]*deb[ \t]\{1,\}/deb [arch=$a] /p" "$f" >>"$list"
done
export APT_CONFIG="$conf"
echo "linux: apt (configuration $conf): the package lists for $archs"
apt-get -q update >"$apt/update.log" 2>&1 || { cat "$apt/update.log"; exit 1; }

# The version a package's first dependency named PREFIX-... gives.
depends_on() {
	apt-cache show --no-all-versions "$1" | sed -n "s/^Depends: .*$2-\([^ ,]*\).*/\1/p" | head -n 1
}
fetch() {
	arch=$1 flavour=$2
	dir=$cache/$arch-$flavour
	kver=$(depends_on "linux-image-$flavour:$arch" linux-image)
	[ -n "$kver" ] || { echo "linux: apt knows no linux-image-$flavour for $arch"; return 1; }
	abi=${kver%-"$flavour"}
	version=$(apt-cache show --no-all-versions "linux-headers-$kver:$arch" | sed -n 's/^Version: //p')
	# The host's kbuild of the headers' own version: their scripts and
	# tools link to it, and it was built from the same source.
	kbuild=$(apt-cache show --no-all-versions "linux-headers-$kver:$arch" |
		sed -n 's/^Depends: .*\(linux-kbuild-[0-9.]*\).*/\1/p'):$host=$version
	debs=$apt/debs/$arch-$flavour
	rm -rf "$debs" && mkdir -p "$debs"
	echo "linux: downloading linux-image-$kver and its headers ($version) and busybox-static for $arch, $kbuild for $host"
	# apt-get download writes into the working folder; its sandbox user
	# must be able to write there too.
	chmod 777 "$debs"
	(cd "$debs" && apt-get -q download "linux-image-$kver:$arch" "linux-headers-$kver:$arch" \
		"linux-headers-$abi-common=$version" "$kbuild" \
		"busybox-static:$arch") >"$debs.log" 2>&1 || { cat "$debs.log"; return 1; }
	rm -rf "$dir" && mkdir -p "$dir/root"
	# Of the kernel's package only its image: the test's modules need no
	# other module (run.sh checks), and its thousands are most of the time
	# an unpacking takes.
	for deb in "$debs"/*.deb; do
		case ${deb##*/} in
		linux-image-*) dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$dir/root" --wildcards './boot/*' ;;
		*) dpkg-deb -x "$deb" "$dir/root" ;;
		esac
	done
	# The headers include their common part by its installed path.
	sed -i "s|/usr/src/|$dir/root/usr/src/|" "$dir/root/usr/src/linux-headers-$kver/Makefile"
	rm -rf "$debs"
	echo "$kver" >"$dir/kver"
}
# Downloads and unpacking of the architectures side by side.
pids=
for want in $todo; do
	fetch "${want%%:*}" "${want#*:}" &
	pids="$pids $!"
done
status=0
for pid in $pids; do
	wait "$pid" || status=1
done
exit $status
