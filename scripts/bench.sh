#!/usr/bin/env bash
# Measures the engine on the simulator's full-size bench night beside the same 2D stages written
# with numpy and scipy (tools/benchmarks/numpy_night.py), then runs the kernel micro-benchmarks.
# BUILD (default build-release) must hold a Release build with the benchmark programs. The night
# is generated once into BUILD/bench; the engine reduces it RUNS times (default 5), the numpy
# version NUMPY_RUNS times (default 3), in turn, so that both see the same machine. Printed: the
# engine's median wall time, median CPU time (user + system) and the largest peak resident memory
# of one run, and the ratio of the two median wall times, which holds on a busy machine where an
# absolute time does not. The last line reads run_seconds=<median> peak_mb=<peak> ratio_numpy=<ratio>.
set -euo pipefail
build=$(cd "${1:-build-release}" && pwd)
runs=${RUNS:-5}
numpy_runs=${NUMPY_RUNS:-3}
night="$build/bench"
bin="$build/bin"
numpy_night="$(cd "$(dirname "$0")/.." && pwd)/tools/benchmarks/numpy_night.py"
numpy_output="$build/bench-numpy"

if [ ! -f "$night/_configuration/bench.yaml" ]; then
  rm -rf "$night"
  echo "Generating the bench night into $night..."
  "$bin/korvane-sim" bench "$night" > /dev/null
fi

cd "$night"
echo "----- engine on the bench night: $runs runs; numpy and scipy: $numpy_runs runs, in turn -----"
# One run first with its messages kept, so that a failing run shows why.
if ! "$bin/korvane" bench > korvane_output.txt 2>&1; then
  tail -n 20 korvane_output.txt
  echo "The engine failed on the bench night (messages in $night/korvane_output.txt)."
  exit 1
fi
rm -rf "$numpy_output"
mkdir -p "$numpy_output"
walls=() cpus=() peaks=() numpy_walls=()
for i in $(seq 1 "$runs"); do
  line=$("$bin/korvane-run-measure" "$bin/korvane" bench)
  echo "run $i: $line"
  eval "$line"
  walls+=("$wall_seconds") cpus+=("$cpu_seconds") peaks+=("$peak_mb")
  if [ "$i" -le "$numpy_runs" ]; then
    if ! line=$("$bin/korvane-run-measure" /usr/bin/python3 "$numpy_night" "$night" bench "$numpy_output"); then
      echo "The numpy version failed ($line); run /usr/bin/python3 $numpy_night $night bench $numpy_output to see why."
      exit 1
    fi
    echo "numpy run $i: $line"
    eval "$line"
    numpy_walls+=("$wall_seconds")
  fi
done
median() { printf '%s\n' "$@" | sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }
largest() { printf '%s\n' "$@" | sort -g | tail -n 1; }
run_seconds=$(median "${walls[@]}")
cpu_seconds=$(median "${cpus[@]}")
peak_mb=$(largest "${peaks[@]}")
numpy_seconds=$(median "${numpy_walls[@]}")
ratio_numpy=$(awk -v n="$numpy_seconds" -v e="$run_seconds" 'BEGIN {printf "%.1f", n / e}')
stack_mb=$(awk 'BEGIN {printf "%.1f", 10 * 2080 * 3096 * 8 / 1048576}')
echo "median wall time: $run_seconds s"
echo "median CPU time (user + system): $cpu_seconds s"
echo "peak resident memory: $peak_mb MB (64-bit target stack: $stack_mb MB)"
echo "numpy and scipy, median wall time: $numpy_seconds s, $ratio_numpy times the engine's (load average: $(cut -d ' ' -f 1-3 /proc/loadavg))"

echo "----- spectrum tab: a 100,000-sample profile opened and plotted, a Control-drag (ms per run) -----"
if [ -x "$bin/korvane-spectrum-bench" ]; then
  QT_QPA_PLATFORM=offscreen "$bin/korvane-spectrum-bench"
fi

echo "----- kernel micro-benchmarks (one 2080 x 3096 frame; s_per_MP = time per megapixel) -----"
"$bin/korvane-kernel-benchmarks" --benchmark_counters_tabular=true

if [ -x "$bin/korvane-image-view-benchmarks" ]; then
  echo "----- editor image view (6000 x 4000 image; ms per iteration) -----"
  QT_QPA_PLATFORM=offscreen "$bin/korvane-image-view-benchmarks"
fi

echo "run_seconds=$run_seconds peak_mb=$peak_mb ratio_numpy=$ratio_numpy"
