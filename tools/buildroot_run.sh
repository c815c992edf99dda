# SPDX-License-Identifier: BSD-2-Clause
# Sourced by tools/deb.sh and tests/check_deb.sh: a build root made by
# tools/buildroot.sh, unpacked afresh, commands run in it, and removed.
# What is mounted inside (/proc, /dev/pts, /dev/shm) is mounted in a mount
# namespace of its own, which ends with the command, so nothing of it stays
# mounted on this machine.

# fresh_root TARBALL ROOT: ROOT, emptied, holds the tarball's tree.
fresh_root() {
	drop_root "$2"
	mkdir -p "$2"
	tar -C "$2" --numeric-owner -xf "$1"
	# apt in the root finds the mirrors by the names this machine uses.
	cp /etc/resolv.conf "$2/etc/resolv.conf" 2>/dev/null || true
}

# drop_root ROOT: removes ROOT, unless something is still mounted in it.
drop_root() {
	[ -d "$1" ] || return 0
	if grep -qF " $1/" /proc/self/mounts; then
		echo "buildroot: $1 still has mounts; left in place" >&2
		return 1
	fi
	rm -rf --one-file-system "$1"
}

# in_root ROOT NETWORK COMMAND: COMMAND run by sh as root in ROOT, in a clean
# environment; NETWORK yes gives it this machine's network, no none at all.
in_root() {
	_net=
	[ "$2" = yes ] || _net=--net
	# shellcheck disable=SC2016 # expanded by the inner shell
	unshare --mount --pid --fork $_net sh -eu -c '
		root=$1
		mount -t proc proc "$root/proc"
		mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"
		mount --bind "$root/dev/pts/ptmx" "$root/dev/ptmx"
		mount -t tmpfs tmpfs "$root/dev/shm"
		[ "$3" = yes ] || ip link set lo up 2>/dev/null || true
		exec chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/build \
			LC_ALL=C.UTF-8 TERM=dumb DEBIAN_FRONTEND=noninteractive sh -euc "$2"' sh "$1" "$3" "$2"
}
