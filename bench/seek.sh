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
