#!/usr/bin/env bash
# Builds the widget host and runs it for the current user's widget.json: the widget live on the
# desktop (`show`) when a display is there, else one host pass to files (`run --once`).
# Usage: scripts/run.sh [OUT_DIR]   (default: ./out; used only without a display)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh" --run
build="$root/build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target vexla-widget
binary="$build/VexlaWidget/vexla-widget"
if [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${DISPLAY:-}" ]; then
  echo "run.sh: a display is there (${WAYLAND_DISPLAY:-$DISPLAY}): showing the widget on the desktop; Ctrl-C ends it" >&2
  exec "$binary" show
fi
out="${1:-$root/out}"
mkdir -p "$out"
echo "run.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set): one pass to files in $out" >&2
exec "$binary" run --once --out-dir "$out"
