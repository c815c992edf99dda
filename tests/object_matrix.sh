#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# The routine as kernel trees build it.  Every target of the table
# (targets/), by GCC and by Clang, at each level a kernel builds with, and
# each of the target's kernel variants at every one of those levels too
# (unoptimised code keeps arithmetic an optimiser folds away); the -O2 rows once
# more by Debian's default Clang; and every object once more with
# -fstack-protector-strong appended, as trees add it to every file.  Each
# object is compiled from the routine's folder with -nostdinc and no include
# path, as a tree that drops the sources in compiles them, and must keep
# every promise tools/check-object checks, within the table's budgets at -O2
# and -Os, and, from -fstack-usage, the stack one call takes within the
# table's budget at -O0, -O2 and -Os.  Then the routine built at -Os by each
# compiler, and natively at -O0 too, runs the fuzz replay against the
# reference model, under qemu-user for the other targets.
#   object_matrix.sh OUT [JOBS]
# OUT gets the objects, the logs, table.txt (text bytes by target, compiler,
# variant and level) and stack.txt (each function's frame and a call's
# stack at -O0, -O2 and -Os), which it prints too; tools/matrix_tables.sh
# writes both into the pages that show them.  forms/ gets the sources as
# each row by GCC and clang-19 preprocesses them, for tests/count_forms.sh.  Without a target's cross
# compiler or qemu the target is named and skipped; under CI=true that fails.
set -u
top=$(cd "$(dirname "$0")/.." && pwd)
targets=$top/tools/targets
src=$top/lib/libkern/strnvisx.cpp
levels="O0 O1 Os O2 O3"
clang=${VORN_CLANG:-clang++-19}
clang_default=${VORN_CLANG_DEFAULT:-clang++}
model_inputs=${VORN_MODEL_INPUTS:-3000}
warnings="-Wall -Wextra -Wconversion -Wsign-conversion -Wshadow -Werror"

# One object: compiles and checks it, and leaves one result line,
#   TARGET COMPILER ROW LEVEL STATUS TEXT[/BUDGET] STACK[/BUDGET], in res/ID.
if [ "${1:-}" = --one ]; then
	out=$2 t=$3 cname=$4 level=$5 row=$6 sp=$7
	kind=${cname%%-*}
	case $kind in gcc) cxx="$($targets get "$t" triplet)-g++" ;; clang) cxx=$clang ;; clang14) kind=clang cxx=$clang_default ;; esac
	opts=
	[ "$kind" = clang ] && opts="--target=$($targets get "$t" clang) $($targets get "$t" clang-flags)"
	variant=
	[ "$row" = base ] || variant=$row
	# shellcheck disable=SC2086 # lists of options
	flags="$($targets flags "$t" "$kind" $variant) $($targets get "$t" isa)"
	prot=
	[ "$sp" = sp ] && prot=-fstack-protector-strong
	id=$t.$cname.$row.$level${prot:+.sp}
	# A variant may have budgets of its own.
	budgets=$($targets get "$t" "budget.$row")
	[ -n "$budgets" ] || budgets=$($targets get "$t" budget)
	budget=
	case $level in
	O2) budget=${budgets%% *} ;;
	Os) budget=${budgets##* } ;;
	esac
	# A variant may have stack budgets of its own (stack.ROW LEVEL BYTES).
	stack=
	case $level in O0 | O2 | Os)
		stack=$($targets get "$t" "stack.$row" | awk -v l="$level" '$1 == l { print $2; exit }')
		[ -n "$stack" ] || stack=$($targets stack "$t" "$level") ;;
	esac
	# The spellings of size_t and of the fixed-width types, which differ
	# between word sizes and compilers, kept as their macro names.
	if [ -z "$prot" ] && [ "$cname" != clang14 ]; then
		keep=
		for m in __SIZE_TYPE__ __UINT32_TYPE__ __UINTPTR_TYPE__; do
			keep="$keep -U$m -D$m=$m"
		done
		# shellcheck disable=SC2086
		$cxx $opts -std=c++17 -nostdinc $flags -$level $keep -E -P "$src" >"$out/forms/$id" 2>>"$out/log/$id" ||
			echo "does not preprocess" >"$out/forms/$id"
	fi
	# shellcheck disable=SC2086
	if ! $cxx $opts -std=c++17 -nostdinc $warnings $flags -$level $prot -fstack-usage -c "$src" \
		-o "$out/obj/$id.o" >"$out/log/$id" 2>&1; then
		echo "$t $cname $row $level${prot:+ +ssp} FAIL compile" >"$out/res/$id"
		exit 0
	fi
	if "$top/tools/check-object" --arch "$t" ${variant:+--variant "$variant"} ${budget:+--budget "$budget"} \
		${stack:+--stack "$stack"} "$out/obj/$id.o" >>"$out/log/$id" 2>&1; then
		status=ok
	else
		status=FAIL
	fi
	text=$(sed -n 's/.*text \(is \)\{0,1\}\([0-9]*\) bytes.*/\2/p' "$out/log/$id" | head -1)
	# What a call takes and its chain of frames, as check-object says them.
	sed -n 's/.*[ ,]stack \([0-9]*\) bytes a call within [0-9]*: \(.*\)$/\1 \2/p; s/.*a call takes up to \([0-9]*\) bytes of stack, above the budget of [0-9]*: \(.*\)$/\1 \2/p' \
		"$out/log/$id" | head -1 >"$out/stack/$id"
	calls=$(cut -d' ' -f1 "$out/stack/$id")
	echo "$t $cname $row $level${prot:+ +ssp} $status ${text:--}${budget:+/$budget} ${calls:--}${stack:+/$stack}" \
		>"$out/res/$id"
	exit 0
fi

out=${1:?usage: object_matrix.sh OUT [JOBS]}
jobs=${2:-$(nproc 2>/dev/null || echo 2)}
mkdir -p "$out"
out=$(cd "$out" && pwd)
rm -rf "$out/obj" "$out/log" "$out/res" "$out/model" "$out/forms" "$out/stack"
mkdir -p "$out/obj" "$out/log" "$out/res" "$out/model" "$out/forms" "$out/stack"
failed=0
skipped=""

have() { command -v "$1" >/dev/null 2>&1; }
for c in "$clang" "$clang_default"; do
	have "$c" || skipped="$skipped $c"
done

# The rows, one job a line.
ready=""
for t in $($targets list); do
	triplet=$($targets get "$t" triplet)
	qemu=$($targets get "$t" qemu)
	if ! have "$triplet-g++" || { [ "$qemu" != native ] && ! have "$qemu"; }; then
		skipped="$skipped $t($($targets get "$t" packages | paste -sd ' '))"
		continue
	fi
	ready="$ready $t"
done
{
	for t in $ready; do
		for sp in - sp; do
			for c in gcc clang; do
				for level in $levels; do echo "$t $c $level base $sp"; done
				for v in $($targets variants "$t" "$c"); do
					for level in $levels; do echo "$t $c $level $v $sp"; done
				done
			done
			echo "$t clang14 O2 base $sp"
			for v in $($targets variants "$t" clang); do echo "$t clang14 O2 $v $sp"; done
		done
	done
} | xargs -P "$jobs" -L 1 sh "$0" --one "$out"

# The table: a line a row, then the text at -O2 and -Os of each target by
# each compiler.
cat "$out"/res/* | sort >"$out/rows.txt"
grep -v ' ok ' "$out/rows.txt" | while read -r t c row level rest; do
	echo "FAIL: $t $c $row -$level $rest"
	id=$t.$c.$row.$level
	case $rest in '+ssp'*) id=$id.sp ;; esac
	sed 's/^/    /' "$out/log/$id" | head -8
done
grep -q -v ' ok ' "$out/rows.txt" && failed=1
{
	printf '%-9s %-10s %-13s %6s %6s %6s %6s %6s\n' target compiler row -O0 -O1 -Os -O2 -O3
	awk '$5 != "+ssp" { key = $1 " " $2 " " $3; v = $6; sub(/\/.*/, "", v); text[key, $4] = ($5 == "ok" ? v : "FAIL"); if (!(key in seen)) { seen[key] = 1; order[++n] = key } }
		END {
			for (i = 1; i <= n; i++) {
				split(order[i], k, " ")
				printf "%-9s %-10s %-13s", k[1], k[2], k[3]
				split("O0 O1 Os O2 O3", lv, " ")
				for (j = 1; j <= 5; j++) { v = text[order[i], lv[j]]; printf " %6s", (v == "" ? "" : v) }
				printf "\n"
			}
		}' "$out/rows.txt"
} >"$out/table.txt"
cat "$out/table.txt"
# The stack: for each target and compiler at -O0, -O2 and -Os, what a call
# takes, then each function's frame, the deepest chain first.
{
	printf '%-9s %-9s %-5s %5s  %s\n' target compiler level call 'frames in bytes: the deepest chain of calls (and the others)'
	for t in $ready; do
		for c in gcc clang; do
			for level in O0 O2 Os; do
				frames=$(cat "$out/stack/$t.$c.base.$level" 2>/dev/null)
				printf '%-9s %-9s %-5s %5s  %s\n' "$t" "$c" "-$level" "${frames%% *}" "${frames#* }"
			done
		done
	done
} >"$out/stack.txt"
cat "$out/stack.txt"
rows=$(wc -l <"$out/rows.txt")
bad=$(grep -c -v ' ok ' "$out/rows.txt")
echo "objects: $rows built and checked ($((rows / 2)) once more with the stack protector), $bad broken"

# The model comparison: the fuzz replay's harness built once a target by its
# GCC, linked with the routine as each compiler builds it.
harness_sources="$top/fuzz/replay.cpp $top/fuzz/replay_inputs.cpp $top/fuzz/strnvisx_fuzz.cpp $top/tests/support/reference_core.cpp \
	$top/tests/support/reference.cpp $top/tests/support/check.cpp $top/tests/support/guard.cpp"
model() { # target
	t=$1
	triplet=$($targets get "$t" triplet)
	qemu=$($targets get "$t" qemu)
	dir=$out/model/$t
	mkdir -p "$dir"
	# shellcheck disable=SC2086
	"$triplet-g++" -std=c++17 -O1 -D_FILE_OFFSET_BITS=64 -I"$top/tests/support" -I"$top/fuzz" \
		-I"$top/lib/libkern" $warnings -c $harness_sources >"$dir/harness.log" 2>&1 ||
		{ echo "FAIL: $t: the replay harness does not build"; cat "$dir/harness.log"; return 1; }
	rows="gcc:Os clang:Os"
	[ "$qemu" = native ] && rows="gcc:O0 gcc:Os clang:O0 clang:Os"
	for r in $rows; do
		kind=${r%:*} level=${r#*:}
		case $kind in gcc) cxx=$triplet-g++ opts= ;; clang) cxx=$clang opts="--target=$($targets get "$t" clang) $($targets get "$t" clang-flags)" ;; esac
		# The user-space ABI, without the kernel ISA the suite's C library
		# cannot link with.
		# shellcheck disable=SC2086
		$cxx $opts -std=c++17 -nostdinc $warnings $($targets flags "$t" "$kind") -$level \
			-c "$src" -o "$dir/routine.$kind.$level.o" >"$dir/$kind.$level.log" 2>&1 &&
			"$triplet-g++" -o "$dir/replay.$kind.$level" "$dir"/replay.o "$dir"/replay_inputs.o "$dir"/strnvisx_fuzz.o \
				"$dir"/reference_core.o "$dir"/reference.o "$dir"/check.o "$dir"/guard.o \
				"$dir/routine.$kind.$level.o" >>"$dir/$kind.$level.log" 2>&1 ||
			{ echo "FAIL: model $t $kind -$level does not build"; cat "$dir/$kind.$level.log"; return 1; }
		run=
		[ "$qemu" = native ] || run="$qemu -L /usr/$triplet"
		if $run "$dir/replay.$kind.$level" --generate "$model_inputs" "$top/fuzz/corpus" >>"$dir/$kind.$level.log" 2>&1; then
			echo "model: $t $kind -$level: $(tail -1 "$dir/$kind.$level.log")"
		else
			echo "FAIL: model $t $kind -$level"; tail -5 "$dir/$kind.$level.log"; return 1
		fi
	done
}
# The targets side by side, each in a folder of its own.
for t in $ready; do
	( mkdir -p "$out/model/$t" && cd "$out/model/$t" && model "$t" >"$out/model/$t.txt" 2>&1
	  echo $? >"$out/model/$t.rc" ) &
done
wait
for t in $ready; do
	cat "$out/model/$t.txt"
	[ "$(cat "$out/model/$t.rc")" = 0 ] || failed=1
done

if [ -n "$skipped" ]; then
	echo "not checked, for want of the compilers or qemu:$skipped"
	if [ "${CI:-}" = true ]; then echo "CI=true: failing rather than skipping them."; exit 1; fi
fi
exit $failed
