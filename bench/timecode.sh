#!/usr/bin/env bash
# Timecode: how soon LTC and MTC lock, how closely Player A follows MTC over SECONDS (600) of
# a numbered clip at 25 pictures a second, and how MTC out keeps to the clip's clock (60 s).
# Give one of lock, follow, mtcout to run only that part.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

source "$root/bench/bench_env.sh"
bash "$root/scripts/build.sh" >/dev/null
bench_install ffmpeg xvfb pulseaudio
media="$root/build/bench-media"
mkdir -p "$media"
clip="$media/numbered-25p-600s.mp4"
if [[ ! -f "$clip" ]]; then
  echo "Making $clip ..." >&2
  # Each picture one flat colour telling its number modulo 100 (tests/media/numbered_frames.h).
  ffmpeg -hide_banner -loglevel error -y \
    -f lavfi -i "color=c=black:size=96x54:rate=25:duration=600,format=gbrp,geq=r=40:g=20+20*mod(N\,10):b=20+20*mod(trunc(N/10)\,10)" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=600" -ac 2 \
    -c:v libx264 -preset ultrafast -qp 0 -pix_fmt yuv420p -c:a aac -shortest "$clip"
fi
bench_start_display_and_sound
bench_start_jack
seconds=${2:-}
for part in ${1:-lock follow mtcout}; do
  echo "== $part"
  QT_QPA_PLATFORM=xcb "$root/build/bin/bench_timecode" "$part" "$clip" $seconds 2>/dev/null
done
