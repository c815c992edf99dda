#!/bin/sh
# SPDX-License-Identifier: BSD-2-Clause
# Runs the commands that README.md and docs/*.md show, as written, in a copy
# of the tree as a fresh clone has it, with HOME a scratch folder:
#   ```sh (or bash, shell)  run; a page's blocks run in order in one shell,
#                           from the top of the tree; a failing command fails
#   ```console              a transcript: each "$ " line is run in that shell,
#                           and the lines after it are its output (standard
#                           output and error), which must match exactly
#   any other fence         not run (c, cmake, text, none)
# A block that cannot run here (make check itself, a long run, root) follows
#   <!-- covered by: make TARGET -->   a target of the Makefile
#   <!-- covered by: test NAME -->     a ctest test of BUILD_DIR
#   <!-- covered by: FILE -->          a file of the tree, such as .ci/run
# on the line before its fence, and is not run; what it names must exist.
# A block that needs a tool that not every machine has (another target's
# compiler) follows
#   <!-- needs: COMMAND ... -->
# on the line before its fence, and is skipped, by its page and line and the
# commands missing, where one of them is not found; under CI=true that fails.
# docs/testing.md says the same for those who write the pages.
# Usage: check_docs.sh SOURCE_DIR BUILD_DIR [PAGE ...]
set -eu
src=$(cd "$1" && pwd) build=$(cd "$2" && pwd)
shift 2
work=$(mktemp -d "${TMPDIR:-/tmp}/vorn-docs.XXXXXX")
trap 'rm -rf "$work"' EXIT
tree=$work/tree
mkdir -p "$tree" "$work/home"

# The files a clone has: those git tracks or would track, as they are now.
if git -C "$src" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
	(cd "$src" && git ls-files -z --cached --others --exclude-standard) |
		(cd "$src" && xargs -0 sh -c 'for f; do [ -e "$f" ] && printf "%s\0" "$f"; done' sh) |
		(cd "$src" && xargs -0 cp -P --parents -t "$tree")
else
	(cd "$src" && sh tools/files.sh | xargs -0 cp -P --parents -t "$tree")
fi

cd "$tree"
if [ $# -eq 0 ]; then
	set -- README.md docs/*.md
fi

# Each page becomes one script: its blocks in order, each console command
# followed by a comparison with the output the page shows.
failed=0
for page in "$@"; do
	[ -f "$page" ] || { echo "$page: no such page"; failed=1; continue; }
	out=$work/$(echo "$page" | tr / _)
	mkdir -p "$out"
	awk -v page="$page" -v out="$out" '
		function flush_command() {
			if (cmd == "") return
			close(want)
			printf "doc_where=\"%s:%d\"\n{ %s\n} >\"$DOC_WORK/got\" 2>&1 || true\n", page, cmd_line, cmd
			printf "if ! cmp -s \"%s\" \"$DOC_WORK/got\"; then echo \"$doc_where: the output of \\$ %s differs (- the page, + the run):\"; diff \"%s\" \"$DOC_WORK/got\" | head -n 20; doc_failed=1; fi\n", want, cmd_sq, want
			cmd = ""
		}
		/^<!-- covered by: .* -->$/ && !in_block {
			covered = $0; sub(/^<!-- covered by: /, "", covered); sub(/ -->$/, "", covered)
			covered_line = NR
			next
		}
		/^<!-- needs: .* -->$/ && !in_block {
			needs = $0; sub(/^<!-- needs: /, "", needs); sub(/ -->$/, "", needs)
			needs_line = NR
			next
		}
		/^```/ && !in_block {
			in_block = 1; lang = substr($0, 4); start = NR
			skip = covered != "" && covered_line == NR - 1
			if (skip)
				printf "covered \"%s:%d\" \"%s\"\n", page, NR, covered
			covered = ""
			runs = !skip && (lang == "sh" || lang == "bash" || lang == "shell" || lang == "console")
			guarded = runs && needs != "" && needs_line == NR - 1
			needs_line = 0
			if (guarded)
				printf "if doc_needs \"%s:%d\" %s; then\n", page, NR, needs
			if (runs && lang != "console")
				printf "doc_where=\"%s:%d\"\n", page, NR
			next
		}
		/^```$/ && in_block {
			if (runs && lang == "console") flush_command()
			if (guarded) print "fi"
			in_block = 0; runs = 0; guarded = 0
			next
		}
		!in_block || !runs { next }
		lang != "console" { print; next }
		/^\$ / {
			flush_command()
			cmd = substr($0, 3); cmd_line = NR; n++
			cmd_sq = cmd; gsub(/["\\$`]/, "\\\\&", cmd_sq)
			want = out "/want." n
			printf "" > want
			next
		}
		cmd != "" { print > want }
	' "$page" >"$out/body.sh"
	{
		cat <<-'EOF'
			doc_failed=0
			covered() {
				case $2 in
				"make "*) make -rpq __no_such_target__ 2>/dev/null | grep -q "^${2#make }:" ;;
				"test "*) ctest --test-dir "$DOC_BUILD" -N -R "^${2#test }\$" | grep -q "Total Tests: [1-9]" ;;
				*) [ -e "$2" ] ;;
				esac || { echo "$1: covered by '$2', which does not exist"; doc_failed=1; }
			}
			# doc_needs WHERE COMMAND...: true when every COMMAND is found.
			doc_needs() {
				_where=$1 _lacks=
				shift
				for _c; do command -v "$_c" >/dev/null 2>&1 || _lacks="$_lacks $_c"; done
				[ -n "$_lacks" ] || return 0
				if [ "${CI:-}" = true ]; then
					echo "$_where: this block needs$_lacks, which this machine lacks (CI=true: failing)"
					doc_failed=1
				else
					echo "$_where: skipped: this block needs$_lacks, which this machine lacks"
				fi
				return 1
			}
			trap 'st=$?; [ "$st" -eq 0 ] || [ -n "${doc_done:-}" ] || echo "$doc_where: a command of this block failed"' EXIT
			set -e
		EOF
		cat "$out/body.sh"
		echo 'doc_done=1; exit $doc_failed'
	} >"$out/run.sh"
	echo "== $page"
	if ! (export HOME="$work/home" JOBS="${JOBS:-2}" DOC_WORK="$work" DOC_BUILD="$build" &&
		cd "$tree" && sh "$out/run.sh"); then
		failed=1
	fi
done
[ "$failed" -eq 0 ] && echo "the commands of $* ran as the pages show them"
exit "$failed"
