#!/bin/sh
# Compares Korvane's compressors with the vips and ffmpeg commands given the same
# settings, side by side in one run: the same source, the same quality or rate factor,
# the same scaling, each command's output removed before every run. Prints the median
# times, their ratio and the output sizes.
#
# Usage: bench/compress_compare.sh [BENCH] [RUNS]
#   BENCH  the folder of korvane-compress-image and -video (default build/release/bench)
#   RUNS   rounds; each runs both commands once (default 10)
set -eu
bench=$(realpath "${1:-build/release/bench}")
image=$bench/korvane-compress-image
video=$bench/korvane-compress-video
runs=${2:-10}
work=$(mktemp -d /var/tmp/korvane-compress-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
cd "$work"

# A 12-megapixel photo-like picture and a 10-second 1080p clip with sound.
convert -size 4000x3000 gradient:'#2050a0-#f0c040' -attenuate 0.3 +noise Gaussian -quality 92 photo.jpg
ffmpeg -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=30:duration=10 \
    -f lavfi -i sine=frequency=440:duration=10 -c:v libx264 -preset veryfast -crf 16 -c:a aac -shortest clip.mp4

compare() {  # name, korvane command, reference command, korvane output, reference output
    # Alternating rounds, the order switching each round, so the noise of a shared machine
    # falls on both alike; medians of the wall-clock times.
    echo "== $1"
    : >times
    round=0
    while [ "$round" -lt "$runs" ]; do
        if [ $((round % 2)) -eq 0 ]; then order="k r"; else order="r k"; fi
        for side in $order; do
            rm -rf "$side"; mkdir "$side"
            if [ "$side" = k ]; then command=$2; else command=$3; fi
            start=$(date +%s%N); sh -c "$command" >/dev/null; end=$(date +%s%N)
            echo "$side $(( (end - start) / 1000000 ))" >>times
        done
        round=$((round + 1))
    done
    k=$(stat -c %s "$4"); r=$(stat -c %s "$5")
    python3 - "$k" "$r" <<'PY'
import statistics, sys
times = {"k": [], "r": []}
for line in open("times"):
    side, ms = line.split()
    times[side].append(int(ms))
k, r = statistics.median(times["k"]), statistics.median(times["r"])
size_k, size_r = int(sys.argv[1]), int(sys.argv[2])
print(f"median korvane {k:.0f} ms, reference {r:.0f} ms, time ratio {k / r:.3f}; "
      f"sizes korvane {size_k} bytes, reference {size_r} bytes ({100 * (size_k - size_r) / size_r:+.2f} %)")
PY
}

compare "JPEG at quality 70" \
    "$image photo.jpg JPEG 0.7 --folder k" \
    "vips jpegsave photo.jpg r/photo.jpg --Q 70" \
    k/photo-compressed.jpg r/photo.jpg
compare "JPEG at quality 70, longest side 1920" \
    "$image photo.jpg JPEG 0.7 1920 --folder k" \
    "vips thumbnail photo.jpg r/photo.jpg[Q=70] 1920 --height 1920 --size down" \
    k/photo-compressed.jpg r/photo.jpg
compare "WebP at quality 70" \
    "$image photo.jpg WebP 0.7 --folder k" \
    "vips webpsave photo.jpg r/photo.webp --Q 70" \
    k/photo-compressed.webp r/photo.webp
compare "HEIC at quality 50, longest side 1920" \
    "$image photo.jpg HEIC 0.5 1920 --folder k" \
    "vips thumbnail photo.jpg r/photo.heic[Q=50,compression=hevc] 1920 --height 1920 --size down" \
    k/photo-compressed.heic r/photo.heic
compare "H.264 in MP4, highest quality (CRF 18, medium)" \
    "$video clip.mp4 H.264 MP4 --folder k" \
    "ffmpeg -v error -y -i clip.mp4 -c:v libx264 -crf 18 -preset medium -pix_fmt yuv420p -enc_time_base -1 -fps_mode passthrough -c:a copy -movflags +faststart r/clip.mp4" \
    k/clip-compressed.mp4 r/clip.mp4
compare "H.264 in MP4, 720p (CRF 22, medium)" \
    "$video clip.mp4 H.264 MP4 720p --folder k" \
    "ffmpeg -v error -y -i clip.mp4 -vf scale=1280:720:flags=bicubic -c:v libx264 -crf 22 -preset medium -pix_fmt yuv420p -enc_time_base -1 -fps_mode passthrough -c:a copy -movflags +faststart r/clip.mp4" \
    k/clip-compressed.mp4 r/clip.mp4
