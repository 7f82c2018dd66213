#!/usr/bin/env bash
# Runs the engine on the demo night and prints where its outputs are.
set -euo pipefail
build=${1:-build}
"$build/bin/korvane" --version
