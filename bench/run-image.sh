#!/usr/bin/env bash
# Times the whole image job (load a 2048 x 2048 PNG, convert it to the board palette, write an indexed PNG)
# beside ImageMagick doing the same with Floyd-Steinberg dithering to the board's 64 colours, and prints
# both times and their ratio. VR_BENCH_RUNS (5) runs of each; the best run counts.
set -euo pipefail
source "$(dirname "$0")/../scripts/common.sh"

vr_install "${VR_PACKAGES[@]}" libbenchmark-dev imagemagick
# the Debian package's own binary: a convert earlier on PATH may be something else
magick=$(command -v convert-im6.q16 || true)
[ -n "$magick" ] || magick=/usr/bin/convert

build="$VR_ROOT/build"
vr_build "$build" >/dev/null
job="$build/bench/bench_imagejob"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$job" --input "$work/in.png"
"$job" --palette "$work/palette.png"

runs=${VR_BENCH_RUNS:-5}

# best wall time of $runs runs of the command, in milliseconds
best_ms() {
    local best=0 start end ms i
    for ((i = 0; i < runs; i++)); do
        start=$(date +%s%N)
        "$@" >/dev/null
        end=$(date +%s%N)
        ms=$(((end - start) / 1000000))
        if [ "$best" -eq 0 ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
    done
    echo "$best"
}

ours=$(best_ms "$job" "$work/in.png" "$work/ours.png")
theirs=$(best_ms "$magick" "$work/in.png" -dither FloydSteinberg -remap "$work/palette.png" "$work/theirs.png")
[ "$ours" -gt 0 ] || ours=1

echo "picture: 2048 x 2048, best of $runs runs"
echo "bench_imagejob: $ours ms"
echo "ImageMagick ($("$magick" -version | head -n 1 | cut -d' ' -f3)): $theirs ms"
echo "indexed PNG written: ours $(stat -c %s "$work/ours.png") bytes, ImageMagick's $(stat -c %s "$work/theirs.png") bytes"
awk -v a="$theirs" -v b="$ours" 'BEGIN { printf "ratio (ImageMagick / ours): %.1f\n", a / b }'
