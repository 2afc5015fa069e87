#!/usr/bin/env bash
# Whole-process costs of the built host, interleaved in one run so that the ratios compare like with
# like: render medium and small to PNG, SVG and PDF; timeline; describe; against /bin/true,
# rsvg-convert drawing the host's own SVG of the same entry at the same pixel size as the host's
# PNG, and the floor of the two-process design: two starts in a row of a trivial C++ program that
# links libstdc++, by a small C program (no shell). Peak memory of a render follows, then the live
# cost beside Conky (bench/live-cost.sh; LIVE_COST=0 leaves it out), then the ratios against targets.
# Usage: bench/whole-process.sh [BUILD_DIR] [RUNS] [EARLIER_BUILD_DIR]   (default: build, 60 runs each)
# With an earlier build, its medium PNG render, timeline and describe join the same run (before-…),
# for a before/after table whose figures share one machine state.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
runs=${2:-60}
earlier=${3:-}
binary="$build/VexlaWidget/vexla-widget"
for tool in hyperfine rsvg-convert /usr/bin/time cc c++; do
  command -v "$tool" >/dev/null || { echo "whole-process.sh: $tool is missing (scripts/install-deps.sh)" >&2; exit 2; }
done
[ -x "$binary" ] || { echo "whole-process.sh: no host at $binary (build first)" >&2; exit 2; }

work=$(mktemp -d /tmp/vexla-whole-process-XXXXXX)
trap 'rm -rf "$work"' EXIT
sample="$root/docs/sample-widget.json"
"$binary" render --family medium --scale 2 --snapshot "$sample" --out "$work/medium.svg"
# The SVG's size is in points (364 x 170 pt), which rsvg-convert draws at 96 dpi: its --zoom 2 would
# draw 1.78 times the host's pixels. It is told the host's PNG's pixel size instead.
"$binary" render --family medium --scale 2 --snapshot "$sample" --out "$work/medium.png"
read -r width height < <(python3 -c 'import struct, sys; print(*struct.unpack(">II", open(sys.argv[1], "rb").read()[16:24]))' "$work/medium.png")

# The floor: what any two-process design of a C++ program pays before doing anything.
cat >"$work/floor-child.cpp" <<'CPP'
#include <iostream>
#include <string>
int main(int argc, char** argv) {
    const std::string name(argc > 0 ? argv[0] : "");
    std::cout << name.size() << '\n';
}
CPP
cat >"$work/two-starts.c" <<'C'
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>
int main(int argc, char** argv) {
    if (argc < 2) return 2;
    for (int start = 0; start < 2; ++start) {
        const pid_t child = fork();
        if (child < 0) return 1;
        if (child == 0) {
            execv(argv[1], argv + 1);
            _exit(127);
        }
        int status = 0;
        if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
    }
    return 0;
}
C
c++ -O2 -o "$work/floor-child" "$work/floor-child.cpp"
cc -O2 -o "$work/two-starts" "$work/two-starts.c"
"$work/two-starts" "$work/floor-child" >/dev/null || { echo "whole-process.sh: the floor program fails" >&2; exit 1; }

render() { echo "${3:-$binary} render --family $1 --scale 2 --snapshot $sample --out $work/out.$2"; }
before=()
if [ -n "$earlier" ]; then
  old="$earlier/VexlaWidget/vexla-widget"
  [ -x "$old" ] || { echo "whole-process.sh: no host at $old" >&2; exit 2; }
  before=(-n before-medium-png "$(render medium png "$old")" -n before-small-png "$(render small png "$old")"
    -n before-timeline "$old timeline" -n before-describe "$old describe")
fi
commands=(-n true /bin/true
  -n floor "$work/two-starts $work/floor-child"
  -n rsvg-convert "rsvg-convert --width $width --height $height --format png --output $work/rsvg.png $work/medium.svg"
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

echo "rsvg-convert draws ${width} x ${height} px, as the host's medium PNG at scale 2"
python3 - "$work/medians.json" "$work"/run-*.json <<'PY'
import json, statistics, sys
times = {}
for path in sys.argv[2:]:
    for result in json.load(open(path))["results"]:
        times.setdefault(result["command"], []).extend(result["times"])
first = ["true", "floor", "rsvg-convert"]
order = first + sorted(set(times) - set(first), key=lambda n: (n.startswith("before-"), n))
results = {name: statistics.median(times[name]) for name in order}
true, floor, rsvg = results["true"], results["floor"], results["rsvg-convert"]
print(f"{'command':<18}{'median ms':>10}{'× true':>9}{'× floor':>9}{'× rsvg':>9}   ({len(times['true'])} runs each, interleaved)")
for name, median in results.items():
    print(f"{name:<18}{median * 1000:>10.2f}{median / true:>9.2f}{median / floor:>9.2f}{median / rsvg:>9.2f}")
json.dump({name: median * 1000 for name, median in results.items()}, open(sys.argv[1], "w"))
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

if [ "${LIVE_COST:-1}" != 0 ]; then
  echo
  LIVE_COST_JSON="$work/live.json" "$root/bench/live-cost.sh" "$build"
fi

# The ratios the widget is held to, from this run.
echo
python3 - "$work/medians.json" "$work/live.json" <<'PY'
import json, os, sys
medians = json.load(open(sys.argv[1]))
live = json.load(open(sys.argv[2])) if os.path.exists(sys.argv[2]) else {}
rows = []
def row(what, value, target, met):
    rows.append((what, value, target, "yes" if met else "no"))
ratio = medians["medium-png"] / medians["rsvg-convert"]
row("medium-png / rsvg-convert, same pixels", f"{ratio:.2f}", "<= 0.35", ratio <= 0.35)
for name in ("describe", "timeline"):
    ratio = medians[name] / medians["floor"]
    row(f"{name} / two-start floor", f"{ratio:.2f}", "<= 1.3", ratio <= 1.3)
conky = live.get("conky", {}).get("memory")
for name in (n for n in live if n != "conky"):
    entry = live[name]
    if conky and entry.get("memory"):
        resident = entry["memory"]["rss_kib"] / conky["rss_kib"]
        private = entry["memory"]["private_kib"] / conky["private_kib"]
        row(f"{name}: resident / Conky's", f"{resident:.2f}", "<= 1 (aim 0.75)", resident <= 1)
        row(f"{name}: private / Conky's", f"{private:.2f}", "<= 0.5", private <= 0.5)
        dirty = entry["memory"]["dirty_kib"] / conky["dirty_kib"]
        row(f"{name}: private dirty / Conky's", f"{dirty:.2f}", "(<= 0.5)", dirty <= 0.5)
    if "idle_wakeups" in entry:
        row(f"{name}: wakeups in {entry['idle_seconds']:.0f} s idle", str(entry["idle_wakeups"]), "0",
            entry["idle_wakeups"] == 0)
    if "reload_cpu_ms" in entry:
        row(f"{name}: CPU per reload, ms", f"{entry['reload_cpu_ms']:.1f}", "<= 25", entry["reload_cpu_ms"] <= 25)
width = max(len(r[0]) for r in rows)
print(f"{'ratio':<{width}}  {'now':>7}  {'target':<16}met")
for what, value, target, met in rows:
    print(f"{what:<{width}}  {value:>7}  {target:<16}{met}")
PY
