#!/usr/bin/env bash
# The web remote while Player A and Player B play 1080p30 H.264 on the full-HD stage, under a
# compositor, with pages in Debian's chromium: a change in the console → the page's DOM, a tap
# on the page → the layer's opacity, and 20 pages connected for SECONDS (60): pictures dropped,
# the event loop's lag, memory per client. Give dom, tap or pages to run only that part.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

source "$root/bench/bench_env.sh"
bench_install chromium nodejs
bench_prepare_1080p_show "$root"
npm ci --prefix "$root/tests/web" --no-audit --no-fund --loglevel=error
for part in ${1:-dom tap pages}; do
  echo "== $part"
  QT_QPA_PLATFORM=xcb "$root/build/bin/bench_webremote" "$part" \
    "$media/testsrc2-1080p30.mp4" "$media/smptehdbars-1080p30.mp4" "${2:-60}" 2> >(grep -E "^the page received" >&2)
done
