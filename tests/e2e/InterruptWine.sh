#!/bin/sh
# Cuts Wine's first start short and checks that the next start recovers, by hand (it takes
# a while, so no test runs it):
#   sh tests/e2e/InterruptWine.sh [group|script] SECONDS...
# For each delay, in a new prefix under a temporary folder: StartWine.sh is killed with
# SIGKILL after that many seconds, with its whole process group (as a closed terminal or
# `timeout -s KILL` does) or, with "script", the script alone (its Wine keeps running).
# Then StartWine.sh runs again and must succeed, a Wine program must run in the prefix, and
# once its server is stopped no process of that prefix may be left.
set -u
here=$(cd "$(dirname "$0")" && pwd)
mode=group
case ${1:-} in group | script) mode=$1 && shift ;; esac
[ $# -gt 0 ] || { echo "usage: $0 [group|script] SECONDS..." >&2; exit 2; }
set -a; . "$here/wine.env"; set +a
work=$(mktemp -d "${TMPDIR:-/tmp}/taxi-interrupt.XXXXXX")
failed=0

# Wine processes (Wine's own and the Windows programs it runs) whose environment names
# prefix $1.
prefix_processes() {
    for process in /proc/[0-9]*; do
        case $(readlink "$process/exe" 2>/dev/null) in */wine*) ;; *) continue ;; esac
        tr '\0' '\n' 2>/dev/null <"$process/environ" | grep -qx "WINEPREFIX=$1" || continue
        echo "${process#/proc/} $(tr '\0' ' ' 2>/dev/null <"$process/cmdline")"
    done
}

for delay in "$@"; do
    export WINEPREFIX="$work/prefix-$delay"
    if [ "$mode" = group ]; then
        timeout -s KILL "$delay" sh "$here/StartWine.sh" wine wineserver >/dev/null 2>&1
    else
        sh "$here/StartWine.sh" wine wineserver >/dev/null 2>&1 &
        sleep "$delay"
        kill -KILL $! 2>/dev/null
        wait $! 2>/dev/null
    fi
    left=$(find "$work" -mindepth 1 -maxdepth 1 -name "prefix-$delay*" -printf '%f ')
    start=$(date +%s)
    output=$(timeout -s KILL 600 sh "$here/StartWine.sh" wine wineserver 2>&1)
    result=$?
    took=$(($(date +%s) - start))
    if [ $result -eq 0 ] && timeout -s KILL 60 wine cmd /c exit </dev/null >/dev/null 2>&1; then
        verdict=recovered
    else
        verdict="NOT RECOVERED (exit $result)"
        failed=1
    fi
    timeout -s KILL 30 wineserver -k >/dev/null 2>&1
    sleep 1
    stray=$(prefix_processes "$WINEPREFIX" | tr '\n' ';')
    if [ -n "$stray" ]; then
        verdict="$verdict, processes left: $stray"
        failed=1
    fi
    echo "$mode kill after ${delay}s left [$left]; next start: $verdict in ${took}s:" \
        "$(echo "$output" | tr '\n' '|')"
done
rm -rf "$work"
exit $failed
