#!/usr/bin/env bash
# Writes the simulated demo night into BUILD/demo, reduces it with the engine there and prints
# where the outputs are. The configuration lies in BUILD/demo/_configuration/demo.yaml, which is
# where the engine looks when started from that directory.
set -euo pipefail
build=$(cd "${1:-build}" && pwd)
demo="$build/demo"
rm -rf "$demo"
"$build/bin/korvane-sim" demo "$demo"
cd "$demo"
echo "----- korvane demo (in $demo) -----"
status=0
"$build/bin/korvane" demo 2>&1 | tee korvane_output.txt || status=${PIPESTATUS[0]}
[ -s korvane_output.txt ] || echo "(the engine printed nothing)"
echo "----- end of the engine's output (status $status) -----"
if [ "$status" -ne 0 ]; then
  echo "The engine did not reduce the demo night; its messages are above and in $demo/korvane_output.txt."
  exit "$status"
fi
shopt -s nullglob
profiles=(_vega_*[0-9].fits)
plots=(_vega_*.png)
logs=(_vega_*_log.txt)
echo "Profile: ${profiles[*]/#/$demo/}"
echo "Plot:    ${plots[*]/#/$demo/}"
echo "Log:     ${logs[*]/#/$demo/}"
echo "Truth:   $demo/truth.json"
