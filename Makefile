# The front door: each target names a common task and drives CMake.
#   make check   build and run the whole test suite, on x86-64 and on PowerPC
#   make demo    build the library and its tool, and show the tool on a sample
#   make bench   run the benchmark, write its JSON and draw docs/performance.svg
BUILD     ?= build
PPC_BUILD ?= build-ppc
JOBS      ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE     ?= cmake
CTEST     ?= ctest

.PHONY: all build build-ppc demo check check-native check-ppc bench bench-ppc clean

all: build

build:
	$(CMAKE) -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	$(CMAKE) --build $(BUILD) -j $(JOBS)

demo: build
	@sh examples/demo.sh $(BUILD)/bin/strnvisx examples/ident.bin

check: check-native check-ppc

check-native: build
	@echo "== test suite: x86-64 (native) =="
	cd $(BUILD) && $(CTEST) --output-on-failure -j $(JOBS)

# The target tests need Debian's cross compiler, qemu-user and GoogleTest's
# sources.  Without them this says what to install and skips the PowerPC
# suite; under CI it fails, so a green CI always means that suite ran.
PPC_MISSING := $(strip \
	$(if $(shell command -v powerpc-linux-gnu-g++ 2>/dev/null),,g++-powerpc-linux-gnu) \
	$(if $(shell command -v qemu-ppc 2>/dev/null),,qemu-user) \
	$(if $(wildcard /usr/src/googletest/CMakeLists.txt),,googletest))

build-ppc:
ifneq ($(PPC_MISSING),)
	@echo "The PowerPC suite needs these Debian packages: apt-get install $(PPC_MISSING)"
	@if [ "$$CI" = true ]; then echo "CI=true: failing rather than skipping it."; exit 1; fi
	@echo "Skipping the PowerPC suite."
else
	$(CMAKE) -S . -B $(PPC_BUILD) -DCMAKE_BUILD_TYPE=Release \
		-DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/powerpc-linux-gnu.cmake
	$(CMAKE) --build $(PPC_BUILD) -j $(JOBS)
endif

check-ppc: build-ppc
ifeq ($(PPC_MISSING),)
	@echo "== test suite: 32-bit big-endian PowerPC (under qemu-ppc) =="
	cd $(PPC_BUILD) && $(CTEST) --output-on-failure -j $(JOBS)
endif

# Speed is shown here, never by a test: the numbers vary with the machine.
bench: build
	$(BUILD)/bench/strnvisx_bench --benchmark_out=$(BUILD)/bench.json --benchmark_out_format=json
	python3 tools/bench_chart.py $(BUILD)/bench.json docs/performance.svg \
		"$$(sed -n 's/^model name[^:]*: //p' /proc/cpuinfo | head -1), $$(nproc --all) cores"

# The ratios to the byte loop on 32-bit PowerPC under qemu: indicative only.
bench-ppc: build-ppc
ifeq ($(PPC_MISSING),)
	cd $(PPC_BUILD) && qemu-ppc -L /usr/powerpc-linux-gnu bench/strnvisx_ratios
endif

clean:
	rm -rf $(BUILD) $(PPC_BUILD)
