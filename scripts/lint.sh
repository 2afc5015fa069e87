#!/usr/bin/env bash
# Checks the sources against the repository's .clang-format and .clang-tidy; any finding fails.
# Usage: scripts/lint.sh BUILD_DIR   (a configured build folder with compile_commands.json)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: scripts/lint.sh BUILD_DIR}
cd "$root"

mapfile -t sources < <(git ls-files '*.cpp' '*.h')
clang-format-14 --dry-run -Werror "${sources[@]}"

# Product and platform code; the tests follow the format but not every tidy rule (gtest's macros).
report=$(mktemp)
trap 'rm -f "$report"' EXIT
run-clang-tidy-14 -p "$build" -quiet -j "$(nproc)" "$root/(Platform|VexlaShared|VexlaWidget)/.*\.cpp" >"$report" 2>&1 || true
if grep -q 'warning:\|error:' "$report"; then
  grep -A3 'warning:\|error:' "$report" >&2
  echo "lint: clang-tidy reported findings" >&2
  exit 1
fi
echo "lint: clang-format and clang-tidy clean"
