# SPDX-License-Identifier: BSD-2-Clause
# The front door: each target names a common task and drives CMake.
#   make check     build and run the whole test suite, several builds at a time:
#                  natively and on nine more targets under qemu-user, under
#                  AddressSanitizer and UndefinedBehaviorSanitizer (g++ and
#                  clang++), with signed and unsigned plain char, under valgrind,
#                  and in the test kernels; the release tarball and the Debian
#                  packages (see Releases below); check that this machine's
#                  package list is what it was; and end with one line that
#                  says what ran and passed, what was skipped and what failed
#   make check-metal  boot the test kernels under qemu-system, every target's
#                  (make check-metal-ENTRY for one, ENTRY its name in targets/)
#   make check-linux  boot Debian's kernel of every architecture that has one
#                  under qemu-system, with a module around the routine built
#                  by kbuild with that kernel's flags (tests/linux)
#   make demo      build the library, its tool and manual pages in build-demo/
#                  (a compiler and CMake are all it needs), and show the tool
#   make fuzz      run the routine's fuzzer, then the tool's framing fuzzer, each
#                  for FUZZ_TIME seconds on every core
#   make coverage  line and branch coverage of lib/libkern at -O2 and -Os, natively
#                  and on PowerPC, and of the tool (cli/), by the suite
#   make lint      clang-tidy and cppcheck on lib/ and cli/
#   make bench     run the benchmark, write its JSON and draw docs/performance.svg
#   make bench-cold  time single calls with the routine's code cold
#   make bench-lines count the lines of code short calls run through (g++ and clang++)
#   make bench-threshold  the byte loop against the word path by length: the threshold
BUILD     ?= build
DEMO_BUILD ?= build-demo
JOBS      ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE     ?= cmake
# A suite that finds no test fails rather than passing empty.
CTEST     ?= ctest --no-tests=error
FUZZ_TIME ?= 60
# A build runs a make of its own with the jobs given to it, outside the
# jobserver of a parallel make check (which would only make it warn), and
# without a line for each folder it enters.
CMAKE_BUILD = MAKEFLAGS=--no-print-directory $(CMAKE) --build

# The checking builds, each in a folder of its own.
ASAN_GCC   := build-asan-gcc
ASAN_CLANG := build-asan-clang
SIGNED     := build-signed-char
UNSIGNED   := build-unsigned-char
COVERAGE   := build-coverage
LINT       := build-lint
SANITIZE   := -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_SANITIZE=address,undefined
export ASAN_OPTIONS  := detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS := print_stacktrace=1:halt_on_error=1

# The targets of the table (targets/, one entry a target, read by
# tools/targets): each but the native one built with cmake/cross.cmake, by
# its GCC in build-<triplet> and by Clang in build-clang-<triplet>, and run
# under qemu-user.  They need Debian's cross compiler, qemu-user, clang-19
# and GoogleTest's sources: without them a target says what to install and
# is skipped; under CI it fails, so a green CI always means every target's
# suite ran.
TARGETS_TOOL := sh tools/targets
CLANG        ?= clang-19
ENTRIES      := $(shell $(TARGETS_TOOL) list)
$(foreach e,$(ENTRIES),$(eval triplet.$(e) := $(shell $(TARGETS_TOOL) get $(e) triplet)))
$(foreach e,$(ENTRIES),$(eval entry.$(triplet.$(e)) := $(e)))
$(foreach e,$(ENTRIES),$(eval qemu.$(triplet.$(e)) := $(shell $(TARGETS_TOOL) get $(e) qemu)))
$(foreach e,$(ENTRIES),$(eval name.$(triplet.$(e)) := $(shell $(TARGETS_TOOL) get $(e) name)))
CROSS := $(foreach e,$(ENTRIES),$(if $(filter native,$(qemu.$(triplet.$(e)))),,$(triplet.$(e))))
$(foreach t,$(CROSS),$(eval missing.$(t) := $(strip \
	$(if $(shell command -v $(t)-g++ 2>/dev/null),,g++-$(t)) \
	$(if $(shell command -v $(qemu.$(t)) 2>/dev/null),,qemu-user) \
	$(if $(wildcard /usr/src/googletest/CMakeLists.txt),,googletest))))
MISSING_CLANG := $(if $(shell command -v $(CLANG) 2>/dev/null),,$(CLANG))
CROSS_RUN := $(foreach t,$(CROSS),$(if $(missing.$(t)),,$(t)))
CI_FAILS   = if [ "$$CI" = true ]; then echo "CI=true: failing rather than skipping it."; exit 1; fi
# $(call skip,NAME,KIND,PACKAGES): the NAME KIND (a suite, a test kernel)
# needs PACKAGES and is skipped; under CI it fails instead.
define skip
	@echo "The $(1) $(2) needs these Debian packages: apt-get install $(3)"
	@$(CI_FAILS)
	@echo "Skipping the $(1) $(2)."
endef
# $(call share,LIST): each of LIST's jobs' share of $(JOBS) when all run at once.
share = $(shell n=$(words $(1)); j=$(JOBS); [ $$j -gt $$n ] && echo $$((j / n)) || echo 1)

# The entries with a test kernel (a metal-port line): the make target and
# the folder of the GCC build that holds its kernels, their folder, and what
# they need besides that build: its qemu-system.
METAL_ENTRIES := $(foreach e,$(ENTRIES),$(if $(shell $(TARGETS_TOOL) get $(e) metal-port),$(e)))
$(foreach e,$(METAL_ENTRIES),$(eval metal-port.$(e) := $(shell $(TARGETS_TOOL) get $(e) metal-port)))
$(foreach e,$(METAL_ENTRIES),$(eval metal-qemu.$(e) := $(firstword $(shell $(TARGETS_TOOL) get $(e) metal-qemu))))
$(foreach e,$(METAL_ENTRIES),$(eval metal-build.$(e) := $(if $(filter $(triplet.$(e)),$(CROSS)),build-$(triplet.$(e)),build)))
$(foreach e,$(METAL_ENTRIES),$(eval metal-tree.$(e) := $(if $(filter $(triplet.$(e)),$(CROSS)),build-$(triplet.$(e)),$(BUILD))))
$(foreach e,$(METAL_ENTRIES),$(eval metal-dir.$(e) := $(metal-tree.$(e))/tests/metal/$(metal-port.$(e))))
$(foreach e,$(METAL_ENTRIES),$(eval metal-missing.$(e) := $(strip \
	$(if $(shell command -v $(metal-qemu.$(e)) 2>/dev/null),,$(shell $(TARGETS_TOOL) get $(e) metal-packages)) \
	$(missing.$(triplet.$(e))))))
METAL_CHECKS := $(foreach e,$(METAL_ENTRIES),check-metal-$(e)-gcc check-metal-$(e)-clang check-metal-$(e)-counter)
.PHONY: $(METAL_ENTRIES:%=check-metal-%) $(METAL_ENTRIES:%=metal-kernels-%) $(METAL_CHECKS)

.PHONY: $(CROSS:%=build-%) $(CROSS:%=check-%) $(CROSS:%=build-clang-%) $(CROSS:%=check-clang-%)

# $(call passed,suite,folder): a suite's last line, with the text size of
# the kernel object its object check measured.
passed = @echo "== $(1): passed$$(sed -n 's/^.*keeps every promise (\([^)]*\)).* text \([0-9]*\) bytes.*/; \1 text \2 B/p' \
	$(2)/Testing/Temporary/LastTest.log 2>/dev/null | head -1 | tr -d '\n') =="

.PHONY: all build demo check check-all check-native check-cross check-sanitizers \
	check-clang check-clang-native check-matrix \
	check-asan-gcc check-asan-clang check-signedness check-signed-char \
	check-unsigned-char check-valgrind check-metal check-metal-x86-64 check-linux fuzz coverage lint bench bench-cold \
	bench-lines bench-threshold bench-ppc matrix-tables clean coverage-O2 coverage-Os coverage-ppc-O2 coverage-ppc-Os

all: build

build:
	$(CMAKE) -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	$(CMAKE_BUILD) $(BUILD) -j $(JOBS)

# No tests and no benchmark, so neither GoogleTest nor Google Benchmark is
# looked for.
demo:
	$(CMAKE) -S . -B $(DEMO_BUILD) -DCMAKE_BUILD_TYPE=Release -DVORN_BUILD_TESTS=OFF -DVORN_BUILD_BENCH=OFF
	$(CMAKE_BUILD) $(DEMO_BUILD) -j $(JOBS)
	@sh examples/demo.sh $(DEMO_BUILD)/bin/strnvisx examples/ident.bin
	@echo
	@echo "The manual pages: MANPATH=$(DEMO_BUILD)/man man strnvisx (or man vornns_strnvisx)"

# The suites are targets of their own, run side by side by a make of their
# own: as many at once as there are jobs, each build and test run with an
# equal share of them, and each suite's output together, when it ends.
SUITES := check-native $(CROSS:%=check-%) check-clang-native $(CROSS:%=check-clang-%) \
	check-matrix check-asan-gcc check-asan-clang check-signed-char check-unsigned-char \
	check-valgrind $(METAL_CHECKS) check-linux check-dist check-deb
SHARE  := $(call share,$(SUITES))
# Every suite runs even when one fails, and the run ends with one line that
# says what ran and passed, and what was skipped or failed.
# The machine's package list, read before and after, must not change: no
# suite installs or removes a package on the machine that runs it.
CHECK_LOG := $(BUILD)/check.log
PACKAGE_LIST = dpkg-query -W -f='$${Package}:$${Architecture} $${Version} $${Status}\n' 2>/dev/null | sort
check:
	@mkdir -p $(BUILD)
	@$(PACKAGE_LIST) >$(BUILD)/packages.before
	@{ $(MAKE) --no-print-directory -k -j $(JOBS) --output-sync=target JOBS=$(SHARE) check-all; \
		echo $$? >$(CHECK_LOG).status; \
		$(PACKAGE_LIST) >$(BUILD)/packages.after; \
		if cmp -s $(BUILD)/packages.before $(BUILD)/packages.after; then \
			echo "make check: this machine's $$(wc -l <$(BUILD)/packages.after) packages are the same as before it"; \
		else echo "make check: this machine's packages changed during make check:"; \
			diff $(BUILD)/packages.before $(BUILD)/packages.after; echo 1 >$(CHECK_LOG).status; fi; } 2>&1 | tee $(CHECK_LOG)
	@sh tools/check_verdict.sh $(CHECK_LOG) "$$(cat $(CHECK_LOG).status)" $$(($(MAKELEVEL) + 1))

# The longest single suite, valgrind's, comes early, when it can.
check-all: check-native check-valgrind check-sanitizers check-matrix check-cross \
	check-clang check-signedness $(METAL_CHECKS) check-linux check-dist check-deb

check-native: build
	@echo "== test suite: x86-64 (native) =="
	rm -f $(BUILD)/replay.dump
	cd $(BUILD) && $(CTEST) --output-on-failure -j $(JOBS)
	$(call passed,x86-64 (native),$(BUILD))

# The build's output goes to build-<triplet>/build.log, and is shown when
# the build fails.
define cross-target
build-$(1):
ifneq ($(missing.$(1)),)
	$$(call skip,$(name.$(1)),suite,$(missing.$(1)))
else
	@echo "building for $(name.$(1)) in build-$(1)"
	@mkdir -p build-$(1)
	@{ $(CMAKE) -S . -B build-$(1) -DCMAKE_BUILD_TYPE=Release \
		-DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/cross.cmake -DVORN_TARGET=$(entry.$(1)) && \
		$(CMAKE_BUILD) build-$(1) -j $$(JOBS); } >build-$(1)/build.log 2>&1 || \
		{ tail -40 build-$(1)/build.log; echo "build for $(name.$(1)) FAILED: build-$(1)/build.log"; exit 1; }
endif

check-$(1): build-$(1)
ifeq ($(missing.$(1)),)
	@echo "== test suite: $(name.$(1)), under $(qemu.$(1)) =="
	rm -f build-$(1)/replay.dump
	cd build-$(1) && $(CTEST) --output-on-failure -j $$(JOBS)
	$$(call passed,$(name.$(1)),build-$(1))
endif

# The same suite with the routine and everything else built by Clang; the
# benchmark and the tool, which the GCC build already covers, are left out.
build-clang-$(1):
ifneq ($(strip $(missing.$(1)) $(MISSING_CLANG)),)
	$$(call skip,$(name.$(1)),suite by Clang,$(strip $(missing.$(1)) $(MISSING_CLANG)))
else
	@echo "building for $(name.$(1)) by $(CLANG) in build-clang-$(1)"
	@mkdir -p build-clang-$(1)
	@{ $(CMAKE) -S . -B build-clang-$(1) -DCMAKE_BUILD_TYPE=Release \
		-DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/cross.cmake -DVORN_TARGET=$(entry.$(1)) \
		-DVORN_COMPILER=clang -DVORN_CLANG=$(CLANG) -DVORN_BUILD_BENCH=OFF -DVORN_BUILD_TOOL=OFF && \
		$(CMAKE_BUILD) build-clang-$(1) -j $$(JOBS); } >build-clang-$(1)/build.log 2>&1 || \
		{ tail -40 build-clang-$(1)/build.log; echo "build for $(name.$(1)) by Clang FAILED: build-clang-$(1)/build.log"; exit 1; }
endif

check-clang-$(1): build-clang-$(1)
ifeq ($(strip $(missing.$(1)) $(MISSING_CLANG)),)
	@echo "== test suite: $(name.$(1)) by $(CLANG), under $(qemu.$(1)) =="
	cd build-clang-$(1) && $(CTEST) --output-on-failure -j $$(JOBS)
	$$(call passed,$(name.$(1)) by $(CLANG),build-clang-$(1))
endif
endef
$(foreach t,$(CROSS),$(eval $(call cross-target,$(t))))

check-cross: $(CROSS:%=check-%)

# Clang: natively, and on every target.
CLANG_BUILD := build-clang
check-clang: check-clang-native $(CROSS:%=check-clang-%)
check-clang-native:
ifneq ($(MISSING_CLANG),)
	@echo "The suite by Clang needs this Debian package: apt-get install $(MISSING_CLANG)"
	@$(CI_FAILS)
	@echo "Skipping the suite by Clang."
else
	@echo "== test suite: x86-64 (native) by $(CLANG) =="
	$(CMAKE) -S . -B $(CLANG_BUILD) -DCMAKE_BUILD_TYPE=Release -DVORN_BUILD_BENCH=OFF \
		-DCMAKE_C_COMPILER=$(CLANG) -DCMAKE_CXX_COMPILER=$(subst clang,clang++,$(CLANG)) >/dev/null
	$(CMAKE_BUILD) $(CLANG_BUILD) -j $(JOBS)
	cd $(CLANG_BUILD) && $(CTEST) --output-on-failure -j $(JOBS)
	$(call passed,x86-64 (native) by $(CLANG),$(CLANG_BUILD))
endif

# The routine as kernel trees build it: every target by GCC and Clang, at
# every level and in each kernel variant, each object checked, and the
# model compared at -Os (tests/object_matrix.sh); then the number of forms
# its sources take across those rows, at most 8 (tests/count_forms.sh).
MATRIX := build-matrix
check-matrix:
	@echo "== objects: every target, GCC and Clang, -O0 to -O3 and -Os, kernel variants =="
	sh tests/object_matrix.sh $(MATRIX) $(JOBS)
	sh tests/count_forms.sh $(MATRIX) 8
	@echo "== objects: passed =="

# The matrix's tables of text and stack, written into the pages that show
# them (docs/targets.md, docs/kernel.md).
matrix-tables: check-matrix
	sh tools/matrix_tables.sh $(MATRIX)

# The test kernels: the routine's kernel object booted under qemu-system in
# the CPU's privileged mode, FPU and SIMD off, a timer interrupting on its
# stack, unmapped pages around its buffers (tests/metal).  Every entry of
# the table with a metal-port line has them, built in its GCC build (the
# native one for the native target): the kernel with the routine as that
# build compiles it, the same with the routine compiled by Clang, and the
# kernels that must fail (tests/metal/counter_checks.sh).  Without the
# packages this names them and skips a kernel; under CI it fails instead.

# $(call metal-target,entry): its kernels, their boots and its counter-checks.
define metal-target
metal-kernels-$(1): $(metal-build.$(1))
ifeq ($(metal-missing.$(1)),)
	$(CMAKE_BUILD) $(metal-tree.$(1)) -j $$(JOBS) --target metal_$(metal-port.$(1))_kernels \
		$(if $(MISSING_CLANG),,metal_$(metal-port.$(1))_clang)
endif

check-metal-$(1)-gcc: metal-kernels-$(1)
ifneq ($(metal-missing.$(1)),)
	$$(call skip,$(1),test kernel,$(metal-missing.$(1)))
else
	@echo "== test kernel: $(1) under $(metal-qemu.$(1)) =="
	sh tests/metal/run.sh $(1) $(metal-dir.$(1))/metal_$(metal-port.$(1))
endif

check-metal-$(1)-clang: metal-kernels-$(1)
ifneq ($(strip $(metal-missing.$(1)) $(MISSING_CLANG)),)
	$$(call skip,$(1) Clang,test kernel,$(strip $(metal-missing.$(1)) $(MISSING_CLANG)))
else
	@echo "== test kernel: $(1), the routine by $(CLANG), under $(metal-qemu.$(1)) =="
	sh tests/metal/run.sh $(1) $(metal-dir.$(1))/metal_$(metal-port.$(1))_clang clang
endif

check-metal-$(1)-counter: metal-kernels-$(1)
ifeq ($(metal-missing.$(1)),)
	@echo "== test kernels that must fail: $(1) =="
	@sh tests/metal/counter_checks.sh $(1) $(metal-dir.$(1))
endif

check-metal-$(1): check-metal-$(1)-gcc check-metal-$(1)-clang check-metal-$(1)-counter
endef
$(foreach e,$(METAL_ENTRIES),$(eval $(call metal-target,$(e))))

# Alone, several kernels at a time, each build with its share of the jobs;
# within make check, its jobs are make check's.
METAL_SHARE := $(call share,$(METAL_ENTRIES))
check-metal:
	@$(MAKE) --no-print-directory -k -j $(JOBS) --output-sync=target JOBS=$(METAL_SHARE) $(METAL_CHECKS)

# The name the x86-64 kernel's target had before the table named it.
check-metal-x86-64: check-metal-x86_64

# Debian's kernel of every entry that names one (linux-debian), booted with
# the routine in a module built with that kernel's flags (tests/linux/run.sh):
# the cases table, every byte and random calls on the loading thread, on a
# kthread on each CPU and from softirq and hardirq context; then the module
# around a routine that writes past dst, which must fail.  The kernels come
# from Debian's archive through apt, cached in LINUX_CACHE (default
# build-linux/cache).  Without the packages it names them and skips; under
# CI it fails instead.
LINUX_BUILD := build-linux
check-linux:
	@echo "== Linux boot test: Debian's kernels under qemu-system =="
	sh tests/linux/run.sh $(LINUX_BUILD)

# Every object instrumented, the routine's included; the clang build also
# holds the libFuzzer target.
define configure-asan-clang
$(CMAKE) -S . -B $(ASAN_CLANG) $(SANITIZE) -DVORN_FUZZER=ON \
	-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
endef
check-sanitizers: check-asan-gcc check-asan-clang
check-asan-gcc:
	@echo "== test suite: AddressSanitizer and UndefinedBehaviorSanitizer, g++ =="
	$(CMAKE) -S . -B $(ASAN_GCC) $(SANITIZE) -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++
	$(CMAKE_BUILD) $(ASAN_GCC) -j $(JOBS)
	cd $(ASAN_GCC) && $(CTEST) --output-on-failure -j $(JOBS)
	@echo "== AddressSanitizer and UndefinedBehaviorSanitizer, g++: passed =="
check-asan-clang:
	@echo "== test suite: AddressSanitizer and UndefinedBehaviorSanitizer, clang++ =="
	$(configure-asan-clang)
	$(CMAKE_BUILD) $(ASAN_CLANG) -j $(JOBS)
	cd $(ASAN_CLANG) && $(CTEST) --output-on-failure -j $(JOBS)
	@echo "== AddressSanitizer and UndefinedBehaviorSanitizer, clang++: passed =="

# Plain char each way; every build's fuzz replay writes what each call wrote,
# and those must be the same, byte for byte, every target's included.  The
# comparison waits for the runs it compares, each of which writes its dump
# afresh, so it never compares with an old one.
# $(call suite-with-char,signed|unsigned,folder)
define suite-with-char
	@echo "== test suite: -f$(1)-char =="
	$(CMAKE) -S . -B $(2) -DCMAKE_BUILD_TYPE=Release -DVORN_BUILD_BENCH=OFF \
		-DCMAKE_C_FLAGS=-f$(1)-char -DCMAKE_CXX_FLAGS=-f$(1)-char
	$(CMAKE_BUILD) $(2) -j $(JOBS)
	rm -f $(2)/replay.dump
	cd $(2) && $(CTEST) --output-on-failure -j $(JOBS)
	@echo "== -f$(1)-char: passed =="
endef

check-signed-char:
	$(call suite-with-char,signed,$(SIGNED))
check-unsigned-char:
	$(call suite-with-char,unsigned,$(UNSIGNED))

check-signedness: check-native check-signed-char check-unsigned-char $(CROSS:%=check-%)
	cmp $(SIGNED)/replay.dump $(UNSIGNED)/replay.dump
	cmp $(SIGNED)/replay.dump $(BUILD)/replay.dump
	@for t in $(CROSS_RUN); do echo "cmp $(SIGNED)/replay.dump build-$$t/replay.dump"; \
		cmp $(SIGNED)/replay.dump build-$$t/replay.dump || exit 1; done
	@echo "The routine wrote the same bytes with signed and unsigned char, natively$(if \
		$(CROSS_RUN), and on $(patsubst %-linux-gnueabihf,%hf,$(CROSS_RUN:%-linux-gnu=%)))."

check-valgrind: check-native
	@echo "== test suite: valgrind memcheck =="
	sh tests/valgrind_suite.sh $(BUILD) $(JOBS)
	@echo "== valgrind memcheck: passed =="

fuzz:
	$(configure-asan-clang)
	$(CMAKE_BUILD) $(ASAN_CLANG) -j $(JOBS) --target strnvisx_fuzz framing_fuzz
	sh fuzz/run.sh $(ASAN_CLANG) $(FUZZ_TIME) $(JOBS)
	sh fuzz/run.sh $(ASAN_CLANG) $(FUZZ_TIME) $(JOBS) framing_fuzz framing_corpus

# The routine's coverage at the levels kernels ship, -O2 (with the word
# path) and -Os (the byte loop alone), natively and on 32-bit big-endian
# PowerPC under qemu-user; the tool's beside the native -O2 build.
COVERAGE_PPC := powerpc
coverage: coverage-O2 coverage-Os coverage-ppc-O2 coverage-ppc-Os
coverage-O2 coverage-Os: coverage-%:
	$(CMAKE) -S . -B $(COVERAGE)$(filter-out -O2,-$*) -DCMAKE_BUILD_TYPE=Debug -DVORN_COVERAGE=ON \
		-DVORN_COVERAGE_LEVEL=$* $(if $(filter Os,$*),-DVORN_BUILD_TOOL=OFF) -DVORN_BUILD_BENCH=OFF \
		-DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ >/dev/null
	$(CMAKE_BUILD) $(COVERAGE)$(filter-out -O2,-$*) -j $(JOBS)
	sh tools/coverage.sh $(COVERAGE)$(filter-out -O2,-$*) $(JOBS)
coverage-ppc-O2 coverage-ppc-Os: coverage-ppc-%:
ifneq ($(missing.$(triplet.$(COVERAGE_PPC))),)
	$(call skip,PowerPC,coverage,$(missing.$(triplet.$(COVERAGE_PPC))))
else
	$(CMAKE) -S . -B $(COVERAGE)-$(COVERAGE_PPC)-$* -DCMAKE_BUILD_TYPE=Debug \
		-DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/cross.cmake -DVORN_TARGET=$(COVERAGE_PPC) \
		-DVORN_COVERAGE=ON -DVORN_COVERAGE_LEVEL=$* -DVORN_BUILD_TOOL=OFF -DVORN_BUILD_BENCH=OFF >/dev/null
	$(CMAKE_BUILD) $(COVERAGE)-$(COVERAGE_PPC)-$* -j $(JOBS)
	GCOV=$(triplet.$(COVERAGE_PPC))-gcov sh tools/coverage.sh $(COVERAGE)-$(COVERAGE_PPC)-$* $(JOBS)
endif

# clang-tidy reads the compile commands of a clang build, which CMake
# writes when it configures.
lint:
	$(CMAKE) -S . -B $(LINT) -DCMAKE_BUILD_TYPE=Release -DVORN_BUILD_TESTS=OFF \
		-DVORN_BUILD_BENCH=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON \
		-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
	clang-tidy --quiet -p $(LINT) $(wildcard lib/*/*.cpp) $(wildcard cli/*.cpp)
	cppcheck --quiet --error-exitcode=1 --enable=warning,style,performance,portability \
		--inline-suppr --std=c++17 --language=c++ -I lib/libkern -I lib/libvorn -I cli lib cli
	@echo "lint: clang-tidy and cppcheck found nothing in lib/ and cli/"

# Speed is shown here, never by a test: the numbers vary with the machine.
bench: build
	$(BUILD)/bench/strnvisx_bench --benchmark_out=$(BUILD)/bench.json --benchmark_out_format=json
	python3 tools/bench_chart.py $(BUILD)/bench.json docs/performance.svg \
		"$$(sed -n 's/^model name[^:]*: //p' /proc/cpuinfo | head -1), $$(nproc --all) cores"

# Single calls on the ID field with the code flushed from every cache, and
# with it evicted from L1 and L2, against the byte loop in the same state and
# built the same way (-O2, the kernel flags): five runs, their median and spread.
bench-cold: build
	$(BUILD)/bench/strnvisx_cold

# The lines of code each short call runs through, the routine's and the byte
# loop's, both built as kernels build them (-O2 and the kernel flags) by each
# compiler, in a build of its own: no clock, so the same on a busy machine.
LINES_COMPILERS ?= g++:gcc clang++-19:clang-19
bench-lines:
	@for c in $(LINES_COMPILERS); do cxx=$${c%%:*} cc=$${c#*:} b=build-lines-$${c%%:*}; mkdir -p $$b; \
		$(CMAKE) -S . -B $$b -DCMAKE_BUILD_TYPE=Release -DVORN_BUILD_TESTS=OFF \
			-DVORN_BUILD_TOOL=OFF -DCMAKE_C_COMPILER=$$cc -DCMAKE_CXX_COMPILER=$$cxx \
			>$$b/lines.log 2>&1 || { cat $$b/lines.log; exit 1; }; \
		$(CMAKE_BUILD) $$b -j $(JOBS) --target strnvisx_lines >>$$b/lines.log 2>&1 || \
			{ tail -40 $$b/lines.log; exit 1; }; \
		$$b/bench/strnvisx_lines $(LINES_ARGS) || exit 1; echo; done

# The byte loop alone against the word path on texts of 8 to 512 bytes, hot,
# flushed and evicted: where the routine's threshold comes from.
bench-threshold: build
	$(BUILD)/bench/strnvisx_threshold

# The ratios to the byte loop on 32-bit PowerPC under qemu: indicative only.
bench-ppc: build-powerpc-linux-gnu
ifeq ($(missing.powerpc-linux-gnu),)
	cd build-powerpc-linux-gnu && qemu-ppc -L /usr/powerpc-linux-gnu bench/strnvisx_ratios
endif

# ---- Releases --------------------------------------------------------------
# The one version is CMakeLists.txt's (tools/version prints it).
#   make version    write lib/libkern/strnvisx_version.h from it
#   make install    build and install the libraries, headers, package files,
#                   tool, manual pages, kernel kit and documents: PREFIX
#                   (/usr/local), DESTDIR, on GNUInstallDirs
#   make uninstall  remove what make install put there (same PREFIX, DESTDIR)
#   make dist       the release tarball and its SHA-256, in build/dist/
#   make check-dist the tarball made twice and again from itself, the same
#                   bytes each time; built, installed and removed from itself,
#                   with no git and no network
#   make deb        the Debian source and binary packages, built from the
#                   tarball and debian/ in a fresh Debian 12 build root
#                   (cached in VORN_BUILDROOT, build/buildroot/ unless set),
#                   twice in two folders with the same bytes, into build/deb/,
#                   and lintian --pedantic on them (no error, no warning)
#   make check-deb  those packages installed and their autopkgtests run, in
#                   roots of their own made from the build root (as root)
#   make check-build-types  every CMake build type built by GCC and by Clang
VERSION       := $(shell sh tools/version)
PREFIX        ?= /usr/local
DESTDIR       ?=
INSTALL_BUILD ?= build-install
INSTALL_ROOT   = $(if $(DESTDIR),$(abspath $(DESTDIR)))
DIST          := $(BUILD)/dist
TARBALL       := $(DIST)/vorn-$(VERSION).tar.gz
DEB           := $(BUILD)/deb
VORN_BUILDROOT ?= $(BUILD)/buildroot
DEB_MISSING   := $(strip \
	$(if $(shell command -v dpkg-source 2>/dev/null),,dpkg-dev) \
	$(if $(shell command -v mmdebstrap 2>/dev/null || command -v debootstrap 2>/dev/null),,mmdebstrap) \
	$(if $(shell command -v lintian 2>/dev/null),,lintian))
DEB_NOT_ROOT  := $(if $(filter 0,$(shell id -u)),,yes)

version:
	$(CMAKE) -DVERSION=$(VERSION) -DOUT=lib/libkern/strnvisx_version.h -P cmake/version_header.cmake

# A build of its own, of what is installed alone: a compiler and CMake are
# all it needs.
install-build:
	$(CMAKE) -S . -B $(INSTALL_BUILD) -DCMAKE_BUILD_TYPE=Release -DVORN_BUILD_TESTS=OFF \
		-DVORN_BUILD_BENCH=OFF -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	$(CMAKE_BUILD) $(INSTALL_BUILD) -j $(JOBS) >/dev/null

install: install-build
	DESTDIR=$(INSTALL_ROOT) $(CMAKE) --install $(INSTALL_BUILD)

# What install puts there, found by installing the build make install made,
# as it is (nothing is built again), into a folder of the build's own, is
# removed, and then the folders of vorn's own that it leaves empty.
uninstall:
	@[ -f $(INSTALL_BUILD)/cmake_install.cmake ] || \
		{ echo "uninstall: no $(INSTALL_BUILD)/ here, which make install leaves and this reads"; exit 1; }
	rm -rf $(INSTALL_BUILD)/listed
	DESTDIR=$(CURDIR)/$(INSTALL_BUILD)/listed $(CMAKE) --install $(INSTALL_BUILD) --prefix $(PREFIX) >/dev/null
	sh tools/uninstall.sh $(INSTALL_BUILD)/listed "$(INSTALL_ROOT)"

dist:
	sh tools/dist.sh $(DIST)

check-dist: dist
	@echo "== release tarball: the same bytes again, installed and removed from itself with no git =="
	sh tests/check_dist.sh $(TARBALL) $(JOBS)
	@echo "== release tarball: passed =="

deb: dist
	sh tools/deb.sh $(TARBALL) $(DEB) $(JOBS) $(VORN_BUILDROOT)

check-deb: $(if $(DEB_MISSING)$(DEB_NOT_ROOT),,deb)
ifneq ($(DEB_MISSING),)
	$(call skip,Debian packages,suite,$(DEB_MISSING))
else ifneq ($(DEB_NOT_ROOT),)
	@echo "The Debian packages suite makes a build root (chroot), which needs root."
	@$(CI_FAILS)
	@echo "Skipping the Debian packages suite."
else
	@echo "== Debian packages: installed and autopkgtests run in roots of their own =="
	sh tests/check_deb.sh $(DEB) $(VORN_BUILDROOT)
	@echo "== Debian packages (build root, same bytes twice, lintian, autopkgtest): passed =="
endif

check-build-types:
	sh tools/build_types.sh build-types $(JOBS) $(CLANG)

.PHONY: version install-build install uninstall dist check-dist deb check-deb check-build-types

clean:
	rm -rf $(BUILD) $(DEMO_BUILD) build-lines-* $(CROSS:%=build-%) $(CROSS:%=build-clang-%) $(CLANG_BUILD) $(MATRIX) $(ASAN_GCC) \
		$(ASAN_CLANG) $(SIGNED) $(UNSIGNED) $(COVERAGE) $(COVERAGE)-Os $(COVERAGE)-$(COVERAGE_PPC)-O2 $(COVERAGE)-$(COVERAGE_PPC)-Os $(LINT) $(LINUX_BUILD) $(INSTALL_BUILD) \
		build-types
