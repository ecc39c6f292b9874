#!/bin/sh
# Readies the build tree's Wine prefix for the tests: StartWine.sh <wine> <wineserver>,
# with WINEPREFIX naming the prefix.
#
# A wineserver that Wine starts on its own keeps the test's output pipe open until it quits,
# a few seconds after its last client, and every test would wait for that. So one persistent
# server runs across the tests, started here with its output elsewhere; it quits a minute
# after its last client, or when the clean-up test stops it. Nothing here writes to the
# test's output but this script.
#
# A first start cut short (a closed terminal, a kill) must leave nothing that a later run
# takes for a good prefix. So the prefix is made under a temporary name beside its place and
# renamed into place, in one step, only once Wine has started in it and its server has quit;
# it then holds a marker naming the Wine that made it. Wine keeps no absolute path of the
# prefix inside it (drive C: is a relative link), so it works where it lands. What a cut-short
# run can leave is cleared here: a temporary prefix, a prefix without the marker or of
# another Wine, a server of ours that does not answer. Runs on one prefix take turns.
set -u
wine=$1
wineserver=$2
prefix=${WINEPREFIX:?WINEPREFIX names the prefix}
prefix=${prefix%/}
parent=$(dirname "$prefix")
name=$(basename "$prefix")
marker=.taxi-prefix-ready
log=$parent/$name.log
wine_version=$("$wine" --version 2>/dev/null) || wine_version=unknown

# Children must not hold the lock (fd 9): the persistent server would keep it for a minute.
quiet() { "$@" </dev/null >/dev/null 2>&1 9>&-; }
# Wine, in the given prefix, for at most $1 seconds.
wine_in() {
    wine_limit=$1 wine_where=$2
    shift 2
    WINEPREFIX=$wine_where timeout --foreground -s KILL "$wine_limit" "$@" </dev/null >>"$log" 2>&1 9>&-
}
fail() {
    echo "$1"
    echo "to recover: $2"
    [ -s "$log" ] && echo "(Wine's output: $log)"
    exit 1
}
# Stops the server of a prefix and every Wine process of it, hung or not.
stop_server() {
    [ -d "$1" ] || return 0
    WINEPREFIX=$1 quiet timeout --foreground -s KILL 30 "$wineserver" -k
}
# The marker goes first: a removal cut short leaves a prefix that the next run removes too.
discard() {
    stop_server "$1"
    { rm -f "$1/$marker" && rm -rf "$1"; } || fail "cannot remove $1" "rm -rf '$1'"
}

mkdir -p "$parent" || fail "cannot create $parent" "mkdir -p '$parent'"
exec 9>"$parent/$name.lock"
if ! flock -w 300 9; then
    holder=$(awk -v inode="$(stat -c %i "$parent/$name.lock")" \
        '$2 == "FLOCK" { split($6, id, ":"); if (id[3] == inode) print $5 }' /proc/locks)
    fail "another start of Wine in $prefix has held it for five minutes" "kill ${holder:-<its pid>}"
fi
: >"$log"

# Only a run holding the lock makes a temporary prefix, so any found now is a leftover.
for leftover in "$prefix".new.*; do
    [ -d "$leftover" ] || continue
    echo "removing the half-made prefix $leftover"
    discard "$leftover"
done
if [ -d "$prefix" ] && [ "$(cat "$prefix/$marker" 2>/dev/null)" != "$wine_version" ]; then
    if [ -f "$prefix/$marker" ]; then
        echo "removing $prefix: made by $(cat "$prefix/$marker"), not $wine_version"
    else
        echo "removing $prefix: nothing says that its first start finished"
    fi
    discard "$prefix"
fi

make_prefix() {
    echo "first start of Wine in $prefix"
    fresh=$(mktemp -d "$prefix.new.XXXXXX") || fail "cannot create a folder in $parent" \
        "mkdir -p '$parent'"
    if ! wine_in 180 "$fresh" "$wine" cmd /c exit; then
        discard "$fresh"
        fail "Wine does not start in a new prefix" \
            "apt-get install --reinstall wine wine32:i386   (Wine itself fails; its output says why)"
    fi
    # The server that set up the prefix must be gone before the prefix moves and the
    # persistent one starts.
    wine_in 30 "$fresh" "$wineserver" -w || stop_server "$fresh"
    echo "$wine_version" >"$fresh/$marker"
    mv -T "$fresh" "$prefix" || fail "cannot move $fresh to $prefix" "rm -rf '$prefix' '$fresh'"
}

# The persistent server (it fails harmlessly when one runs already), then one Wine program
# that must start and end in time.
ready() {
    WINEPREFIX=$prefix quiet "$wineserver" -p60
    wine_in 60 "$prefix" "$wine" cmd /c exit
}

[ -d "$prefix" ] || make_prefix
ready && exit 0
# A server left by a run cut short, hung or wedged: stop it and try again.
echo "Wine does not answer in $prefix; stopping its server"
stop_server "$prefix"
ready && exit 0
# Broken in some other way: make it afresh, once.
echo "Wine still does not start in $prefix; making it afresh"
discard "$prefix"
make_prefix
ready && exit 0
stop_server "$prefix"
fail "Wine does not start in $prefix, even made afresh" \
    "apt-get install --reinstall wine wine32:i386   (Wine itself fails; its output says why)"
