#!/usr/bin/env bash
# Installs what is missing, builds and runs every test.
#   scripts/test.sh             normal build in build/
#   scripts/test.sh --sanitize  ASan + UBSan build in build-sanitize/
#   scripts/test.sh --fuzz      clang libFuzzer build in build-fuzz/; runs each
#                               fuzz target VR_FUZZ_SECONDS (30) seconds
# Extra arguments after the options go to ctest (for example -R manager).
set -euo pipefail
source "$(dirname "$0")/common.sh"

sanitize=0
fuzz=0
if [ "${1:-}" = "--sanitize" ]; then
    sanitize=1
    shift
elif [ "${1:-}" = "--fuzz" ]; then
    fuzz=1
    shift
fi

if [ $fuzz -eq 1 ]; then
    vr_install "${VR_PACKAGES[@]}" clang libclang-rt-14-dev
    dir="$VR_ROOT/build-fuzz"
    # every target has its seed corpus, named after it
    targets=()
    for corpus in "$VR_ROOT"/fuzz/corpus/*/; do
        targets+=("$(basename "$corpus")")
    done
    cmake -S "$VR_ROOT" -B "$dir" -DCMAKE_CXX_COMPILER=clang++ -DVR_BUILD_FUZZ=ON -DVR_BUILD_BENCH=OFF >/dev/null
    cmake --build "$dir" --parallel "$VR_JOBS" --target "${targets[@]}"
    seconds=${VR_FUZZ_SECONDS:-30}
    export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
    export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
    export LSAN_OPTIONS="suppressions=$VR_ROOT/scripts/lsan.supp:print_suppressions=0"
    failed=0
    for target in "${targets[@]}"; do
        # fuzz a copy, so that the committed seed corpus stays small
        work="$dir/fuzz-run/$target"
        rm -rf "$work"
        mkdir -p "$work/corpus" "$work/artifacts"
        cp "$VR_ROOT/fuzz/corpus/$target/"* "$work/corpus/"
        echo "fuzzing $target for ${seconds}s"
        found=0
        "$dir/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
            -artifact_prefix="$work/artifacts/" "$work/corpus" >"$work/fuzz.log" 2>&1 || found=1
        [ -z "$(ls -A "$work/artifacts")" ] || found=1
        if [ $found -ne 0 ]; then
            failed=1
            tail -n 60 "$work/fuzz.log" >&2
            echo "$target: finding, inputs in $work/artifacts" >&2
        else
            tail -n 1 "$work/fuzz.log"
        fi
    done
    exit $failed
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
