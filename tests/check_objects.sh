#!/bin/sh
# Checks what the build produced: the kernel object calls nothing and holds no
# writable data or vector code; libvorn exports vornns_strnvisx and nothing
# else, and nowhere carries the unprefixed name.
#   check_objects.sh ARCH NM OBJDUMP READELF KERNEL_OBJECT LIBVORN_SO LIBVORN_A
set -u
arch=$1 nm=$2 objdump=$3 readelf=$4 obj=$5 so=$6 ar=$7
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# Allocated sections that are writable (flag W), with their sizes.
writable_sections() {
	"$readelf" -SW "$1" | sed -n 's/^ *\[ *[0-9]*\] //p' |
		awk 'NF == 10 && $7 ~ /W/ && $7 ~ /A/ && $5 !~ /^0+$/ { print $1 }'
}

echo "kernel object: $("$readelf" -h "$obj" | sed -n 's/^ *\(Class\|Data\|Machine\): *//p' | paste -sd ' ')"

undefined=$("$nm" -u "$obj")
[ -z "$undefined" ] || fail "kernel object refers to: $undefined"

data=$(writable_sections "$obj")
[ -z "$data" ] || fail "kernel object has writable data: $data"

case $arch in
x86_64 | AMD64 | amd64) vector='%[xyz]mm[0-9]|%k[0-7]|%st' ;;
*) vector='[[:space:]](lfd|lfs|stfd|stfs|fmr|lvx|stvx|lvsl|lvsr|vperm|vsel|evldd|evstdd|lxv|stxv)[[:space:]]' ;;
esac
used=$("$objdump" -d "$obj" | grep -E "$vector" | head -3)
[ -z "$used" ] || fail "kernel object uses floating-point or vector registers: $used"

exported=$("$nm" -D --defined-only "$so" | awk '{ print $NF }')
[ "$exported" = vornns_strnvisx ] || fail "libvorn.so exports: $(echo $exported)"
imported=$("$nm" -D --undefined-only "$so")
[ -z "$imported" ] || fail "libvorn.so needs: $imported"
if "$readelf" -d "$so" | grep -q TEXTREL; then fail "libvorn.so has text relocations"; fi
archived=$("$nm" --defined-only -g "$ar" | awk 'NF == 3 { print $3 }')
[ "$archived" = vornns_strnvisx ] || fail "libvorn.a defines: $(echo $archived)"
for lib in "$so" "$ar"; do
	if "$nm" -a "$lib" | awk '{ print $NF }' | grep -qx strnvisx; then
		fail "$lib carries the unprefixed name strnvisx"
	fi
done
data=$(writable_sections "$so" | grep -v -x -E '\.dynamic|\.got|\.got\.plt')
[ -z "$data" ] || fail "libvorn.so has writable data: $data"

# The routine stays small enough to read and to fit a kernel's budget.
text=$(( 0x$("$readelf" -SW "$obj" | sed -n 's/^ *\[ *[0-9]*\] //p' | awk '$1 == ".text" { print $5 }') ))
echo "kernel object text: $text bytes ($arch)"
[ "$text" -le 4096 ] || fail "kernel object text is $text bytes, above 4 KiB"
[ $failed -eq 0 ] && echo "object and library checks passed"
exit $failed
