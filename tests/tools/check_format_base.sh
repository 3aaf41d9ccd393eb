#!/usr/bin/env bash
# tools/check_format.sh on small scratch repositories: which lines it checks. Each case builds a
# history, then runs the check at HEAD and compares its verdict (pass or fail) with the one
# expected. A badly formatted line is "int  a ;".
#   usage: check_format_base.sh <source dir> <scratch dir>
set -euo pipefail
source_dir="$1"
scratch="$2"
command -v clang-format-diff-14 >/dev/null || command -v clang-format-diff >/dev/null || {
  echo "clang-format-diff not found"; exit 77; }

bad='int  a ;'
good='int b;'

# A repository with main holding one formatted file and the check itself.
fresh() {
  rm -rf "$scratch/repo"
  mkdir -p "$scratch/repo/tools"
  cd "$scratch/repo"
  git init -q -b main .
  git config user.email t@example.org
  git config user.name test
  cp "$source_dir/tools/check_format.sh" tools/
  cp "$source_dir/.clang-format" .
  printf '%s\n' "$good" > a.cpp
  git add -A
  git commit -qm start
}
commit() { # file line message
  printf '%s\n' "$2" >> "$1"
  git add -A
  git commit -qm "$3"
}

failures=0
verdict() { # case expected
  local got=pass
  tools/check_format.sh > out.txt 2>&1 || got=fail
  if [ "$got" = "$2" ]; then
    echo "ok   $1: $got"
  else
    echo "FAIL $1: $got, expected $2"
    cat out.txt
    failures=$((failures + 1))
  fi
  cd "$source_dir"
}

# A branch's badly formatted line in an earlier commit than its last is still its change.
fresh
git checkout -qb topic
commit b.cpp "$bad" "bad line"
commit c.cpp "$good" "good line"
verdict "branch, bad line before its last commit" fail

# A branch whose own lines are formatted passes, whatever main held before it forked.
fresh
commit a.cpp "$bad" "bad line on main"
git checkout -qb topic
commit c.cpp "$good" "good line"
commit d.cpp "$good" "another good line"
verdict "branch, bad line only on main before the fork" pass

# The same when main has moved on since the fork with a badly formatted line of its own.
fresh
git checkout -qb topic
commit c.cpp "$good" "good line"
git checkout -q main
commit a.cpp "$bad" "bad line on main after the fork"
git checkout -q topic
verdict "branch, bad line on main after the fork" pass

# On main, a merge brings the whole merged branch: its first commit's line is checked.
fresh
git checkout -qb topic
commit b.cpp "$bad" "bad line"
commit c.cpp "$good" "good line"
git checkout -q main
git merge -q --no-ff -m merge topic
verdict "main, merge of a branch with a bad line" fail

# On main, a line from before the last commit is not checked without a recorded base.
fresh
commit a.cpp "$bad" "bad line"
commit c.cpp "$good" "good line"
verdict "main, bad line before the last commit" pass

# On main, every line since the recorded base is checked.
fresh
git rev-parse HEAD > tools/format-base
git add -A
git commit -qm "record the base"
commit b.cpp "$bad" "bad line"
commit c.cpp "$good" "good line"
verdict "main, bad line since the recorded base" fail

# A branch with no commit of its own, behind main: only what it has not committed is its change.
fresh
commit a.cpp "$bad" "bad line on main"
git checkout -qb topic
git checkout -q main
commit c.cpp "$good" "good line on main"
git checkout -q topic
printf '%s\n' "$good" >> d.cpp
verdict "branch behind main, nothing committed of its own" pass

# Uncommitted lines count on a branch too.
fresh
git checkout -qb topic
commit c.cpp "$good" "good line"
printf '%s\n' "$bad" >> c.cpp
verdict "branch, bad line not committed" fail

exit $((failures > 0))
