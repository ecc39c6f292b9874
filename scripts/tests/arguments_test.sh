#!/usr/bin/env bash
# Every command checks its arguments before it installs, builds or runs anything: a wrong
# one ends with a usage line and status 2, and a right one gets past the check. The tools
# the commands would run are stand-ins that only note that they were called. make-release
# checks its own prerequisites (git, a work tree without changes) before the build's
# packages too.
#   scripts/tests/arguments_test.sh
set -uo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
for tool in cmake ctest apt-get dpkg git wine valgrind; do
    printf '#!/bin/sh\necho "%s $*" >>"%s/calls"\nexit 1\n' "$tool" "$work" >"$work/bin/$tool"
    chmod +x "$work/bin/$tool"
done

failures=0
# check <expected: usage|help|past> <command> [arguments...]
check() {
    local want=$1
    shift
    : >"$work/calls"
    local status=0
    (cd "$repo" && PATH="$work/bin:$PATH" "$@" </dev/null >"$work/out" 2>"$work/err") || status=$?
    local called last ok=1
    called=$(paste -sd '|' - <"$work/calls")
    last=$(tail -n 1 "$work/err")
    case $want in
        # Refused: status 2, the reason and then the usage line, nothing run.
        usage) [ "$status" -eq 2 ] && [[ $last == "usage: "* ]] && [ -z "$called" ] &&
            [ "$(wc -l <"$work/err")" -eq 2 ] || ok=0 ;;
        help) [ "$status" -eq 0 ] && grep -q '^usage: ' "$work/out" && [ -z "$called" ] || ok=0 ;;
        # Accepted: it went on to set-up or the build, which the stand-ins fail.
        past) [ "$status" -ne 2 ] && [ -n "$called" ] && ! grep -q '^usage: ' "$work/err" || ok=0 ;;
    esac
    if [ "$ok" -eq 1 ]; then
        echo "PASS $want: $*${last:+ -> $last}"
    else
        echo "FAIL $want: $* (exit $status, ran: ${called:-nothing})"
        sed 's/^/  /' "$work/err" "$work/out"
        failures=$((failures + 1))
    fi
}

check usage ./build-and-ride 100 extra
check usage ./build-and-ride 130
check usage ./build-and-ride ""
check past ./build-and-ride 110
check help ./build-and-ride --help
check usage ./make-release now
check help ./make-release -h
check usage ./preview docs
check usage ./run-tests native
check usage bench/soak.sh abc
check usage bench/soak.sh 1e6
check usage bench/soak.sh 0
check usage bench/soak.sh 1,000
check usage bench/soak.sh -5
check usage bench/soak.sh 1234567890123456
check usage bench/soak.sh 1000 x
check usage bench/soak.sh 1000 1 2
check past bench/soak.sh 1000 7
check usage bench/callgrind.sh 5
check usage bench/callgrind.sh 2000000
check usage bench/callgrind.sh 2k
check usage bench/callgrind.sh 2000 100
check past bench/callgrind.sh 10
check usage bench/run.sh Draw
check usage bench/run.sh --filter=Draw
check usage bench/run.sh --benchmark_filter=Draw extra
check past bench/run.sh --benchmark_filter=Draw --benchmark_min_time=0.1

# make-release in a repository of its own with an untracked file, and in a plain folder: the
# real git, and nothing else run.
mkdir -p "$work/release/scripts" "$work/bin-git"
cp "$repo/make-release" "$repo/VERSION" "$work/release/"
cp "$repo/scripts/setup.sh" "$work/release/scripts/"
cp -a "$work/release" "$work/plain"
for tool in cmake ctest apt-get dpkg wine valgrind; do cp "$work/bin/$tool" "$work/bin-git/"; done
git -C "$work/release" init -q
git -C "$work/release" add -A
git -C "$work/release" -c user.name=test -c user.email=test@example.invalid commit -qm release
touch "$work/release/notes.txt"
# prerequisite <folder> <PATH> <expected last line (grep -E)> <expected calls>
prerequisite() {
    : >"$work/calls"
    local status=0 last called
    (cd "$1" && PATH="$2" ./make-release </dev/null >"$work/out" 2>"$work/err") || status=$?
    last=$(tail -n 1 "$work/err")
    called=$(paste -sd '|' - <"$work/calls")
    if [ "$status" -eq 1 ] && grep -qE -- "$3" <<<"$last" && [ "$called" = "$4" ]; then
        echo "PASS make-release in $(basename "$1"): $last"
    else
        echo "FAIL make-release in $(basename "$1"): exit $status, ran: ${called:-nothing}"
        sed 's/^/  /' "$work/out" "$work/err"
        failures=$((failures + 1))
    fi
}
prerequisite "$work/release" "$work/bin-git:$PATH" \
    '^make-release: the work tree has changes that are not committed' ""
prerequisite "$work/plain" "$work/bin-git:$PATH" '^make-release: git finds no work tree' ""
# Without git: the first thing it tries to install is git alone (as root: apt is asked for
# it; otherwise it says how). A folder of links stands for a machine without git.
mkdir "$work/nogit"
for tool in bash basename dirname id mktemp tee sed sort paste awk rm cat grep; do
    ln -s "$(command -v "$tool")" "$work/nogit/$tool"
done
if [ "$(id -u)" -eq 0 ]; then
    prerequisite "$work/plain" "$work/bin-git:$work/nogit" '^make-release: set-up failed: ' \
        "apt-get update -q"
    grep -qx 'make-release: installing: git' "$work/out" ||
        { echo "FAIL make-release without git installs more than git"; failures=$((failures + 1)); }
else
    prerequisite "$work/plain" "$work/bin-git:$work/nogit" \
        '^make-release: set-up failed: missing packages: git; not root' ""
fi

[ "$failures" -eq 0 ]
