#!/usr/bin/env bash
# Seams of a "NEXT CLIP" chain of mixed clips, and of a "LOOP", as the audience sees and hears
# them. Usage: chain_seams.sh [SECONDS [LOOP_SECONDS]]  (default 300 s of chain, then 20 s of
# loop). Five numbered 1280x720 clips of 100 pictures chain in Player A: H.264 at 25 and at 50
# pictures a second, ProRes 422 at 50, MPEG-2 long-GOP at 25 and HAP at 50. Their sound is one
# continuous 440 Hz tone (a whole number of periods per clip, in PCM), so that any seam in the
# sound is a fault. FFmpeg's X11 grabber records the middle of the layer 100 times a second and
# its Pulse input records the sound server's output. Target: at every seam the first picture
# one ordinary step after the last, no picture skipped, and the sound without a gap, an
# overlap or a jump beyond the tone's own.
# SOUND_OUTPUT=NAME: Player A plays to a null sink of that name of its own (a routed output),
# recorded there. BUSY=1: beside one busy core (stress-ng --cpu 1) all the while.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-300}
loop=${2:-20}

bash "$root/scripts/build.sh" >/dev/null
source "$root/bench/bench_env.sh"
bench_install ffmpeg xvfb pulseaudio pulseaudio-utils xcompmgr
[[ "${BUSY:-0}" == 1 ]] && bench_install stress-ng

# Each picture one flat colour telling its clip and number (tests/media/numbered_frames.h).
media="$root/build/bench-media/numbered"
mkdir -p "$media"
files=()
make() { # clip number, name, rate, then ffmpeg's video codec options
  local clip=$1 name=$2 rate=$3
  shift 3
  local file="$media/$clip-$name.mov" seconds=$((100 / rate))
  files+=("$file")
  [[ -f "$file" ]] && return
  echo "Making $file ..." >&2
  ffmpeg -hide_banner -loglevel error -y \
    -f lavfi -i "color=c=black:size=1280x720:rate=$rate:duration=$seconds,format=gbrp,geq=r=$((40 + 50 * (clip - 1))):g=20+20*mod(N\,10):b=20+20*trunc(N/10)" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=$seconds" \
    -ac 2 "$@" -c:a pcm_s16le "$file"
}
make 1 h264-25p 25 -c:v libx264 -preset veryfast -crf 10 -pix_fmt yuv420p
make 2 prores-50p 50 -c:v prores_ks -profile:v 2 -pix_fmt yuv422p10le
make 3 mpeg2-25p 25 -c:v mpeg2video -q:v 2 -g 12 -bf 2 -pix_fmt yuv420p
make 4 hap-50p 50 -c:v hap -pix_fmt rgba
make 5 h264-50p 50 -c:v libx264 -preset veryfast -crf 10 -pix_fmt yuv420p

bench_start_display_and_sound
bench_start_compositor
if [[ -n "${SOUND_OUTPUT:-}" ]]; then
  pactl load-module module-null-sink "sink_name=$SOUND_OUTPUT" rate=48000 \
    "sink_properties=device.description=$SOUND_OUTPUT" >/dev/null
fi
if [[ "${BUSY:-0}" == 1 ]]; then
  stress-ng --cpu 1 --quiet &
  bench_pids+=($!)
fi
QT_QPA_PLATFORM=xcb "$root/build/bin/bench_chain_seams" "$seconds" "$loop" "${files[@]}" \
  2>"$root/build/chain_seams.log"
echo "Log: $root/build/chain_seams.log"
