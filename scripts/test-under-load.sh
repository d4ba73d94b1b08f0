#!/usr/bin/env bash
# Runs the whole test suite RUNS times (5) while stress-ng keeps WORKERS busy threads (12: six
# a core on two cores, about two consoles, a screen capture and a compositor on one machine)
# competing with it. The tests wait for what the program signals, never for an idle machine:
# they must pass here as they do on a quiet one. Prints each run's result and time; fails
# when any run failed. Extra arguments after "--" go to ctest.
#   bash scripts/test-under-load.sh [RUNS [WORKERS]] [-- ctest arguments]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=5
workers=12
[[ $# -gt 0 && $1 != -- ]] && { runs=$1; shift; }
[[ $# -gt 0 && $1 != -- ]] && { workers=$1; shift; }
[[ $# -gt 0 && $1 == -- ]] && shift

if ! command -v stress-ng >/dev/null; then
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends stress-ng
fi
bash "$root/scripts/build.sh" # before the load: only the tests compete with it

log_dir="$root/build/under-load"
mkdir -p "$log_dir"
failed=0
for run in $(seq 1 "$runs"); do
  stress-ng --cpu "$workers" --quiet &
  stress=$!
  start=$(date +%s)
  if bash "$root/scripts/test.sh" "$@" >"$log_dir/run-$run.log" 2>&1; then
    result=passed
  else
    result=FAILED
    failed=$((failed + 1))
  fi
  kill "$stress" 2>/dev/null || true
  wait "$stress" 2>/dev/null || true
  echo "run $run of $runs with $workers busy threads: $result in $(($(date +%s) - start)) s" \
       "($log_dir/run-$run.log)"
  [[ $result == passed ]] ||
    grep -E '^\s*[0-9]+ - |FAIL!|Loc:' "$log_dir/run-$run.log" | head -20 || true
done
echo "$((runs - failed)) of $runs runs passed"
[[ $failed -eq 0 ]]
