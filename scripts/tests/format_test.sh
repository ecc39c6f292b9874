#!/usr/bin/env bash
# run-tests' format check on small trees of its own, with the real clang-format: it passes a
# tree whose C++ files are formatted, names each file that is not (and no other), checks only
# what git tracks in a work tree and everything outside build/ and dist/ in an export, and
# says so when clang-format cannot check at all.
#   scripts/tests/format_test.sh
set -uo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
check_format="$repo/scripts/format-check.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

clean_cpp=$'int Answer() {\n    return 42;\n}\n'
clean_h=$'#pragma once\nint Answer();\n'
messy=$'int  Answer( ){return 42;}\n'

# A work tree with two formatted files committed, a messy one that git does not track and a
# messy file that is not C++.
tree="$work/tree"
mkdir -p "$tree/src"
cp "$repo/.clang-format" "$tree/"
printf '%s' "$clean_cpp" >"$tree/src/a.cpp"
printf '%s' "$clean_h" >"$tree/src/b.h"
printf '%s' "$messy" >"$tree/notes.txt"
git -C "$tree" init -q
git -C "$tree" add -A
git -C "$tree" -c user.name=test -c user.email=test@example.invalid commit -qm tree
printf '%s' "$messy" >"$tree/untracked.cpp"

failures=0
# check <name> <folder> <expected status> <expected last line (grep -E)> [PATH]
check() {
    local name=$1 folder=$2 want_status=$3 want_line=$4 path=${5:-$PATH}
    local status=0 last
    (cd "$folder" && PATH="$path" "$check_format" >"$work/out" 2>"$work/err") || status=$?
    last=$(cat "$work/out" "$work/err" | tail -n 1)
    if [ "$status" -eq "$want_status" ] && grep -qE -- "$want_line" <<<"$last"; then
        echo "PASS $name: $last"
    else
        echo "FAIL $name: exit $status (want $want_status)"
        echo "  last line: $last"
        echo "  want:      $want_line"
        failures=$((failures + 1))
    fi
}

check "formatted" "$tree" 0 '^format: 2 C\+\+ files, each as \.clang-format has it$'

printf '%s' "$messy" >"$tree/src/b.h"
check "one tracked file differs" "$tree" 1 \
    '^format: 1 of 2 C\+\+ files differ from \.clang-format: src/b\.h; mend them with: clang-format -i src/b\.h$'

git -C "$tree" add src/b.h
printf '%s' "$messy" >"$tree/src/c.cpp"
git -C "$tree" add src/c.cpp
rm "$tree/src/a.cpp"
check "two differ, one deleted" "$tree" 1 \
    '^format: 2 of 2 C\+\+ files differ from \.clang-format: src/b\.h src/c\.cpp; mend them with: clang-format -i src/b\.h src/c\.cpp$'

# An export: no history, so every C++ file counts but those of the build and the release.
export_tree="$work/export"
mkdir -p "$export_tree/src" "$export_tree/build/native" "$export_tree/dist"
cp "$repo/.clang-format" "$export_tree/"
printf '%s' "$clean_cpp" >"$export_tree/src/a.cpp"
printf '%s' "$messy" >"$export_tree/src/d.h"
printf '%s' "$messy" >"$export_tree/build/native/generated.cpp"
printf '%s' "$messy" >"$export_tree/dist/copy.cpp"
check "an export" "$export_tree" 1 \
    '^format: 1 of 2 C\+\+ files differ from \.clang-format: src/d\.h; mend them with: clang-format -i src/d\.h$'

printf 'NoSuchStyleOption: 1\n' >"$export_tree/.clang-format"
check "clang-format refuses the style" "$export_tree" 1 \
    '^format: clang-format could not check src/a\.cpp \(its message is above\)$'

# A machine without clang-format: a folder of links to everything else the check runs.
mkdir "$work/bin"
for tool in bash git find sort grep cat; do ln -s "$(command -v "$tool")" "$work/bin/$tool"; done
check "no clang-format" "$tree" 1 '^format: clang-format is not installed, so nothing was checked' \
    "$work/bin"

status=0
(cd "$tree" && "$check_format" extra >/dev/null 2>"$work/err") || status=$?
if [ "$status" -eq 2 ] && [[ $(tail -n 1 "$work/err") == "usage: "* ]]; then
    echo "PASS an argument: $(tail -n 1 "$work/err")"
else
    echo "FAIL an argument: exit $status (want 2 and a usage line)"
    failures=$((failures + 1))
fi

[ "$failures" -eq 0 ]
