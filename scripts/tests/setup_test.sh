#!/usr/bin/env bash
# What a developer reads when set-up cannot install: apt, dpkg and id are stand-ins that play
# a machine without a mirror, a mirror without a package, a failing update or install, and a
# user who is not root; each case checks the last line, which must be ours, and what was
# run (nothing is installed before every package is known to be there).
#   scripts/tests/setup_test.sh
set -uo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"

# The stand-ins log each call to $work/calls and act as the case's variables say.
cat >"$work/bin/id" <<'STUB'
#!/bin/sh
echo "${FAKE_UID:-0}"
STUB
cat >"$work/bin/dpkg" <<'STUB'
#!/bin/sh
echo "dpkg $*" >>"$FAKE_CALLS"
STUB
cat >"$work/bin/apt-get" <<'STUB'
#!/bin/sh
echo "apt-get $*" >>"$FAKE_CALLS"
case $* in
  *update*) printf '%b' "$FAKE_UPDATE_OUTPUT"; exit "${FAKE_UPDATE_STATUS:-0}" ;;
  *install*) exit "${FAKE_INSTALL_STATUS:-0}" ;;
esac
STUB
cat >"$work/bin/apt-cache" <<'STUB'
#!/bin/sh
# policy <package>: a candidate for every package named in FAKE_AVAILABLE. With no lists,
# the real one takes a name it does not know for a pattern and shows what matches among
# the installed packages ("g++" matches gcc-12-base): FAKE_PATTERN plays that.
case " $FAKE_AVAILABLE " in
  *" $2 "*) printf '%s:\n  Installed: (none)\n  Candidate: 1.0-1\n' "$2" ;;
  *) [ -z "$FAKE_LISTED" ] || printf '%s:\n  Installed: (none)\n  Candidate: (none)\n' "$2"
     [ -z "$FAKE_PATTERN" ] || printf 'gcc-12-base:\n  Installed: 12.2.0-14\n  Candidate: 12.2.0-14\n' ;;
esac
STUB
chmod +x "$work/bin/"*

failures=0
# check <name> <expected status> <expected last line (a grep -E pattern)> <expected calls>
#       [VAR=value...]: runs set-up for "cmake wine32:i386" with the case's stand-ins.
check() {
    local name=$1 want_status=$2 want_line=$3 want_calls=$4
    shift 4
    : >"$work/calls"
    local status=0
    env PATH="$work/bin:$PATH" FAKE_CALLS="$work/calls" FAKE_UPDATE_OUTPUT="" FAKE_LISTED="" \
        FAKE_PATTERN="" FAKE_AVAILABLE="" "$@" bash -c '
        source "$1/scripts/setup.sh"
        taxi_missing_packages() { echo "cmake wine32:i386"; }
        taxi_setup' build-and-ride "$repo" >"$work/out" 2>"$work/err" || status=$?
    local last calls
    last=$(tail -n 1 "$work/err")
    calls=$(paste -sd '|' - <"$work/calls")
    if [ "$status" -ne "$want_status" ] || ! grep -qE -- "$want_line" <<<"$last" ||
        [ "$calls" != "$want_calls" ]; then
        echo "FAIL $name: exit $status (want $want_status)"
        echo "  last line: $last"
        echo "  want:      $want_line"
        echo "  calls: $calls"
        echo "  want:  $want_calls"
        failures=$((failures + 1))
    else
        echo "PASS $name: $last"
    fi
}

update="apt-get update -q"
install="apt-get install -y -q --no-install-recommends cmake wine32:i386 ca-certificates"
arch="dpkg --add-architecture i386"
dead='Ign:1 http://127.0.0.1:9/debian bookworm InRelease\nErr:1 http://127.0.0.1:9/debian bookworm InRelease\n  Could not connect to 127.0.0.1:9 (127.0.0.1). - connect (111: Connection refused)\nW: Failed to fetch http://127.0.0.1:9/debian/dists/bookworm/InRelease\nW: Some index files failed to download. They have been ignored, or old ones used instead.\n'
clean='Hit:1 http://deb.debian.org/debian bookworm InRelease\nReading package lists...\n'

check "not root" 1 \
    '^build-and-ride: set-up failed: missing packages: cmake wine32:i386; not root, so nothing was installed\. Run \./build-and-ride once as root, or install them as root with: dpkg --add-architecture i386 && apt-get update && apt-get install cmake wine32:i386$' \
    "" FAKE_UID=1000
check "no mirror reached" 1 \
    '^build-and-ride: set-up failed: no package mirror reached \(apt-get update could not fetch from http://127\.0\.0\.1:9/debian\), so none of the 3 packages \(cmake wine32:i386 ca-certificates\) can be installed; .*then run \./build-and-ride again$' \
    "$arch|$update" FAKE_UPDATE_OUTPUT="$dead" FAKE_PATTERN=1
check "one package in no list" 1 \
    '^build-and-ride: set-up failed: package wine32:i386 is in none of the package lists; .*dpkg --add-architecture i386 && apt-get update && apt-get install wine32:i386.*$' \
    "$arch|$update" FAKE_UPDATE_OUTPUT="$clean" FAKE_LISTED=1 FAKE_AVAILABLE="cmake ca-certificates"
check "update fails" 1 \
    '^build-and-ride: set-up failed: apt-get update failed \(exit 100, its message is above\); .*' \
    "$arch|$update" FAKE_UPDATE_OUTPUT="E: Malformed entry 1 in list file\n" FAKE_UPDATE_STATUS=100
check "install fails" 1 \
    '^build-and-ride: set-up failed: apt-get install failed \(exit 100, its message is above\); .*' \
    "$arch|$update|$install" FAKE_UPDATE_OUTPUT="$clean" FAKE_INSTALL_STATUS=100 \
    FAKE_AVAILABLE="cmake wine32:i386 ca-certificates"
check "all there" 0 '^$' "$arch|$update|$install" FAKE_UPDATE_OUTPUT="$clean" \
    FAKE_AVAILABLE="cmake wine32:i386 ca-certificates"

[ "$failures" -eq 0 ]
