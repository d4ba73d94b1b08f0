#!/usr/bin/env bash
# Takes the pictures of the operator's guide (docs/images/) from the real console on a
# virtual 1920x1080 screen under a compositor, as an operator's desktop shows it. Run it again
# when the console changes.
#   bash scripts/guide-screenshots.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh"
mkdir -p "$root/docs/images"
export SDL_AUDIODRIVER=dummy QT_QPA_PLATFORM=xcb
xvfb-run -a -s "-screen 0 1920x1080x24" bash -c \
  'xcompmgr & compositor=$!; "$0" "$1"; status=$?; kill $compositor; exit $status' \
  "$root/build/bin/guide_screenshots" "$root/docs/images"
ls -l "$root/docs/images"
