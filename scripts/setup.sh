#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian machine, when it is missing and
# when we may (as root). Sourced by the project's commands; `taxi_setup bench` adds what the
# bench scripts need besides.
set -euo pipefail

taxi_missing_packages() {
    local missing=()
    if [ "${1:-}" = bench ]; then
        command -v bc >/dev/null || missing+=(bc)
        command -v valgrind >/dev/null || missing+=(valgrind)
    fi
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
    command -v i686-w64-mingw32-g++ >/dev/null || missing+=(g++-mingw-w64-i686)
    command -v i686-w64-mingw32-objdump >/dev/null || missing+=(binutils-mingw-w64-i686)
    command -v wine >/dev/null || missing+=(wine)
    dpkg -s wine32:i386 >/dev/null 2>&1 || missing+=(wine32:i386)
    # The on-screen preview: Debian's Python imaging and a Debian font.
    /usr/bin/python3 -c 'import PIL' >/dev/null 2>&1 || missing+=(python3-pil)
    [ -f /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf ] || missing+=(fonts-dejavu-core)
    echo "${missing[@]:-}"
}

taxi_setup() {
    local missing
    missing=$(taxi_missing_packages "${1:-}")
    [ -z "$missing" ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "missing packages: $missing (run as root once, or install them)" >&2
        return 1
    fi
    echo "installing: $missing"
    case " $missing " in
        *" wine32:i386 "*) dpkg --add-architecture i386 ;;
    esac
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q
    # shellcheck disable=SC2086
    apt-get install -y -q --no-install-recommends $missing ca-certificates
}
