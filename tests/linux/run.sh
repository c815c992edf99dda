#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# The Linux boot test, on every architecture of the table of targets whose
# entry names a Debian kernel (linux-debian): the test module (lmtest_main.c,
# checks.cpp and the project's reference model) built with kbuild around the
# routine, with that kernel's own flags (the entry's linux variant), against
# the kernel's headers (examples/kernel/linux), that kernel booted under the
# entry's qemu-system (linux-qemu, linux-cpu, linux-console, linux-append)
# and the module in a busybox initramfs, and its console judged.
# Then the counter-check: the same module around a routine that writes one
# byte past dst in a rare case (tests/support/overrun.cpp) must fail.
#   run.sh BUILD_FOLDER [ENTRY...]
# The kernels, their headers and busybox come from Debian's archive through
# apt (fetch.sh), cached in LINUX_CACHE (BUILD_FOLDER/cache by default).
# The run fails on an oops, a BUG or a WARNING on the console, on a missing
# closing line, on a failed call, on fewer than 10^6 calls, on fewer CPUs
# than the entry boots (4, or its linux-cpus), and on no softirq or no
# hardirq call.  Whether KVM boots a kernel is decided once a run, while the
# modules build; entries that may use it (linux-kvm) then do, the others,
# and all of them when it does not, run under TCG.  The architectures boot
# side by side, LINUX_JOBS at once (half the cores, two at least, by
# default).  Without the packages it names them and skips; under CI=true it
# fails instead.
set -u
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
mkdir -p "$1" && out=$(cd "$1" && pwd)
shift
targets="sh $root/tools/targets"
cache=${LINUX_CACHE:-$out/cache}
mkdir -p "$cache" && cache=$(cd "$cache" && pwd)
kvm_boot=${LINUX_KVM_BOOT:-15}
limit=${LINUX_TIMEOUT:-600}
cores=$(nproc 2>/dev/null || echo 2)
# Two at least: one architecture's single-threaded parts (kbuild, the
# kernel's boot before its other CPUs start, mips64el's one CPU) leave a
# core to another's.
jobs=${LINUX_JOBS:-$(( cores / 2 > 2 ? cores / 2 : 2 ))}
# The random calls each run makes in all, shared between the loading thread
# and the kthreads: with the cases, the single bytes and the interrupts'
# calls, more than 10^6.
total_calls=${LINUX_CALLS:-1000000}

if [ $# -gt 0 ]; then
	entries=$*
else
	entries=$(for e in $($targets list); do [ -z "$($targets get "$e" linux-debian)" ] || echo "$e"; done)
fi

for e in $entries; do
	[ -n "$($targets get "$e" linux-debian)" ] || { echo "linux: targets/$e names no Debian kernel (linux-debian)"; exit 2; }
done

have() { command -v "$1" >/dev/null 2>&1; }
missing=
for tool in apt-get:apt dpkg-deb:dpkg cpio:cpio gzip:gzip modinfo:kmod; do
	have "${tool%%:*}" || missing="$missing ${tool#*:}"
done
for e in $entries; do
	qemu=$($targets get "$e" linux-qemu | awk '{ print $1 }')
	have "$qemu" || missing="$missing $($targets get "$e" linux-packages)"
	if [ "$($targets get "$e" qemu)" = native ]; then
		have g++ || missing="$missing g++"
	else
		triplet=$($targets get "$e" triplet)
		have "$triplet-gcc-12" || missing="$missing gcc-12-$triplet"
		have "$triplet-g++" || missing="$missing g++-$triplet"
	fi
done
missing=$(echo "$missing" | tr ' ' '\n' | sed '/^$/d' | sort -u | paste -sd ' ')
if [ -n "$missing" ]; then
	echo "The Linux boot test needs these Debian packages: apt-get install $missing"
	if [ "${CI:-}" = true ]; then
		echo "CI=true: failing rather than skipping it."
		exit 1
	fi
	echo "Skipping the Linux test kernel."
	exit 0
fi

wants=$(for e in $entries; do $targets get "$e" linux-debian | tr ' ' ':'; done)
# shellcheck disable=SC2086
sh "$here/fetch.sh" "$cache" $wants || { echo "linux: FAILED to download the kernels"; exit 1; }

# make_initramfs TREE KVER BUSYBOX MODULE...: busybox, the modules, and an
# init that loads them, with lmtest's parameters given on the kernel's
# command line (lmtest.NAME=V), and powers the machine off.  The modules
# need none of the kernel's own (checked here), so none is packed.
make_initramfs() {
	tree=$1 busybox=$2
	shift 2
	rm -rf "$tree"
	mkdir -p "$tree/bin" "$tree/proc" "$tree/dev"
	cp "$busybox" "$tree/bin/"
	: >"$tree/load"
	for m in "$@"; do
		needs=$(modinfo -F depends "$m")
		[ -z "$needs" ] || { echo "linux: ${m##*/} needs modules of the kernel's ($needs)"; return 1; }
		cp "$m" "$tree/"
		basename "$m" >>"$tree/load"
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

# kernel_of ENTRY: sets kroot (the unpacked packages), kver and image.
kernel_of() {
	# shellcheck disable=SC2046 # two words: the architecture and the flavour
	set -- $($targets get "$1" linux-debian)
	kroot=$cache/$1-$2/root
	kver=$(cat "$cache/$1-$2/kver")
	for image in "$kroot/boot/vmlinuz-$kver" "$kroot/boot/vmlinux-$kver"; do
		[ ! -f "$image" ] || break
	done
}

# run_qemu ENTRY ACCEL LOG INITRAMFS PARAMS: the entry's qemu, in a subshell
# of its own, which becomes timeout and so stops qemu when it is stopped.
run_qemu() {
	entry=$1 accel=$2 log=$3 initramfs=$4 params=$5
	kernel_of "$entry"
	# shellcheck disable=SC2046
	set -- $($targets get "$entry" linux-qemu)
	# shellcheck disable=SC2046 # options, one a word
	case $accel in
	kvm) set -- "$@" -accel kvm $($targets get "$entry" linux-kvm) ;;
	tcg) set -- "$@" -accel tcg,thread=multi -cpu "$($targets get "$entry" linux-cpu)" ;;
	esac
	cpus=$($targets get "$entry" linux-cpus | awk '{ print $1 }')
	exec timeout -k 5 "$limit" "$@" -smp "${cpus:-4}" -nographic -no-reboot \
		-kernel "$image" -initrd "$initramfs" \
		-append "console=$($targets get "$entry" linux-console) panic=-1 oops=panic $($targets get "$entry" linux-append) $params" \
		</dev/null >"$log" 2>&1
}

# Whether KVM boots a kernel here, decided once for the run: the first entry
# that may use KVM boots an initramfs that powers off at once; KVM works
# when its init starts within LINUX_KVM_BOOT seconds (nested KVM can hang
# early in boot, or stop at an instruction it cannot emulate).
init_line='Run /init as init process'
kvm_probe() {
	for e in $entries; do
		[ -n "$($targets get "$e" linux-kvm)" ] || continue
		if [ ! -r /dev/kvm ] || [ ! -w /dev/kvm ]; then echo "tcg: no /dev/kvm to use"; return; fi
		kernel_of "$e"
		make_initramfs "$out/kvm-probe" "$kroot/bin/busybox" >/dev/null ||
			{ echo "tcg: no initramfs to probe KVM with"; return; }
		(limit=$kvm_boot run_qemu "$e" kvm "$out/kvm-probe.log" "$out/kvm-probe.cpio.gz" "") &
		probe=$!
		while kill -0 $probe 2>/dev/null && ! grep -q "$init_line" "$out/kvm-probe.log" 2>/dev/null; do
			sleep 1
		done
		if grep -q "$init_line" "$out/kvm-probe.log" 2>/dev/null; then
			wait $probe
			echo "kvm: a kernel booted under KVM"
		else
			kill $probe 2>/dev/null
			wait $probe
			echo "tcg: under KVM the kernel did not reach its init in $kvm_boot s"
		fi
		return
	done
	echo "tcg: no entry uses KVM"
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

# judge LOG STATUS CPUS: empty when the run passed, else why it failed.
closing='linux: [0-9]+ passed, [0-9]+ failed, on [0-9]+ cpus, [0-9]+ softirq calls, [0-9]+ hardirq calls'
fault='Oops|BUG:|WARNING:|Kernel panic|general protection fault|cut here|Unable to handle kernel|Unable to handle page fault'
judge() {
	console=$1 status=$2 cpus=$3
	line=$(grep -Eo "$closing\$" "$console" | tail -n 1)
	# The line's five numbers, as $1 to $5.
	# shellcheck disable=SC2046
	set -- $(echo "$line" | sed 's/[^0-9]\{1,\}/ /g')
	if grep -Eq "$fault" "$console"; then
		grep -Em 1 "$fault" "$console" | sed 's/^\[[^]]*\] //'
	elif [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
		echo "no power-off within $limit s"
	elif [ -z "$line" ]; then
		echo "no closing line (qemu status $status)"
	elif [ "$2" -ne 0 ]; then
		echo "$2 calls failed"
	elif [ "$1" -lt 1000000 ]; then
		echo "$1 calls, fewer than 10^6"
	elif [ "$3" -ne "$cpus" ]; then
		echo "the calls ran on $3 cpus, not $cpus"
	elif [ "$4" -eq 0 ] || [ "$5" -eq 0 ]; then
		echo "no call from softirq or from hardirq context"
	fi
}

# boot ENTRY NAME ACCEL [kernel parameters...]: boots with the named
# initramfs, the console in $dir/console-NAME.log; sets status and took.
boot() {
	entry=$1 name=$2 accel=$3
	shift 3
	log=$dir/console-$name.log
	start=$(date +%s.%N)
	(run_qemu "$entry" "$accel" "$log" "$dir/initramfs-$name.cpio.gz" "$*")
	status=$?
	took=$(echo "$start $(date +%s.%N)" | awk '{ printf "%.1f s", $2 - $1 }')
	# Serial consoles' lines end in CR LF.
	tr -d '\r' <"$log" >"$log.lf" && mv "$log.lf" "$log"
}

# build_module ENTRY FOLDER [make variables...]: the module, built by the kit.
build_module() {
	entry=$1 mdir=$2
	shift 2
	# A make of its own: none of the calling make's variables or jobs.
	if ! MAKEFLAGS='' MFLAGS='' make -C "$root/examples/kernel/linux" --no-print-directory TARGET="$entry" \
		KDIR="$kroot/usr/src/linux-headers-$kver" KVER="$kver" OUT="$mdir" \
		MODULE=lmtest INCLUDES="$here $root/tests/support" "$@" >"$mdir.log" 2>&1; then
		tail -n 40 "$mdir.log"
		echo "linux: FAILED to build the module in $mdir (log: $mdir.log)"
		return 1
	fi
	cat "$mdir"/*.objtool 2>/dev/null
	return 0
}

# one ENTRY ACCEL: the whole test on one architecture; its last line says
# how it went.
sources="$here/lmtest_main.c $here/checks.cpp $root/tests/support/reference_core.cpp"
one() {
	e=$1
	dir=$out/$e
	mkdir -p "$dir"
	kernel_of "$e"
	# An entry's linux-cpus: its number of CPUs, and why it is not 4.
	cpus=$($targets get "$e" linux-cpus | awk '{ print $1 }')
	fewer=$($targets get "$e" linux-cpus | sed 's/^[0-9]* *//')
	cpus=${cpus:-4}
	each=$((total_calls / (cpus + 1)))
	echo "linux: kernel $kver ($image), headers $kroot/usr/src/linux-headers-$kver"
	build_module "$e" "$dir/module" SOURCES="$sources" || return 1
	build_module "$e" "$dir/overrun" SOURCES="$sources $root/tests/support/overrun.cpp" \
		ROUTINE_SYMBOL=strnvisx_sound || return 1
	build_module "$e" "$dir/example" MODULE=strnvisx_example SOURCES="$root/examples/kernel/linux/example.c" ||
		return 1
	make_initramfs "$dir/initramfs-module" "$kroot/bin/busybox" "$dir/example/strnvisx_example.ko" \
		"$dir/module/lmtest.ko" || return 1
	make_initramfs "$dir/initramfs-overrun" "$kroot/bin/busybox" "$dir/overrun/lmtest.ko" || return 1

	if [ -n "$($targets get "$e" linux-kvm)" ]; then
		# The probe's decision, which it took while the modules built.
		while [ ! -f "$out/kvm-decision" ]; do sleep 1; done
		accel=$(cut -d: -f1 "$out/kvm-decision")
		[ "$accel" = kvm ] || accel=tcg
	else
		accel=tcg
	fi
	boot "$e" module "$accel" lmtest.calls=$each lmtest.thread_calls=$each
	echo "linux: booted under $accel, $(guest_times "$log") (kernel's clock); $took in all"
	grep -E '\] (lmtest|linux|strnvisx_example): ' "$log" | sed 's/^\[[^]]*\] /  /'
	why=$(judge "$log" "$status" "$cpus")
	if [ -z "$why" ] && ! grep -qF '] strnvisx_example: "\033[1mbold" (cut short)' "$log"; then
		why="the example module's line is missing or not the one it must print"
	fi
	if [ -n "$why" ]; then
		tail -n 60 "$log"
		echo "linux: $e FAILED: $why (console: $log)"
		return 1
	fi
	passed=$(grep -Eo "$closing\$" "$log" | tail -n 1)
	boot_time=$(guest_times "$log")

	# Fewer calls than the real run: the fault shows long before (the
	# loading thread's 69th random call writes past dst, and about one in
	# 400 does).
	boot "$e" overrun "$accel" lmtest.calls=20000 lmtest.thread_calls=5000
	why=$(judge "$log" "$status" "$cpus")
	if [ -z "$why" ]; then
		tail -n 20 "$log"
		echo "linux: $e counter-check PASSED, but it must fail: the test would not see a write past dst"
		return 1
	fi
	# And for that reason: a sentinel after dst, or the guard page after it.
	if ! grep -Eq '\] lmtest: FAILED .*: written past dst|Unable to handle|unable to handle page fault' "$log"; then
		tail -n 20 "$log"
		echo "linux: $e counter-check failed, but not as it must: $why (console: $log)"
		return 1
	fi
	echo "linux: counter-check (one byte written past dst in a rare case): failed, as it must: $why"
	grep -Em 4 '\] lmtest: (FAILED|  )' "$log" | sed 's/^\[[^]]*\] /    /'
	echo "linux: $e ($kver, $accel): ${passed#linux: }${fewer:+ ($fewer)}; $boot_time; counter-check failed as it must"
}

# The KVM probe beside every entry, LINUX_JOBS at once, each one's output
# kept in its folder and shown whole, in the table's order, when it ends.
rm -f "$out/kvm-decision"
(kvm_probe >"$out/kvm-decision.new"; mv "$out/kvm-decision.new" "$out/kvm-decision") &
pids=
running=0
for e in $entries; do
	if [ $running -ge "$jobs" ]; then
		# shellcheck disable=SC2086 # the process ids, one a word
		set -- $pids
		wait "$1"
		shift
		pids=$*
		running=$((running - 1))
	fi
	mkdir -p "$out/$e"
	(one "$e" >"$out/$e/run.log" 2>&1) &
	pids="$pids $!"
	running=$((running + 1))
done
wait
echo "linux: $(cat "$out/kvm-decision")"
failed=
for e in $entries; do
	echo "== linux: $e =="
	cat "$out/$e/run.log"
	tail -n 1 "$out/$e/run.log" | grep -q 'counter-check failed as it must$' || failed="$failed $e"
done
echo "linux: the architectures:"
for e in $entries; do
	tail -n 1 "$out/$e/run.log" | sed 's/^/  /'
done
if [ -n "$failed" ]; then
	echo "linux: FAILED on$failed"
	exit 1
fi
# The line make check's verdict reads.
echo "== Linux boot test: passed; $(echo "$entries" | paste -sd ' ' | sed 's/ /, /g') =="
