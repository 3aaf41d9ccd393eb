#!/usr/bin/env bash
# Checks that the C++ lines changed since a base commit are formatted as .clang-format says
# (clang-format 14, through clang-format-diff); on a line that is not, prints the change that
# would format it and fails. Lines nobody changed are left as they are.
#
# The base, the first of these that applies:
#   1. the commit given as the argument, or in SORBENTINE_FORMAT_BASE;
#   2. on a branch, the merge base with main (origin/main, else main), so the whole change the
#      branch brings is checked, whichever of its commits and merges changed a line (a branch
#      behind main with no commit of its own: HEAD, so its uncommitted change);
#   3. on main itself (HEAD is main, as in a fresh clone of it), the commit recorded in
#      tools/format-base, when the clone holds it and it is an ancestor of HEAD: every line
#      changed since then is checked;
#   4. else HEAD~1 (for a merge commit its first parent, so the whole merged branch), when the
#      clone has that commit (a shallow clone, or a recorded commit it does not hold);
#   5. none: a clone without history has nothing to compare with, and the check passes.
# The working tree is compared with the base, so uncommitted changes are checked too. Deleted
# files are not checked.
#
#     tools/check_format.sh            # check
#     tools/check_format.sh --fix      # format the changed lines in place instead
set -euo pipefail
cd "$(dirname "$0")/.."

fix=0
base="${SORBENTINE_FORMAT_BASE:-}"
for arg in "$@"; do
  case "$arg" in
    --fix) fix=1 ;;
    *) base="$arg" ;;
  esac
done

formatter=clang-format-diff-14
command -v "$formatter" >/dev/null || formatter=clang-format-diff
if ! command -v "$formatter" >/dev/null; then
  echo "check_format: clang-format-diff not found (Debian package clang-format)" >&2
  exit 1
fi

has_commit() { git rev-parse --quiet --verify "$1^{commit}" >/dev/null 2>&1; }

if [ -z "$base" ]; then
  for main in origin/main main; do
    if has_commit "$main"; then
      fork="$(git merge-base "$main" HEAD 2>/dev/null || true)"
      head="$(git rev-parse HEAD)"
      if [ -n "$fork" ] && [ "$fork" != "$head" ]; then
        base="$fork"
      elif [ -n "$fork" ] && [ "$(git rev-parse "$main")" != "$head" ]; then
        # Behind main with no commit of its own: the change is what is not committed.
        base="$head"
      fi
      break
    fi
  done
fi
if [ -z "$base" ]; then
  recorded="$(sed -n '/^[0-9a-f]\{7,\}/{s/[^0-9a-f].*//;p;q}' tools/format-base 2>/dev/null || true)"
  if [ -n "$recorded" ] && has_commit "$recorded" && git merge-base --is-ancestor "$recorded" HEAD 2>/dev/null; then
    base="$recorded"
  elif has_commit HEAD~1; then
    base=HEAD~1
  else
    echo "check_format: no history to compare with, nothing checked"
    exit 0
  fi
elif ! has_commit "$base"; then
  echo "check_format: no commit $base" >&2
  exit 1
fi

changes() {
  git diff -U0 --no-color --no-ext-diff --diff-filter=d "$base" -- \
    '*.cpp' '*.h' '*.hpp' '*.cc' '*.cxx' '*.c'
}

if [ "$fix" -eq 1 ]; then
  changes | "$formatter" -p1 -i -binary clang-format-14
  exit 0
fi

out="$(changes | "$formatter" -p1 -binary clang-format-14)"
if [ -n "$out" ]; then
  printf '%s\n' "$out"
  echo "check_format: changed lines since $(git rev-parse --short "$base") are not formatted;" \
    "tools/check_format.sh --fix formats them" >&2
  exit 1
fi
echo "check_format: the lines changed since $(git rev-parse --short "$base") are formatted"
