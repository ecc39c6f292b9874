#!/bin/sh
# Readies the build tree's Wine prefix for the tests: StartWine.sh <wine> <wineserver>.
#
# A wineserver that Wine starts on its own keeps the test's output pipe open until it quits,
# a few seconds after its last client, and every test would wait for that. So one persistent
# server runs across the tests, started here with its output elsewhere; it quits a minute
# after its last client, or when the clean-up test stops it. Nothing here writes to the
# test's output but this script.
wine=$1
wineserver=$2
quiet() { "$@" </dev/null >/dev/null 2>&1; }

if [ ! -d "$WINEPREFIX" ]; then
    echo "first start of Wine in $WINEPREFIX"
    quiet "$wine" cmd /c exit
    # Let the server that set up the prefix quit before the persistent one starts.
    quiet "$wineserver" -w
fi
# Fails harmlessly when a server runs already (an earlier run's persistent one).
quiet "$wineserver" -p60
if ! quiet "$wine" cmd /c exit; then
    echo "Wine does not start in $WINEPREFIX"
    exit 1
fi
