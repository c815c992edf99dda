#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# Uses the package as its users do: installs the build into a fresh prefix
# and runs the installed tool and the two consumers in examples/consumer, one
# found with pkg-config, one with find_package; builds the library alone
# with an absolute libdir and the same consumers against that; builds the
# drop-in kernel kit as a kernel tree does; and builds the consumer that
# includes the sources with add_subdirectory.
# Usage: check_package.sh CMAKE BUILD_DIR SOURCE_DIR C_COMPILER CXX_COMPILER
set -eu
cmake=$1 build=$2 src=$3 cc=$4 cxx=$5
# The soname follows the release's major version.
soname_want=libvorn.so.$(sh "$src/tools/version" | cut -d. -f1)
work=$(mktemp -d "${TMPDIR:-/tmp}/vorn-package.XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() { echo "package: $*" >&2; exit 1; }
# Configures quietly, but shows everything CMake said when it fails.
configure() {
	"$cmake" "$@" >"$work/configure.log" 2>&1 || { cat "$work/configure.log" >&2; fail "cannot configure $*"; }
}

# The two consumers against the package whose vorn.pc is $1, the CMake one
# configured with $2 to find it, each built in a folder of its own under $3.
consumers() {
	lib=$(cd "$(dirname "$1")/.." && pwd)
	cp -R "$src/examples/consumer/c" "$3/c" # a copy, so the source tree stays clean
	PKG_CONFIG_PATH=$(dirname "$1") make -s -C "$3/c" CC="$cc"
	"$3/c/consumer"
	configure -S "$src/examples/consumer/cpp" -B "$3/cpp" "$2" -DCMAKE_CXX_COMPILER="$cxx"
	"$cmake" --build "$3/cpp" >/dev/null
	"$3/cpp/consumer"
	"$3/cpp/consumer_static"
	ldd "$3/cpp/consumer" | grep -q "$lib/$soname_want" ||
		fail "the consumer in $3 does not use $lib/libvorn.so"
	if ldd "$3/cpp/consumer_static" | grep -q libvorn; then fail "consumer_static links libvorn.so"; fi
}

# The build, installed as the README says.
prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >/dev/null
pc=$(find "$prefix" -name vorn.pc)
[ -n "$pc" ] || fail "no vorn.pc installed"
libdir=$(cd "$(dirname "$pc")/.." && pwd)
for f in include/vorn/vorn.h include/vorn/strnvisx_flags.h include/vorn/strnvisx_version.h bin/strnvisx \
	share/man/man1/strnvisx.1 share/man/man3/vornns_strnvisx.3; do
	[ -f "$prefix/$f" ] || fail "$f is not installed"
done
for f in libvorn.a libvorn.so cmake/vorn/vornConfig.cmake cmake/vorn/vornConfigVersion.cmake; do
	[ -e "$libdir/$f" ] || fail "$f is not installed in $libdir"
done
soname=$(readelf -d "$libdir/libvorn.so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = "$soname_want" ] || fail "libvorn.so has soname '$soname'"
[ -f "$libdir/$soname" ] || fail "$soname is not installed"

# The installed tool finds the installed library by itself.
out=$("$prefix/bin/strnvisx" -o -t -x '20 41 0a 5c 20')
[ "$out" = 'A\012\\' ] || fail "the installed tool printed '$out'"

mkdir "$work/relative"
consumers "$pc" -DCMAKE_PREFIX_PATH="$prefix" "$work/relative"
# Plain paths, which pkg-config leaves out where they are the system's own.
flags=$(PKG_CONFIG_PATH=$(dirname "$pc") PKG_CONFIG_SYSTEM_LIBRARY_PATH=$libdir \
	PKG_CONFIG_SYSTEM_INCLUDE_PATH=$prefix/include/vorn pkg-config --cflags --libs vorn)
[ "$(echo $flags)" = -lvorn ] || fail "vorn.pc's paths are not the system's plain ones: $flags"
[ "$(PKG_CONFIG_PATH=$(dirname "$pc") pkg-config --variable=libdir vorn)" = "$libdir" ] ||
	fail "vorn.pc's libdir is not $libdir"

# The drop-in kit, as a kernel tree builds it: the installed sources copied
# into the tree, compiled with -nostdinc and no include path, with the x86-64
# kernel flags of the installed table, its kernel variant (no PIC, the
# kernel code model) and the tree's own level last; then the installed
# object check on what it built.
kit=$prefix/share/vorn/kernel
for f in strnvisx.cpp strnvisx.h strnvisx_flags.h strnvisx_version.h strnvisx_word.h strnvisx_target.h \
	tools/check-object tools/targets targets/common targets/x86_64; do
	[ -f "$kit/$f" ] || fail "the kernel kit lacks $f"
done
tree=$work/tree/lib/vorn
mkdir -p "$tree"
cp "$kit"/strnvisx*.cpp "$kit"/strnvisx*.h "$tree/"
kind=gcc
"$cxx" --version | grep -q clang && kind=clang
# shellcheck disable=SC2046 # the flags are a list
"$cxx" -std=c++17 -nostdinc $("$kit/tools/targets" flags x86_64 $kind kernel) -Os \
	-c "$tree/strnvisx.cpp" -o "$tree/strnvisx.o" || fail "the kit does not build as a tree builds it"
"$kit/tools/check-object" --arch x86_64 --budget 3072 "$tree/strnvisx.o" >/dev/null ||
	fail "the kit's object, as a tree builds it, breaks a promise: $("$kit/tools/check-object" --arch x86_64 "$tree/strnvisx.o")"
printf '#include "strnvisx.h"\nint probe(char *d, const char *s) { return strnvisx(d, 8, s, 4, STRNVISX_TRIM); }\n' >"$work/tree/caller.c"
"$cc" -std=gnu89 -nostdinc -Wall -Werror -I"$tree" -c "$work/tree/caller.c" -o "$work/tree/caller.o" ||
	fail "a C89 caller built with -nostdinc cannot include the kit's header"

# The installed headers give the option bits and the prefixed name alone: a
# C caller of the kernel's name, which libvorn does not export, does not
# compile, whichever header it includes.
[ ! -e "$prefix/include/vorn/strnvisx.h" ] ||
	fail "the kernel's header, which declares the unexported strnvisx, is installed"
cflags=$(PKG_CONFIG_PATH=$(dirname "$pc") pkg-config --cflags vorn)
cat >"$work/probe.c" <<'EOF'
#include <vorn.h>
int probe(char *dst, const char *src) { return CALL(dst, 8, src, 4, STRNVISX_OCTAL | STRNVISX_TRIM); }
EOF
probe() {
	# shellcheck disable=SC2086 # cflags is a list of options
	"$cc" -std=c11 -Werror=implicit-function-declaration $cflags -DCALL="$1" \
		-c "$work/probe.c" -o "$work/probe.o" 2>"$work/probe.err"
}
probe vornns_strnvisx || { cat "$work/probe.err" >&2; fail "a call to vornns_strnvisx does not compile"; }
if probe strnvisx; then fail "vorn.h declares the unprefixed strnvisx"; fi

# The library and the tool, with an absolute libdir outside the prefix, as
# GNUInstallDirs allows, and the README's options: no GoogleTest is needed.
abs=$work/absolute
configure -S "$src" -B "$abs/build" -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
	-DCMAKE_INSTALL_PREFIX="$abs/prefix" -DCMAKE_INSTALL_LIBDIR="$abs/lib64" \
	-DVORN_BUILD_TESTS=OFF -DVORN_BUILD_BENCH=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
"$cmake" --build "$abs/build" >/dev/null
"$cmake" --install "$abs/build" >/dev/null
[ -f "$abs/prefix/include/vorn/vorn.h" ] || fail "absolute libdir: vorn.h is not installed under the prefix"
out=$("$abs/prefix/bin/strnvisx" -o -x '0a 5c')
[ "$out" = '\012\\' ] || fail "absolute libdir: the installed tool printed '$out'"
abs_pc() { PKG_CONFIG_PATH=$abs/lib64/pkgconfig pkg-config --variable="$1" vorn; }
[ "$(abs_pc libdir)" = "$abs/lib64" ] || fail "absolute libdir: vorn.pc has libdir $(abs_pc libdir)"
[ "$(abs_pc includedir)" = "$abs/prefix/include/vorn" ] ||
	fail "absolute libdir: vorn.pc has includedir $(abs_pc includedir)"
mkdir "$abs/consumers"
consumers "$abs/lib64/pkgconfig/vorn.pc" -Dvorn_DIR="$abs/lib64/cmake/vorn" "$abs/consumers"
# The prefix given when installing is the one vorn.pc names.
"$cmake" --install "$abs/build" --prefix "$abs/other" >/dev/null
[ "$(abs_pc includedir)" = "$abs/other/include/vorn" ] ||
	fail "absolute libdir, installed with --prefix: vorn.pc has includedir $(abs_pc includedir)"

# add_subdirectory: the consumer gets the libraries, and none of the tool,
# the tests (ctest lists the consumer's one test), the manual pages or the
# install rules; GoogleTest is never looked for, and the build type stays
# the consumer's.
sub=$work/subdirectory
configure -S "$src/examples/consumer/subdirectory" -B "$sub" -DVORN_SOURCE_DIR="$src" \
	-DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_BUILD_TYPE= \
	-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
"$cmake" --build "$sub" >/dev/null
"$sub/consumer" >/dev/null || fail "the add_subdirectory consumer failed"
found=$(find "$sub" -type f \( -name strnvisx -o -name strnvisx.1 -o -name vornns_strnvisx.3 \))
[ -z "$found" ] || fail "add_subdirectory builds $found"
tests=$(cd "$sub" && "$(dirname "$cmake")/ctest" -N | sed -n 's/^Total Tests: //p')
[ "$tests" = 1 ] || fail "add_subdirectory: ctest lists $tests tests"
"$cmake" --install "$sub" --prefix "$work/sub-prefix" >/dev/null
installed=$(cd "$work/sub-prefix" && find . -type f)
[ "$installed" = ./bin/consumer ] || fail "add_subdirectory installs $(echo $installed)"
grep -qx 'CMAKE_BUILD_TYPE:STRING=' "$sub/CMakeCache.txt" || fail "add_subdirectory sets the build type"

# The installed tree moved elsewhere: the tool still finds its library, and
# pkg-config is told the new prefix.
moved=$work/moved
mv "$prefix" "$moved"
out=$("$moved/bin/strnvisx" -x 5c)
[ "$out" = '\\' ] || fail "the moved tool printed '$out'"
cp -R "$src/examples/consumer/c" "$work/moved-c"
PKG_CONFIG_PATH=$moved/${libdir#"$prefix"/}/pkgconfig make -s -C "$work/moved-c" CC="$cc" \
	PKG_CONFIG="pkg-config --define-variable=prefix=$moved"
"$work/moved-c/consumer" >/dev/null || fail "the consumer of the moved tree failed"

echo "package: installed (relative and absolute libdir, then moved) and used by both consumers; add_subdirectory gets the libraries alone"
