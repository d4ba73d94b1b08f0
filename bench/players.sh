#!/usr/bin/env bash
# Two players at once: a pair of files with sound for SECONDS (default 60) of media, in two
# 960x540 windows, played by Quillon's players, by two mpv and by two ffplay, on the same
# files in the same run. Prints CPU seconds per media second and dropped frames for each, and
# for Quillon also the drift, open-to-picture and seek-to-picture times.
# Usage: players.sh [SECONDS [PAIR]], PAIR one of
#   h264       1080p30 + 1080p60 H.264 (the default)
#   hap-prores HAP 1080p60 + ProRes 422 1080p60
#   hevc       HEVC 2160p30 + H.264 1080p60
#   2160p60    H.264 2160p60 + H.264 1080p60
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
pair=${2:-h264}

bash "$root/scripts/build.sh" >/dev/null
source "$root/bench/bench_env.sh"
bench_install mpv ffmpeg time xvfb pulseaudio

media="$root/build/bench-media"
mkdir -p "$media"
make() { # name, size, rate, then ffmpeg's codec options; SECONDS + 2 s of picture and sound
  local file="$media/$1-$((seconds + 2))s" size=$2 rate=$3
  shift 3
  file+=$([[ " $* " == *" aac "* ]] && echo .mp4 || echo .mov)
  echo "$file"
  [[ -f "$file" ]] && return
  echo "Making $file ..." >&2
  ffmpeg -hide_banner -loglevel error -y -f lavfi -i "testsrc2=size=$size:rate=$rate" \
    -f lavfi -i "sine=frequency=440:sample_rate=48000" -t $((seconds + 2)) -ac 2 "$@" "$file"
}
h264=(-c:v libx264 -preset veryfast -pix_fmt yuv420p -c:a aac)
case $pair in
  h264)
    a=$(make h264-1080p30 1920x1080 30 "${h264[@]}")
    b=$(make h264-1080p60 1920x1080 60 "${h264[@]}") ;;
  hap-prores)
    a=$(make hap-1080p60 1920x1080 60 -c:v hap -c:a pcm_s16le)
    b=$(make prores-1080p60 1920x1080 60 -c:v prores_ks -profile:v 2 -pix_fmt yuv422p10le \
      -c:a pcm_s16le) ;;
  hevc)
    a=$(make hevc-2160p30 3840x2160 30 -c:v libx265 -preset ultrafast -pix_fmt yuv420p \
      -tag:v hvc1 -c:a pcm_s16le)
    b=$(make h264-1080p60 1920x1080 60 "${h264[@]}") ;;
  2160p60)
    a=$(make h264-2160p60 3840x2160 60 "${h264[@]}")
    b=$(make h264-1080p60 1920x1080 60 "${h264[@]}") ;;
  *) echo "unknown pair: $pair" >&2; exit 2 ;;
esac
echo "pair $pair: $(basename "$a") + $(basename "$b")"

bench_start_display_and_sound

echo "== Quillon"
ours=$("$root/build/bin/bench_players" "$a" "$b" "$seconds" 2>/dev/null)
echo "$ours"
ours_cpu=$(echo "$ours" | sed -n 's/.*, \([0-9.]*\) CPU s per media s/\1/p')

run_pair() { # name, then the command for each file with FILE and X in it
  local name=$1 template=$2 logs=() times=() pids=()
  for i in 0 1; do
    local file=$a x=0
    [[ $i == 1 ]] && file=$b && x=960
    local cmd=${template//FILE/$file}
    cmd=${cmd//XPOS/$x}
    logs[$i]=$(mktemp)
    times[$i]=$(mktemp)
    /usr/bin/time -f "%U %S" -o "${times[$i]}" bash -c "$cmd" >"${logs[$i]}" 2>&1 &
    pids[$i]=$!
  done
  wait "${pids[@]}"
  local total=0
  for i in 0 1; do
    local cpu
    cpu=$(awk '{print $1 + $2}' "${times[$i]}")
    total=$(awk -v t="$total" -v c="$cpu" 'BEGIN {print t + c}')
    echo "$name $i: CPU ${cpu}s, $(parse_$name "${logs[$i]}")"
  done
  local per
  per=$(awk -v t="$total" -v s="$seconds" 'BEGIN {printf "%.3f", t / s}')
  echo "$name: $per CPU s per media s"
  rm -f "${logs[@]}" "${times[@]}"
  eval "${name}_cpu=$per"
}
parse_mpv() { tr '\r' '\n' <"$1" | { grep -o 'DROP [0-9]* [0-9]*' || true; } | tail -1 | awk '{print "dropped " $2 " (decoder " $3 ")"}'; }
parse_ffplay() { tr '\r' '\n' <"$1" | { grep -o 'fd= *[0-9]*' || true; } | tail -1 | awk '{print "dropped " $2}'; }

echo "== mpv"
run_pair mpv "mpv --no-config --vo=x11 --ao=pulse --length=$seconds --geometry=960x540+XPOS+0 \
  --term-status-msg='DROP \${frame-drop-count} \${decoder-frame-drop-count}' FILE"
echo "== ffplay"
run_pair ffplay "ffplay -hide_banner -autoexit -t $seconds -x 960 -y 540 -left XPOS -top 0 FILE"

awk -v q="$ours_cpu" -v m="$mpv_cpu" -v f="$ffplay_cpu" \
  'BEGIN {printf "ratios: Quillon/mpv %.2f, Quillon/ffplay %.2f\n", q / m, q / f}'

# The floor: decoding the pictures alone, with FFmpeg's own threads, nothing shown.
echo "== decoding alone (ffmpeg -benchmark, pictures only)"
for file in "$a" "$b"; do
  ffmpeg -hide_banner -nostdin -benchmark -i "$file" -t "$seconds" -an -f null - 2>&1 |
    sed -n 's/.*utime=\([0-9.]*\)s stime=\([0-9.]*\)s rtime=\([0-9.]*\)s.*/\1 \2 \3/p' |
    awk -v f="$(basename "$file")" -v s="$seconds" \
      '{printf "%s: %.3f CPU s per media s, %.2fx real time\n", f, ($1 + $2) / s, s / $3}'
done
