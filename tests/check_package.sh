#!/bin/sh
# Installs the build into a fresh prefix and uses it as a user would: the
# installed tool, and the two consumers in examples/consumer, one found with
# pkg-config, one with find_package.
# Usage: check_package.sh CMAKE BUILD_DIR SOURCE_DIR C_COMPILER CXX_COMPILER
set -eu
cmake=$1 build=$2 src=$3 cc=$4 cxx=$5
work=$(mktemp -d "${TMPDIR:-/tmp}/vorn-package.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

"$cmake" --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "package: $*" >&2; exit 1; }
pc=$(find "$prefix" -name vorn.pc)
[ -n "$pc" ] || fail "no vorn.pc installed"
libdir=$(cd "$(dirname "$pc")/.." && pwd)
for f in include/vorn/vorn.h include/vorn/strnvisx.h bin/strnvisx \
	share/man/man1/strnvisx.1 share/man/man3/vornns_strnvisx.3; do
	[ -f "$prefix/$f" ] || fail "$f is not installed"
done
for f in libvorn.a libvorn.so cmake/vorn/vornConfig.cmake cmake/vorn/vornConfigVersion.cmake; do
	[ -e "$libdir/$f" ] || fail "$f is not installed in $libdir"
done
soname=$(readelf -d "$libdir/libvorn.so" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ "$soname" = libvorn.so.0 ] || fail "libvorn.so has soname '$soname'"
[ -f "$libdir/$soname" ] || fail "$soname is not installed"

# The installed tool finds the installed library by itself.
out=$("$prefix/bin/strnvisx" -o -t -x '20 41 0a 5c 20')
[ "$out" = 'A\012\\' ] || fail "the installed tool printed '$out'"

# pkg-config, from a copy of the consumer so the source tree stays clean.
cp -R "$src/examples/consumer/c" "$work/c"
PKG_CONFIG_PATH=$libdir/pkgconfig make -s -C "$work/c" CC="$cc"
"$work/c/consumer"

# find_package, shared and static.
"$cmake" -S "$src/examples/consumer/cpp" -B "$work/cpp" -DCMAKE_PREFIX_PATH="$prefix" \
	-DCMAKE_CXX_COMPILER="$cxx" >/dev/null
"$cmake" --build "$work/cpp" >/dev/null
"$work/cpp/consumer"
"$work/cpp/consumer_static"
ldd "$work/cpp/consumer" | grep -q "$libdir/libvorn.so.0" || fail "consumer does not use the installed libvorn.so"
if ldd "$work/cpp/consumer_static" | grep -q libvorn; then fail "consumer_static links libvorn.so"; fi
echo "package: installed, and both consumers built and ran"
