#!/usr/bin/env bash
# A click on Player A's position bar while both channels play 1080p30 H.264 (key pictures
# 8.33 s apart) on the full-HD stage under a compositor (COMPOSITOR=0: without), playing and
# then paused: click → the picture at the point asked presented and painted, and, paused, how
# far from the point asked the picture stands.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

source "$root/bench/bench_env.sh"
bench_prepare_1080p_show "$root"
QT_QPA_PLATFORM=xcb "$root/build/bin/bench_seek" click \
  "$media/testsrc2-1080p30.mp4" "$media/smptehdbars-1080p30.mp4" 2>/dev/null

# The floor: FFmpeg's own exact seek to the same points (decoding from the key picture before
# each), one picture decoded, in milliseconds.
echo "== ffmpeg -ss T -i clip -frames:v 1 (exact seek, decode only)"
times=()
for i in $(seq 0 19); do
  t=$(awk -v i="$i" 'BEGIN { printf "%.3f", 20 * (5 + (i * 37) % 90) / 100 }')
  start=$(date +%s%N)
  ffmpeg -hide_banner -loglevel error -ss "$t" -i "$media/testsrc2-1080p30.mp4" -an \
    -frames:v 1 -f null - </dev/null
  times+=($((($(date +%s%N) - start) / 1000000)))
done
printf '%s\n' "${times[@]}" | sort -n |
  awk '{ v[NR] = $1 } END { printf "20 seeks: median %d ms, largest %d ms\n", v[int((NR + 1) / 2)], v[NR] }'
