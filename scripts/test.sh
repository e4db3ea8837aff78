#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
#   scripts/test.sh             normal build in build/
#   scripts/test.sh --sanitize  ASan + UBSan build in build-sanitize/
# Extra arguments after the options go to ctest (for example -R manager).
set -euo pipefail
source "$(dirname "$0")/common.sh"

sanitize=0
if [ "${1:-}" = "--sanitize" ]; then
    sanitize=1
    shift
fi

vr_install "${VR_PACKAGES[@]}" libbenchmark-dev

export QT_QPA_PLATFORM=offscreen
if [ $sanitize -eq 1 ]; then
    dir="$VR_ROOT/build-sanitize"
    vr_build "$dir" -DVR_SANITIZE=ON -DVR_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:halt_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    export LSAN_OPTIONS="suppressions=$VR_ROOT/scripts/lsan.supp:print_suppressions=0"
else
    dir="$VR_ROOT/build"
    vr_build "$dir"
fi

cd "$dir"
ctest --output-on-failure --parallel "$VR_JOBS" "$@"
