#!/usr/bin/env bash
# OSC on the console while Player A and Player B play 1080p30 H.264 on the full-HD stage,
# under a compositor: message → opacity on the X server, then a flood of 20,000 messages a
# second for SECONDS (10) beside a valid stream, then liblo's own tools against the console:
# oscsend drives it, oscdump shows its feedback; a burst of 200 long script texts while the
# X11 grabber records layer A; 400 CUTs against the feedback they send. Give latency, flood,
# tools, burst or feedback to run only that part.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

source "$root/bench/bench_env.sh"
bench_install liblo-tools
bench_prepare_1080p_show "$root"
for part in ${1:-latency flood tools burst feedback}; do
  echo "== $part"
  QT_QPA_PLATFORM=xcb "$root/build/bin/bench_osc" "$part" \
    "$media/testsrc2-1080p30.mp4" "$media/smptehdbars-1080p30.mp4" "${2:-10}" 2>/dev/null
done
