#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian machine, when it is missing and
# when we may (as root). Sourced by the project's commands; `taxi_setup bench` adds what the
# bench scripts need besides.
#
# When it cannot install, its last line is one of ours, naming the cause and the command
# that fixes it: apt's own messages (a dozen "Unable to locate package" lines after an
# update that only warned) say neither.
set -euo pipefail

# The command that sourced us, for the messages: "build-and-ride", "soak.sh", ...
taxi_command=$(basename "$0")

taxi_missing_packages() {
    local missing=()
    if [ "${1:-}" = bench ]; then
        command -v bc >/dev/null || missing+=(bc)
        command -v valgrind >/dev/null || missing+=(valgrind)
    fi
    # The cross build takes the 1.0.0 plug-in's tree from the history (git archive) for the
    # older-copy case, and the commands' own tests make repositories of their own.
    command -v git >/dev/null || missing+=(git)
    command -v cmake >/dev/null || missing+=(cmake)
    command -v make >/dev/null || missing+=(make)
    command -v g++ >/dev/null || missing+=(g++)
    [ -f /usr/include/gtest/gtest.h ] || missing+=(libgtest-dev)
    [ -f /usr/include/gmock/gmock.h ] || missing+=(libgmock-dev)
    [ -f /usr/include/benchmark/benchmark.h ] || missing+=(libbenchmark-dev)
    # The settings fuzzer: clang and its libFuzzer runtime.
    command -v clang++ >/dev/null || missing+=(clang)
    compgen -G '/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a' >/dev/null ||
        missing+=(libclang-rt-dev)
    # The format check of run-tests.
    command -v clang-format >/dev/null || missing+=(clang-format)
    command -v i686-w64-mingw32-g++ >/dev/null || missing+=(g++-mingw-w64-i686)
    command -v i686-w64-mingw32-objdump >/dev/null || missing+=(binutils-mingw-w64-i686)
    command -v wine >/dev/null || missing+=(wine)
    dpkg -s wine32:i386 >/dev/null 2>&1 || missing+=(wine32:i386)
    # The on-screen preview: Debian's Python imaging and a Debian font.
    /usr/bin/python3 -c 'import PIL' >/dev/null 2>&1 || missing+=(python3-pil)
    [ -f /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf ] || missing+=(fonts-dejavu-core)
    echo "${missing[@]:-}"
}

# taxi_fail <cause; fix>: our one line, last, so it is what the developer reads.
taxi_fail() {
    echo "$taxi_command: set-up failed: $*" >&2
    return 1
}

# taxi_install <package...>: installs them with apt, as root, or says in one line why not.
taxi_install() {
    local packages="$*"
    local arch=""
    case " $packages " in
        *":i386 "*) arch="dpkg --add-architecture i386 && " ;;
    esac
    if [ "$(id -u)" -ne 0 ]; then
        # wine32:i386 cannot even be found before the architecture is added.
        taxi_fail "missing packages: $packages; not root, so nothing was installed. Run" \
            "./$taxi_command once as root, or install them as root with:" \
            "${arch}apt-get update && apt-get install $packages"
        return 1
    fi
    echo "$taxi_command: installing: $packages"
    [ -z "$arch" ] || dpkg --add-architecture i386
    export DEBIAN_FRONTEND=noninteractive

    # apt-get update warns and returns 0 when no mirror answers: keep its lines to tell.
    local update status=0
    update=$(mktemp)
    apt-get update -q 2>&1 | tee "$update" || status=$?
    local unreached
    unreached=$(sed -nE 's/^Err:[0-9]+ +([^ ]+).*/\1/p' "$update" | sort -u |
        paste -sd ' ' -)
    rm -f "$update"
    if [ "$status" -ne 0 ]; then
        taxi_fail "apt-get update failed (exit $status, its message is above); mend what it" \
            "names in /etc/apt/sources.list or /etc/apt/sources.list.d/, check that" \
            "'apt-get update' runs clean, then run ./$taxi_command again"
        return 1
    fi

    # Every package must have a candidate before we install any. apt-cache takes a name it
    # does not know for a pattern ("g++" matches installed packages), so only the block
    # headed by the very name counts.
    local package candidate absent=() wanted=0
    for package in $packages ca-certificates; do
        wanted=$((wanted + 1))
        candidate=$(apt-cache policy "$package" 2>/dev/null | awk -v name="$package:" '
            $0 == name { block = 1; next }
            /^[^ ]/ { block = 0 }
            block && $1 == "Candidate:" { print $2; exit }')
        case $candidate in
            "" | "(none)") absent+=("$package") ;;
        esac
    done
    if [ ${#absent[@]} -gt 0 ]; then
        local which="${absent[*]}"
        # Named, so that the count is of the packages the line shows.
        [ ${#absent[@]} -lt "$wanted" ] ||
            which="none of the $wanted packages ($packages ca-certificates)"
        if [ -n "$unreached" ]; then
            taxi_fail "no package mirror reached (apt-get update could not fetch from" \
                "$unreached), so $which can be installed; check the network and the" \
                "mirror in /etc/apt/sources.list or /etc/apt/sources.list.d/ until" \
                "'apt-get update' fetches without an Err: line, then run ./$taxi_command again"
        else
            taxi_fail "package ${absent[*]} is in none of the package lists; add Debian's" \
                "main archive to /etc/apt/sources.list, then run" \
                "'${arch}apt-get update && apt-get install ${absent[*]}' and ./$taxi_command" \
                "again"
        fi
        return 1
    fi

    # shellcheck disable=SC2086
    apt-get install -y -q --no-install-recommends $packages ca-certificates || status=$?
    if [ "$status" -ne 0 ]; then
        taxi_fail "apt-get install failed (exit $status, its message is above); run" \
            "'apt-get install $packages' as root to see it again, then ./$taxi_command again"
        return 1
    fi
}

taxi_setup() {
    local missing
    missing=$(taxi_missing_packages "${1:-}")
    [ -z "$missing" ] && return 0
    # shellcheck disable=SC2086
    taxi_install $missing
}

# taxi_usage <usage line> <message>: a wrong argument, said before anything is installed.
taxi_usage() {
    echo "$taxi_command: $2" >&2
    echo "usage: $1" >&2
    exit 2
}
