#!/usr/bin/env bash
# Measures the engine on the simulator's full-size bench night, then runs the kernel
# micro-benchmarks. BUILD (default build-release) must hold a Release build with the benchmark
# programs. The night is generated once into BUILD/bench; the engine reduces it RUNS times
# (default 5) and the median wall time, the median CPU time (user + system) and the largest peak
# resident memory of one run are printed. The last line reads run_seconds=<median> peak_mb=<peak>.
set -euo pipefail
build=$(cd "${1:-build-release}" && pwd)
runs=${RUNS:-5}
night="$build/bench"
bin="$build/bin"

if [ ! -f "$night/_configuration/bench.yaml" ]; then
  rm -rf "$night"
  echo "Generating the bench night into $night..."
  "$bin/korvane-sim" bench "$night" > /dev/null
fi

cd "$night"
echo "----- engine on the bench night: $runs runs -----"
# One run first with its messages kept, so that a failing run shows why.
if ! "$bin/korvane" bench > korvane_output.txt 2>&1; then
  tail -n 20 korvane_output.txt
  echo "The engine failed on the bench night (messages in $night/korvane_output.txt)."
  exit 1
fi
walls=() cpus=() peaks=()
for i in $(seq 1 "$runs"); do
  line=$("$bin/korvane-run-measure" "$bin/korvane" bench)
  echo "run $i: $line"
  eval "$line"
  walls+=("$wall_seconds") cpus+=("$cpu_seconds") peaks+=("$peak_mb")
done
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
largest() { printf '%s\n' "$@" | sort -g | tail -n 1; }
run_seconds=$(median "${walls[@]}")
cpu_seconds=$(median "${cpus[@]}")
peak_mb=$(largest "${peaks[@]}")
stack_mb=$(awk 'BEGIN {printf "%.1f", 10 * 2080 * 3096 * 8 / 1048576}')
echo "median wall time: $run_seconds s"
echo "median CPU time (user + system): $cpu_seconds s"
echo "peak resident memory: $peak_mb MB (64-bit target stack: $stack_mb MB)"

echo "----- kernel micro-benchmarks (one 2080 x 3096 frame; s_per_MP = time per megapixel) -----"
"$bin/korvane-kernel-benchmarks" --benchmark_counters_tabular=true

echo "run_seconds=$run_seconds peak_mb=$peak_mb"
