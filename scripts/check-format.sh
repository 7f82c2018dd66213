#!/usr/bin/env bash
# Checks that every tracked C++ source and header follows the repository's .clang-format. Lists
# the files that differ and exits 1 when there are any; `clang-format -i FILE` formats one.
set -euo pipefail
cd "$(dirname "$0")/.."
differing=()
while IFS= read -r -d '' file; do
  if ! clang-format --dry-run --Werror "$file" > /dev/null 2>&1; then
    differing+=("$file")
  fi
done < <(git ls-files -z '*.cpp' '*.h')
if [ ${#differing[@]} -ne 0 ]; then
  echo "Not formatted as .clang-format asks:"
  printf '  %s\n' "${differing[@]}"
  exit 1
fi
