#!/usr/bin/env bash
# Checks the C++ sources of the tree it is run in against its .clang-format: every tracked
# *.cpp and *.h in a git work tree; in an export, which tracks nothing, every such file outside
# build/ and dist/. run-tests counts it as one check. The last line says how many files were
# checked, or names each file that differs with the command that mends them.
#   scripts/format-check.sh    (no arguments; run from the top of the tree)
set -euo pipefail
if [ $# -ne 0 ]; then
    echo "format-check.sh: takes no arguments, not: $*" >&2
    echo "usage: scripts/format-check.sh    (no arguments; run from the top of the tree)" >&2
    exit 2
fi

if ! command -v clang-format >/dev/null; then
    echo "format: clang-format is not installed, so nothing was checked; install it" \
        "(apt-get install clang-format) or run ./run-tests as root, which does" >&2
    exit 1
fi

files=()
if top=$(git rev-parse --show-toplevel 2>/dev/null) && [ "$top" = "$(pwd -P)" ]; then
    while IFS= read -r -d '' file; do
        # Tracked, but deleted in the work tree and not yet committed: nothing to check.
        [ -f "$file" ] && files+=("$file")
    done < <(git ls-files -z -- '*.cpp' '*.h')
else
    while IFS= read -r -d '' file; do
        files+=("${file#./}")
    done < <(find . \( -path ./build -o -path ./dist -o -path ./.git \) -prune -o \
        -type f \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z)
fi

differ=()
for file in "${files[@]}"; do
    status=0
    message=$(clang-format --dry-run --Werror "$file" 2>&1 >/dev/null) || status=$?
    [ "$status" -eq 0 ] && continue
    if ! grep -q -- '-Wclang-format-violations' <<<"$message"; then
        echo "$message" >&2
        echo "format: clang-format could not check $file (its message is above)" >&2
        exit 1
    fi
    differ+=("$file")
done

if [ ${#differ[@]} -gt 0 ]; then
    echo "format: ${#differ[@]} of ${#files[@]} C++ files differ from .clang-format:" \
        "${differ[*]}; mend them with: clang-format -i ${differ[*]}" >&2
    exit 1
fi
echo "format: ${#files[@]} C++ files, each as .clang-format has it"
