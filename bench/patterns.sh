#!/usr/bin/env bash
# Each test pattern drawn and shown on a 3840x2160 layer (a virtual 3840x2160 display of its
# own, under a compositor; COMPOSITOR=0: without): click → painted and the X server through,
# and the drawing alone, 20 times each. Then the first clip (2160p30 H.264) on a 3840x2160
# layer B never shown until then: LOAD → its first picture painted.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

source "$root/bench/bench_env.sh"
bash "$root/scripts/build.sh" >/dev/null
bench_install xvfb xcompmgr ffmpeg
clip="$root/build/bench-media/h264-2160p30-2s.mp4"
if [[ ! -f "$clip" ]]; then
  mkdir -p "$(dirname "$clip")"
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=3840x2160:rate=30 -t 2 \
    -c:v libx264 -preset veryfast -pix_fmt yuv420p "$clip"
fi
unset DISPLAY # a display of its own, of that size
bench_start_display 3840x2160
bench_start_compositor
SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb "$root/build/bin/bench_patterns" "$clip" 2>/dev/null
