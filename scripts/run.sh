#!/usr/bin/env bash
# Builds the widget host and runs one host pass over the current user's widget.json.
# Usage: scripts/run.sh [OUT_DIR]   (default: ./out)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
build="$root/build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target vexla-widget
out="${1:-$root/out}"
mkdir -p "$out"
exec "$build/VexlaWidget/vexla-widget" run --once --out-dir "$out"
