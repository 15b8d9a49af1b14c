#!/usr/bin/env bash
# scripts/lint-base on the shapes of history this project makes: branches that merge main before
# they land, main moved forward onto them, a landing with commits after its merge, and a branch
# still at work. Each case names the commit the format check must compare with.
#   lint_base_test.sh <path of scripts/lint-base>
set -uo pipefail
lint_base=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export GIT_AUTHOR_NAME=test GIT_AUTHOR_EMAIL=test@localhost GIT_COMMITTER_NAME=test GIT_COMMITTER_EMAIL=test@localhost
export GIT_CONFIG_NOSYSTEM=1 HOME=$work
failures=0

cd "$work" && git init -q -b main repo && cd repo
commit() { echo "$1" >>"$1.txt" && git add "$1.txt" && git commit -q -m "$1" && git rev-parse HEAD; }
expect() {  # expect <what> <commit>
  local got
  got=$("$lint_base")
  if [ "$got" = "$2" ]; then echo "ok: $1"
  else echo "FAIL: $1: got '$got', expected '$2'"; failures=$((failures + 1)); fi
}

root=$(commit root)
expect "a history of one commit has nothing before it" ""
first=$(commit first)
expect "a history without merges: the commit before HEAD" "$root"

# Two branches from one main; a lands first, b merges it in and lands after.
git checkout -q -b a main && a1=$(commit a1)
git checkout -q -b b main && commit b1 >/dev/null && commit b2 >/dev/null
expect "a branch at work: all of its own commits" "$first"
git checkout -q a && git merge -q --no-edit main && git checkout -q main && git merge -q --ff-only a
expect "main after a landing that needed no merge" "$first"
git checkout -q b && git merge -q --no-edit main
expect "a branch that has just merged main: its own commits and the merge" "$a1"
git checkout -q main && git merge -q --ff-only b
expect "main after a landing that merged main: that landing, not the one before" "$a1"

# A landing whose branch adds a commit after merging main.
git checkout -q -b c main && commit c1 >/dev/null
git checkout -q -b d main && commit d1 >/dev/null
git checkout -q main && git merge -q --ff-only d
git checkout -q c && git merge -q --no-edit main && mainBefore=$(git rev-parse main) && commit c2 >/dev/null
git checkout -q main && git merge -q --ff-only c
expect "main after a landing with a commit after its merge" "$mainBefore"

[ "$failures" -eq 0 ]
