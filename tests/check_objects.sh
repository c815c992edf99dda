#!/bin/sh
# Checks what the build produced.  Each kernel object of the routine calls
# nothing, holds no writable data, uses no floating-point or vector register
# and keeps its text within budget, and on x86-64 keeps nothing below the
# stack pointer; compiled with the stack protector forced on, it still calls
# nothing.  libvorn exports vornns_strnvisx and nothing else, and nowhere
# carries the unprefixed name.
#   check_objects.sh ARCH NM OBJDUMP READELF LIBVORN_SO LIBVORN_A \
#       KERNEL_OBJECT... --protected PROTECTED_OBJECT...
set -u
arch=$1 nm=$2 objdump=$3 readelf=$4 so=$5 ar=$6
shift 6
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# Allocated sections that are writable (flag W), with their sizes.
writable_sections() {
	"$readelf" -SW "$1" | sed -n 's/^ *\[ *[0-9]*\] //p' |
		awk 'NF == 10 && $7 ~ /W/ && $7 ~ /A/ && $5 !~ /^0+$/ { print $1 }'
}

# The bytes of all executable sections.
text_bytes() {
	n=0
	for size in $("$readelf" -SW "$1" | sed -n 's/^ *\[ *[0-9]*\] //p' |
		awk 'NF == 10 && $7 ~ /X/ { print $5 }'); do
		n=$((n + 0x$size))
	done
	echo $n
}

# A floating-point or vector instruction or register, in the disassembly as
# instructions() gives it: one "mnemonic operands" a line, without addresses,
# branch targets or comments (which hold hex numbers that look like
# register names).  Allowed: what matches $allowed although it is integer code.
allowed='^$'
case $arch in
x86_64 | AMD64 | amd64 | i[3-6]86 | x86)
	# SSE, AVX, AVX-512 masks, MMX and x87.
	vector='%([xyz]mm[0-9]|mm[0-7]|k[0-7]|st)|mxcsr|^(f[a-z0-9]*|emms)([[:space:]]|$)'
	comment='#' ;;
aarch64 | arm64)
	# The FP/SIMD registers under each of their names, and FP mnemonics.
	vector='(^|[^[:alnum:]_])[bhsdqv][0-9]{1,2}([^[:alnum:]_]|$)|^(f[a-z0-9]+|[su]cvtf)[[:space:].]'
	comment='//' ;;
arm*)
	# VFP and NEON: v-mnemonics, s, d and q registers, coprocessors 10 and 11.
	vector='(^|[^[:alnum:]_])[sdq][0-9]{1,2}([^[:alnum:]_]|$)|^v[a-z]|(^|[^[:alnum:]_])p1[01],'
	comment='[;@]' ;;
riscv*)
	# F and D (f-registers, f-mnemonics) and V (v-registers, v-mnemonics);
	# fence is a memory barrier.
	vector='(^|[^[:alnum:]_])(f[0-9]{1,2}|f[tsa][0-9]{1,2}|v[0-9]{1,2})([^[:alnum:]_]|$)|^(c\.)?f[a-z]|^v[a-z]'
	allowed='^fence'
	comment='#' ;;
s390*)
	# Floating-point and vector registers, and the FP control register.
	vector='%[fv][0-9]{1,2}|^(efpc|sfpc|lfpc|stfpc|srnm)[[:space:]]'
	comment='#' ;;
mips*)
	# Coprocessor 1 and MSA.
	vector='\$[fw][0-9]|^([ls][wdu]x?c1|[mc][ft]h?c1|bc1[a-z]*)[[:space:]]'
	comment='#' ;;
powerpc* | ppc*)
	# FP, AltiVec and VSX registers; FP loads, stores and moves, AltiVec,
	# SPE and VSX mnemonics.
	vector='(^|[^[:alnum:]_])(f|v|vs)[0-9]{1,2}([^[:alnum:]_]|$)|^(lfd|lfs|stfd|stfs|fmr|lvx|stvx|lvsl|lvsr|vperm|vsel|evldd|evstdd|lxv|stxv)[[:space:]]'
	comment='#' ;;
*)
	echo "no floating-point and vector pattern for $arch: not checked"
	vector='' comment=# ;;
esac
instructions() {
	"$objdump" -d --no-show-raw-insn "$1" |
		sed -n -E 's/^ *[0-9a-f]+:[[:space:]]+//p' |
		sed -E "s,[[:space:]]*($comment).*,,; s,[0-9a-f]+ <[^>]*>,,g"
}

# A name for the object: its target's folder (kern, kern_isa, kern_marm).
label() {
	l=${1%.dir/*}
	echo "${l##*/}"
}

# Arm: which of its instruction sets the object is in; the symbol of a
# Thumb function has its lowest bit set (which nm does not show).
instruction_set() {
	case $arch in arm*) ;; *) return ;; esac
	value=$("$readelf" -sW "$1" | awk '$8 == "strnvisx" { print $2 }')
	case $value in
	*[13579bdf]) echo " (Thumb-2)" ;;
	*) echo " (Arm)" ;;
	esac
}

case $arch in
x86_64 | AMD64 | amd64 | powerpc | ppc | aarch64 | arm64) budget=4096 ;;
*) budget=5120 ;;
esac

sets=""
while [ $# -gt 0 ] && [ "$1" != --protected ]; do
	obj=$1 name=$(label "$1")
	shift
	name=$name$(instruction_set "$obj")
	sets="$sets $name"
	echo "kernel object $name: $("$readelf" -h "$obj" |
		sed -n 's/^ *\(Class\|Data\|Machine\): *//p' | paste -sd ' ')"

	undefined=$("$nm" -u "$obj")
	[ -z "$undefined" ] || fail "$name refers to: $(echo $undefined)"

	data=$(writable_sections "$obj")
	[ -z "$data" ] || fail "$name has writable data: $(echo $data)"

	[ "$(instructions "$obj" | wc -l)" -gt 0 ] || fail "$name: no instructions disassembled"
	used=$([ -z "$vector" ] || instructions "$obj" | grep -E "$vector" | grep -v -E "$allowed" |
		head -3 | paste -sd ';')
	[ -z "$used" ] || fail "$name uses floating-point or vector registers: $used"

	case $arch in x86_64 | AMD64 | amd64)
		below=$(instructions "$obj" | grep -E -- '-0x[0-9a-f]+\(%rsp' | head -3 | paste -sd ';')
		[ -z "$below" ] || fail "$name addresses below the stack pointer: $below"
	esac

	# The routine stays small enough to read and to fit a kernel's budget.
	text=$(text_bytes "$obj")
	echo "kernel object $name: text $text bytes at -O2 ($arch, budget $budget)"
	[ "$text" -gt 0 ] || fail "$name: no text found"
	[ "$text" -le "$budget" ] || fail "$name: text is $text bytes, above $budget"
done
case $arch in arm*)
	case $sets in *"(Thumb-2)"*) ;; *) fail "no Thumb-2 object was checked" ;; esac
	case $sets in *"(Arm)"*) ;; *) fail "no Arm object was checked" ;; esac
esac

# With -fstack-protector-all ahead of the kernel flags, as a compiler whose
# default is the protector would have it.
[ $# -gt 0 ] && shift
[ $# -gt 0 ] || fail "no object built with the stack protector forced on"
for obj in "$@"; do
	undefined=$("$nm" -u "$obj")
	[ -z "$undefined" ] || fail "$(label "$obj") (stack protector on) refers to: $(echo $undefined)"
done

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

[ $failed -eq 0 ] && echo "object and library checks passed"
exit $failed
