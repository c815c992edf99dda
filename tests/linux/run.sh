#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# The Linux boot test: the test module (lmtest_main.c, checks.cpp and the
# project's reference model) built with kbuild around the routine against
# the headers of Debian's installed kernel (examples/kernel/linux), that
# kernel booted under qemu-system-x86_64 with 4 CPUs and the module in a
# busybox initramfs, and its console judged.  Then the counter-check: the
# same module around a routine that writes one byte past dst in a rare
# case (tests/support/overrun.cpp) must fail.
#   run.sh BUILD_FOLDER
# The run fails on an oops, a BUG or a WARNING on the console, on a missing
# closing line, on a failed call, on fewer CPUs than booted, and on no
# softirq or no hardirq call.  KVM is used when /dev/kvm works; when the
# kernel under KVM does not reach its init within LINUX_KVM_BOOT seconds
# (nested KVM can hang early in boot), the run falls back to TCG.  Without
# the packages it names them and skips; under CI=true it fails instead.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
mkdir -p "$1" && out=$(cd "$1" && pwd)
cpus=4
kvm_boot=${LINUX_KVM_BOOT:-15}
limit=${LINUX_TIMEOUT:-600}

# The kernel the installed meta-packages name, its image and its headers.
depends() {
	dpkg-query -W -f='${Depends}' "$1" 2>/dev/null | sed -n "s/^$2-\([^ ,]*\).*/\1/p"
}
kver=$(depends linux-image-amd64 linux-image)
hver=$(depends linux-headers-amd64 linux-headers)
have() { command -v "$1" >/dev/null 2>&1; }
missing=
{ [ -n "$kver" ] && [ -r "/boot/vmlinuz-$kver" ]; } || missing="$missing linux-image-amd64"
{ [ -n "$hver" ] && [ "$hver" = "$kver" ] && [ -f "/lib/modules/$kver/build/Makefile" ]; } ||
	missing="$missing linux-headers-amd64"
dpkg-query -W -f='${Status}' busybox-static 2>/dev/null | grep -q 'ok installed' &&
	[ -x /bin/busybox ] || missing="$missing busybox-static"
have cpio || missing="$missing cpio"
have modinfo || missing="$missing kmod"
have qemu-system-x86_64 || missing="$missing qemu-system-x86"
have g++ || missing="$missing g++"
if [ -n "$missing" ]; then
	echo "The Linux boot test needs these Debian packages: apt-get install$missing"
	if [ "${CI:-}" = true ]; then
		echo "CI=true: failing rather than skipping it."
		exit 1
	fi
	echo "Skipping the Linux test kernel."
	exit 0
fi
echo "linux: kernel $kver (/boot/vmlinuz-$kver, headers /lib/modules/$kver/build)"

# build_module FOLDER [make variables...]: the module, built by the kit.
build_module() {
	dir=$1
	shift
	# A make of its own: none of the calling make's variables or jobs.
	if ! MAKEFLAGS='' MFLAGS='' make -C "$root/examples/kernel/linux" --no-print-directory KVER="$kver" OUT="$dir" \
		MODULE=lmtest INCLUDES="$here $root/tests/support" "$@" >"$dir.log" 2>&1; then
		tail -n 40 "$dir.log"
		echo "linux: FAILED to build the module in $dir (log: $dir.log)"
		exit 1
	fi
	cat "$dir"/*.objtool
}
sources="$here/lmtest_main.c $here/checks.cpp $root/tests/support/reference_core.cpp"
echo "linux: the module, built with kbuild around the routine"
build_module "$out/module" SOURCES="$sources"
echo "linux: the counter-check's module, around a routine that writes past dst"
build_module "$out/overrun" SOURCES="$sources $root/tests/support/overrun.cpp" ROUTINE_SYMBOL=strnvisx_sound
echo "linux: the kit's example module"
build_module "$out/example" MODULE=strnvisx_example SOURCES="$root/examples/kernel/linux/example.c"

# make_initramfs NAME MODULE...: busybox, the modules, those they depend on
# (each before the modules that need it), and an init that loads them, with
# lmtest's parameters given on the kernel's command line (lmtest.NAME=V),
# and powers the machine off.
add_module() {
	for dep in $(modinfo -F depends "$1" | tr ',' ' '); do
		grep -qx "$dep.ko" "$2/load" 2>/dev/null && continue
		path=$(modinfo -k "$kver" -n "$dep") || exit 1
		add_module "$path" "$2"
	done
	cp "$1" "$2/"
	basename "$1" >>"$2/load"
}
make_initramfs() {
	tree=$out/initramfs-$1
	rm -rf "$tree"
	mkdir -p "$tree/bin" "$tree/proc" "$tree/dev"
	cp /bin/busybox "$tree/bin/"
	: >"$tree/load"
	shift
	for m in "$@"; do
		add_module "$m" "$tree"
	done
	cat >"$tree/init" <<'EOF'
#!/bin/busybox sh
/bin/busybox mount -t proc proc /proc
echo "lmtest-init: up"
for m in $(/bin/busybox cat /load); do
	args=
	[ "$m" = lmtest.ko ] && for w in $(/bin/busybox cat /proc/cmdline); do
		case $w in lmtest.*) args="$args ${w#lmtest.}" ;; esac
	done
	/bin/busybox insmod "/$m" $args || echo "lmtest-init: insmod $m failed"
done
echo "lmtest-init: done"
/bin/busybox poweroff -f
EOF
	chmod +x "$tree/init"
	(cd "$tree" && find . | cpio -o -H newc --quiet | gzip -1) >"$tree.cpio.gz"
}
make_initramfs module "$out/example/strnvisx_example.ko" "$out/module/lmtest.ko"
make_initramfs overrun "$out/overrun/lmtest.ko"

# boot NAME [kernel parameters...]: boots with the named initramfs, the
# console in $out/console-NAME.log; sets accel and took.
kvm_works() {
	[ -r /dev/kvm ] && [ -w /dev/kvm ] && [ -z "${kvm_hangs:-}" ]
}
# Run in a subshell of its own, which becomes timeout and so stops qemu
# when it is stopped.
run_qemu() {
	log=$1 accel=$2 initramfs=$3
	shift 3
	case $accel in
	kvm) set -- -accel kvm -cpu host "$@" ;;
	tcg) set -- -accel tcg,thread=multi -cpu max "$@" ;;
	esac
	exec timeout -k 5 "$limit" qemu-system-x86_64 "$@" -smp "$cpus" -m 512M -nographic -no-reboot \
		-kernel "/boot/vmlinuz-$kver" -initrd "$initramfs" \
		-append "console=ttyS0 panic=-1 oops=panic preempt=full $params" \
		</dev/null >"$log" 2>&1
}
init_line='Run /init as init process'
boot() {
	name=$1
	shift
	params="$*"
	log=$out/console-$name.log
	start=$(date +%s.%N)
	if kvm_works; then
		accel=kvm
		(run_qemu "$log" kvm "$out/initramfs-$name.cpio.gz") &
		qemu=$!
		waited=0
		while kill -0 $qemu 2>/dev/null && ! grep -q "$init_line" "$log"; do
			if [ $waited -ge "$kvm_boot" ]; then
				echo "linux: under KVM the kernel did not reach its init in $kvm_boot s: falling back to TCG"
				kill $qemu
				kvm_hangs=yes
				break
			fi
			sleep 1
			waited=$((waited + 1))
		done
		wait $qemu
		status=$?
		if [ -z "${kvm_hangs:-}" ] && ! grep -q "$init_line" "$log"; then
			echo "linux: under KVM qemu left (status $status) before the kernel reached its init: falling back to TCG"
			kvm_hangs=yes
		fi
	fi
	if ! kvm_works; then
		accel=tcg
		start=$(date +%s.%N)
		(run_qemu "$log" tcg "$out/initramfs-$name.cpio.gz")
		status=$?
	fi
	took=$(echo "$start $(date +%s.%N)" | awk '{ printf "%.1f s", $2 - $1 }')
	# The serial console's lines end in CR LF.
	tr -d '\r' <"$log" >"$log.lf" && mv "$log.lf" "$log"
}

# The kernel's own timestamps: up to its init, and from the module's first
# line to the closing line.
guest_times() {
	awk 'function at() { return substr($0, 2, index($0, "]") - 2) + 0 }
	     /Run \/init as init process/ { boot = at() }
	     /\] lmtest: / && load == "" { load = at() }
	     /\] linux: [0-9]+ passed/ { done = at() }
	     END { if (boot != "") printf "boot %.1f s", boot
		   if (load != "" && done != "") printf ", run %.1f s", done - load }' "$1"
}

# judge LOG: empty when the run passed, else why it failed.
closing='linux: [0-9]+ passed, [0-9]+ failed, on [0-9]+ cpus, [0-9]+ softirq calls, [0-9]+ hardirq calls'
judge() {
	console=$1
	line=$(grep -Eo "$closing\$" "$console" | tail -n 1)
	# The line's five numbers, as $1 to $5.
	# shellcheck disable=SC2046
	set -- $(echo "$line" | sed 's/[^0-9]\{1,\}/ /g')
	if grep -Eq 'Oops|BUG:|WARNING:|Kernel panic|general protection fault|cut here' "$console"; then
		grep -Em 1 'Oops|BUG:|WARNING:|Kernel panic|general protection fault|cut here' "$console" |
			sed 's/^\[[^]]*\] //'
	elif [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
		echo "no power-off within $limit s"
	elif [ -z "$line" ]; then
		echo "no closing line (qemu status $status)"
	elif [ "$2" -ne 0 ]; then
		echo "$2 calls failed"
	elif [ "$1" -eq 0 ]; then
		echo "no call ran"
	elif [ "$3" -ne "$cpus" ]; then
		echo "the calls ran on $3 cpus, not $cpus"
	elif [ "$4" -eq 0 ] || [ "$5" -eq 0 ]; then
		echo "no call from softirq or from hardirq context"
	fi
}

boot module
echo "linux: booted under $accel, $(guest_times "$log") (kernel's clock); $took in all"
grep -E '\] (lmtest|linux|strnvisx_example): ' "$log" | sed 's/^\[[^]]*\] /  /'
why=$(judge "$log")
if [ -z "$why" ] && ! grep -qF '] strnvisx_example: "\033[1mbold" (cut short)' "$log"; then
	why="the example module's line is missing or not the one it must print"
fi
if [ -n "$why" ]; then
	tail -n 60 "$log"
	echo "linux: FAILED: $why (console: $log)"
	exit 1
fi

# Fewer calls than the real run: the fault shows long before.
boot overrun lmtest.calls=200000 lmtest.thread_calls=20000
why=$(judge "$log")
if [ -z "$why" ]; then
	tail -n 20 "$log"
	echo "linux: counter-check PASSED, but it must fail: the test would not see a write past dst"
	exit 1
fi
# And for that reason: a sentinel after dst, or the guard page after it.
if ! grep -Eq '\] lmtest: FAILED .*: written past dst|BUG: unable to handle page fault' "$log"; then
	tail -n 20 "$log"
	echo "linux: counter-check failed, but not as it must: $why (console: $log)"
	exit 1
fi
echo "linux: counter-check (one byte written past dst in a rare case): failed, as it must: $why"
grep -Em 4 '\] lmtest: (FAILED|  )' "$log" | sed 's/^\[[^]]*\] /    /'
echo "linux: passed ($(grep -Eo "$closing\$" "$out/console-module.log" | tail -n 1))"
# The line make check's verdict reads.
echo "== Linux boot test: passed =="
