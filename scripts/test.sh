#!/usr/bin/env bash
# Sets up and runs the whole test suite: packages, build, format check, then every test
# under one virtual X screen (widget tests use Qt's offscreen platform, output windows X11).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh" --tests
bash "$root/scripts/build.sh"
# The Node packages of the browser's and the Stream Deck module's tests, as locked.
for folder in tests/web companion; do
  npm ci --prefix "$root/$folder" --no-audit --no-fund --loglevel=error
done

mapfile -t sources < <(cd "$root" && git ls-files -co --exclude-standard -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'bench/*.cpp' 'bench/*.h')
(cd "$root" && clang-format --dry-run --Werror "${sources[@]}")

cd "$root/build"
export SDL_AUDIODRIVER=dummy
status=0
xvfb-run -a -s "-screen 0 1920x1080x24" ctest --output-on-failure --parallel "$(nproc)" "$@" ||
  status=$?
if [[ $status -ne 0 ]]; then
  # The output of a failed test can be long: repeat why each failed where the end shows it.
  echo "What failed:"
  grep -E 'FAIL!|Loc: \[' Testing/Temporary/LastTest.log | head -40 || true
fi
exit "$status"
