#!/usr/bin/env bash
# Runs every fuzz program of a fuzz build for the given number of seconds, each on a working copy
# of its seed corpus (tools/fuzz/corpus/<name>; the seeds themselves are never changed). Inputs
# that crash or hang are kept as BUILD/fuzz/artifacts/<name>-*. Prints libFuzzer's final
# statistics per program; exits 1 when any program found something.
# Usage: scripts/fuzz.sh BUILD SECONDS
set -uo pipefail
build=${1:?usage: fuzz.sh BUILD SECONDS}
seconds=${2:?usage: fuzz.sh BUILD SECONDS}
root="$(cd "$(dirname "$0")/.." && pwd)"
failed=()
for program in "$build"/fuzz/fuzz_*; do
  [ -x "$program" ] || continue
  name=${program##*/fuzz_}
  corpus="$build/fuzz/corpus/$name"
  artifacts="$build/fuzz/artifacts"
  mkdir -p "$corpus" "$artifacts"
  case $name in
    configuration | observation) dictionary=yaml.dict ;;
    *) dictionary=fits.dict ;;
  esac
  echo "== $name: $seconds s"
  "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -dict="$root/tools/fuzz/$dictionary" -artifact_prefix="$artifacts/$name-" \
    "$corpus" "$root/tools/fuzz/corpus/$name" \
    2> "$build/fuzz/$name.log"
  status=$?
  grep -E '^stat::(number_of_executed_units|peak_rss_mb)' "$build/fuzz/$name.log"
  if [ $status -ne 0 ]; then
    failed+=("$name")
    grep -E -A12 '^==[0-9]+==|runtime error|Test unit written' "$build/fuzz/$name.log" | head -40
  fi
done
if [ ${#failed[@]} -ne 0 ]; then
  echo "Findings in: ${failed[*]} (logs and inputs in $build/fuzz)"
  exit 1
fi
echo "No finding."
