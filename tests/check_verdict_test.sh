#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# make check's last line (tools/check_verdict.sh) from logs as make check
# writes them: passes, skips, kernels and proofs named, and a failed suite
# named by its target, not by the targets of the builds' own makes, and
# each target's test kernels under its name.
# Usage: check_verdict_test.sh SOURCE_DIR
set -eu
verdict=$1/tools/check_verdict.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/vorn-verdict.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0
# expect NAME STATUS WANT: the log on standard input gives the line WANT.
expect() {
	cat >"$work/log"
	got=$(sh "$verdict" "$work/log" "$2" 1) && st=0 || st=$?
	want_st=$([ "${3#make check: PASSED}" != "$3" ] && echo 0 || echo 1)
	if [ "$got" != "$3" ] || [ "$st" != "$want_st" ]; then
		printf '%s:\n  got  (%s) %s\n  want (%s) %s\n' "$1" "$st" "$got" "$want_st" "$3"
		failed=1
	fi
}

expect "all passed, native first" 0 "make check: PASSED: x86-64 (native); valgrind memcheck; test kernels x86_64 (gcc, clang), aarch64 (clang, gcc); word proofs" <<'LOG'
== valgrind memcheck: passed ==
== x86-64 (native): passed; kern text 2100 B ==
run.sh: metal x86_64 gcc passed (7.0 s, build/tests/metal/x86_64/metal_x86_64)
run.sh: metal aarch64 clang passed (7.1 s, build-aarch64-linux-gnu/tests/metal/aarch64/metal_aarch64_clang)
run.sh: metal x86_64 clang passed (7.0 s, build/tests/metal/x86_64/metal_x86_64_clang)
run.sh: metal aarch64 gcc passed (7.1 s, build-aarch64-linux-gnu/tests/metal/aarch64/metal_aarch64)
    run.sh: metal i686 gcc passed (0.1 s, a kernel that must fail, quoted by its check)
 61/71 Test #61: word_proofs .......................................................   Passed    0.27 sec
LOG

expect "a skip" 0 "make check: PASSED: x86-64 (native) -- skipped: 32-bit x86 (i686); riscv64; riscv64 Clang" <<'LOG'
The 32-bit x86 (i686) suite needs these Debian packages: apt-get install g++-i686-linux-gnu
Skipping the 32-bit x86 (i686) suite.
== x86-64 (native): passed ==
Skipping the riscv64 test kernel.
Skipping the riscv64 Clang test kernel.
 61/71 Test #61: word_proofs .......................................................***Skipped   0.01 sec
LOG

expect "a failure deep in a build" 2 "make check: FAILED: build-mips-linux-gnu; check-signed-char -- passed: x86-64 (native)" <<'LOG'
gmake[4]: *** [fuzz/CMakeFiles/x.dir/build.make:76: fuzz/CMakeFiles/x.dir/x.cpp.o] Error 1
gmake[2]: *** [Makefile:146: all] Error 2
make[1]: *** [Makefile:149: build-mips-linux-gnu] Error 1
== x86-64 (native): passed ==
make[1]: *** [Makefile:255: check-signed-char] Error 8
make[1]: Target 'check-all' not remade because of errors.
LOG

expect "a failed status with no target named" 2 "make check: FAILED: make exited with status 2" <<'LOG'
make: *** No rule to make target 'check-all'.  Stop.
LOG

[ "$failed" -eq 0 ] && echo "check_verdict: every log gives its line"
exit "$failed"
