#!/usr/bin/env bash
# Every command checks its arguments before it installs, builds or runs anything: a wrong
# one ends with a usage line and status 2, and a right one gets past the check. The tools
# the commands would run are stand-ins that only note that they were called.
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

[ "$failures" -eq 0 ]
