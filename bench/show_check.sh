#!/usr/bin/env bash
# "Check show" on a show of COUNT (500) clips of mixed formats: 10 s clips of H.264 1080p30,
# MPEG-2 720p50, ProRes 422 720p25, HAP 720p25 and VP9 720p25, with sound, each listed
# COUNT / 5 times. Prints the time per 100 clips (target: less than 2 s).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
count=${1:-500}

bash "$root/scripts/build.sh" >/dev/null
source "$root/bench/bench_env.sh"
bench_install ffmpeg

media="$root/build/bench-media/check"
mkdir -p "$media"
make() { # file, size, rate, then ffmpeg's output options
  local file="$media/$1" size=$2 rate=$3
  shift 3
  [[ -f "$file" ]] && return
  echo "Making $file ..." >&2
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i "testsrc2=size=$size:rate=$rate" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000" -t 10 -ac 2 "$@" "$file"
}
make h264-1080p30.mp4 1920x1080 30 -c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac
make mpeg2-720p50.ts 1280x720 50 -c:v mpeg2video -q:v 4 -c:a mp2
make prores-720p25.mov 1280x720 25 -c:v prores_ks -profile:v 2 -c:a pcm_s16le
make hap-720p25.mov 1280x720 25 -c:v hap -c:a pcm_s16le
make vp9-720p25.webm 1280x720 25 -c:v libvpx-vp9 -deadline realtime -cpu-used 8 -b:v 2M \
  -c:a libopus
files=(h264-1080p30.mp4 mpeg2-720p50.ts prores-720p25.mov hap-720p25.mov vp9-720p25.webm)
echo "Mixed:"
"$root/build/bin/bench_show_check" "$count" "${files[@]/#/$media/}"
# Each format alone, beside what the ffmpeg program takes on one thread to decode the same
# last pictures (from the key picture before the last second to the end): the floor of the
# check of the last picture.
for file in "${files[@]}"; do
  floor=$( { /usr/bin/time -f %U ffmpeg -v error -threads 1 -ss 9 -i "$media/$file" -an \
    -f null - ; } 2>&1)
  echo "$file (ffmpeg to the last picture: ${floor} CPU s a clip):"
  "$root/build/bin/bench_show_check" 100 "$media/$file" "$media/$file"
done
