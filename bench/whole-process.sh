#!/usr/bin/env bash
# Whole-process costs of the built host, interleaved in one run so that the ratios compare like with
# like: render medium and small to PNG, SVG and PDF; timeline; describe; against /bin/true
# and rsvg-convert drawing the host's own SVG of the same entry. Peak memory of a render follows.
# Usage: bench/whole-process.sh [BUILD_DIR] [RUNS] [EARLIER_BUILD_DIR]   (default: build, 60 runs each)
# With an earlier build, its medium PNG render, timeline and describe join the same run (before-…),
# for a before/after table whose figures share one machine state.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
runs=${2:-60}
earlier=${3:-}
binary="$build/VexlaWidget/vexla-widget"
for tool in hyperfine rsvg-convert /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "whole-process.sh: $tool is missing (apt-get install hyperfine librsvg2-bin time)" >&2; exit 2; }
done
[ -x "$binary" ] || { echo "whole-process.sh: no host at $binary (build first)" >&2; exit 2; }

work=$(mktemp -d /tmp/vexla-whole-process-XXXXXX)
trap 'rm -rf "$work"' EXIT
sample="$root/docs/sample-widget.json"
"$binary" render --family medium --scale 2 --snapshot "$sample" --out "$work/medium.svg"

render() { echo "${3:-$binary} render --family $1 --scale 2 --snapshot $sample --out $work/out.$2"; }
before=()
if [ -n "$earlier" ]; then
  old="$earlier/VexlaWidget/vexla-widget"
  [ -x "$old" ] || { echo "whole-process.sh: no host at $old" >&2; exit 2; }
  before=(-n before-medium-png "$(render medium png "$old")" -n before-small-png "$(render small png "$old")"
    -n before-timeline "$old timeline" -n before-describe "$old describe")
fi
commands=(-n true /bin/true
  -n rsvg-convert "rsvg-convert --zoom 2 --format png --output $work/rsvg.png $work/medium.svg"
  -n medium-png "$(render medium png)"
  -n small-png "$(render small png)"
  -n medium-svg "$(render medium svg)"
  -n small-svg "$(render small svg)"
  -n medium-pdf "$(render medium pdf)"
  -n small-pdf "$(render small pdf)"
  -n timeline "$binary timeline"
  -n describe "$binary describe" "${before[@]}")
# hyperfine runs one command's runs back to back, and a machine's speed drifts over a long run: each
# round runs every command once (after one warm-up run of its own), the order turning by one command
# from round to round, and the medians are taken over all rounds.
pairs=$((${#commands[@]} / 3))
for round in $(seq 0 $((runs - 1))); do
  for i in $(seq 0 $((pairs - 1))); do
    j=$(((i + round) % pairs))
    hyperfine --shell=none --warmup 1 --runs 1 --style none --export-json "$work/run-$round-$j.json" \
      "${commands[@]:$((j * 3)):3}" >/dev/null
  done
done

python3 - "$work"/run-*.json <<'PY'
import json, statistics, sys
times = {}
for path in sys.argv[1:]:
    for result in json.load(open(path))["results"]:
        times.setdefault(result["command"], []).extend(result["times"])
order = ["true", "rsvg-convert"] + sorted(set(times) - {"true", "rsvg-convert"}, key=lambda n: (n.startswith("before-"), n))
results = {name: statistics.median(times[name]) for name in order}
true, rsvg = results["true"], results["rsvg-convert"]
print(f"{'command':<18}{'median ms':>10}{'× true':>9}{'× rsvg':>9}   ({len(times['true'])} runs each, interleaved)")
for name, median in results.items():
    print(f"{name:<18}{median * 1000:>10.2f}{median / true:>9.2f}{median / rsvg:>9.2f}")
PY
# Peak RSS varies by a few hundred KiB from run to run: the median of 11.
peak() {
  for _ in $(seq 11); do
    /usr/bin/time -f %M "$1" render --family medium --scale 2 --snapshot "$sample" --out "$work/peak.png" 2>&1 >/dev/null | tail -1
  done | sort -n | sed -n 6p
}
report_peak() { awk -v label="$1" -v kib="$2" 'BEGIN { printf "%s: peak RSS %.2f MiB (%d KiB, median of 11; the larger of host and extension)\n", label, kib / 1024, kib }'; }
report_peak "render medium png" "$(peak "$binary")"
if [ -n "$earlier" ]; then
  report_peak "before: render medium png" "$(peak "$old")"
fi
