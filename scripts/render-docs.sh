#!/usr/bin/env bash
# Regenerates the README's pictures in docs/ from docs/sample-widget.json (and the empty state)
# with the host's own renderer, at scale 2.
# Usage: scripts/render-docs.sh [BUILD_DIR]   (default: ./build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
build="${1:-$root/build}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target vexla-widget
widget="$build/VexlaWidget/vexla-widget"
docs="$root/docs"
sample="$docs/sample-widget.json"

render() {
  local out="$1"
  shift
  "$widget" render --scale 2 --out "$docs/$out" "$@"
  echo "$docs/$out"
}

render small.png --family small --snapshot "$sample"
render medium.png --family medium --snapshot "$sample"
render empty-small.png --family small --empty
render empty-medium.png --family medium --empty
render medium-light.png --family medium --snapshot "$sample" --appearance light
render small-accented.png --family small --snapshot "$sample" --rendering-mode accented
render medium-accented.png --family medium --snapshot "$sample" --rendering-mode accented
