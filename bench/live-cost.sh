#!/usr/bin/env bash
# What the live widget costs all day, beside Conky drawing the same card (bench/conky/), on one
# private Xvfb with a private session bus: resident and private memory of every process of each
# once they have settled, wakeups and CPU over a stretch of idle, and the CPU of a reload (host and
# extensions). The widget runs twice, as it is and with GTK's GL probe off (GDK_GL=disable).
# Usage: bench/live-cost.sh [BUILD_DIR]   (default: build)
#   IDLE_SECONDS    the idle stretch (default 60)
#   RELOADS         reloads sent, RELOAD_GAP seconds apart (defaults 10, 2)
#   SETTLE_SECONDS  the wait after the windows show, before measuring (default 5)
#   SHOW_ARGS       the widget's options (default "--family medium", Conky's one card; "" for both)
#   LIVE_COST_JSON  also write the figures there
#   DETAIL=1        also print each process's largest mappings (MAPPINGS of them, default 12) and
#                   the widget's wakeups by thread
# Needs root: the widget reads its data under the user database's home, not $HOME, so both programs
# run as a throwaway user whose home holds the sample snapshot.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
binary="$build/VexlaWidget/vexla-widget"
idle=${IDLE_SECONDS:-60}
reloads=${RELOADS:-10}
gap=${RELOAD_GAP:-2}
settle=${SETTLE_SECONDS:-5}
show_args=${SHOW_ARGS---family medium}
figures="$root/bench/process-figures.py"
for tool in Xvfb conky dbus-daemon xdotool setpriv useradd python3 timeout; do
  command -v "$tool" >/dev/null || { echo "live-cost.sh: $tool is missing (scripts/install-deps.sh)" >&2; exit 2; }
done
[ -x "$binary" ] || { echo "live-cost.sh: no host at $binary (build first)" >&2; exit 2; }
[ "$(id -u)" = 0 ] || { echo "live-cost.sh: needs root (it runs both programs as a throwaway user)" >&2; exit 2; }

work=$(mktemp -d /tmp/vexla-live-cost-XXXXXX)
chmod 755 "$work"
user="vxlc$$"
started=()
stop() {
  local pid
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${started[@]}"; do wait "$pid" 2>/dev/null || true; done
  started=()
}
cleanup() {
  stop
  local pid
  for pid in ${conky_pid:-} ${bus_pid:-} ${xvfb_pid:-}; do kill "$pid" 2>/dev/null || true; done
  for pid in ${conky_pid:-} ${xvfb_pid:-}; do wait "$pid" 2>/dev/null || true; done
  # The bus forked away from this shell: it is not waited for, so the user goes once it has ended.
  for _ in $(seq 50); do
    userdel "$user" 2>/dev/null && break
    id "$user" >/dev/null 2>&1 || break
    sleep 0.1
  done
  rm -rf "$work"
}
trap cleanup EXIT

useradd --no-create-home --home-dir "$work/home" --shell /usr/sbin/nologin --user-group "$user"
uid=$(id -u "$user")
gid=$(id -g "$user")
mkdir -p "$work/home/Library/Application Support/Vexla" "$work/run"
cp "$root/docs/sample-widget.json" "$work/home/Library/Application Support/Vexla/widget.json"
chown -R "$uid:$gid" "$work/home" "$work/run"
chmod 700 "$work/run"

# -displayfd: the server picks a free display and writes its number once it accepts clients.
Xvfb -displayfd 1 -screen 0 1280x800x24 -nolisten tcp >"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 200); do [ -s "$work/display" ] && break; sleep 0.05; done
[ -s "$work/display" ] || { echo "live-cost.sh: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
display=":$(head -1 "$work/display")"

as_user=(setpriv --reuid="$uid" --regid="$gid" --clear-groups
  env -i PATH=/usr/bin:/bin HOME="$work/home" DISPLAY="$display" XDG_RUNTIME_DIR="$work/run" LANG=C.UTF-8)
bus=$("${as_user[@]}" dbus-daemon --session --fork --nosyslog --print-address=1 --print-pid=1)
bus_address=$(sed -n 1p <<<"$bus")
bus_pid=$(sed -n 2p <<<"$bus")
as_user+=(DBUS_SESSION_BUS_ADDRESS="$bus_address")

samples="$work/samples.jsonl"
sample() { python3 "$figures" sample "$samples" "$@"; }
wait_window() {
  timeout 30 "${as_user[@]}" xdotool search --sync --onlyvisible "$@" >/dev/null ||
    { echo "live-cost.sh: no window ($*) within 30 s" >&2; exit 1; }
}
geometry() { "${as_user[@]}" xdotool search --onlyvisible "$@" getwindowgeometry %@ | sed -n 's/^ *Geometry: //p' | paste -sd ' '; }
mappings() {
  # A process's largest mappings by resident size, by file (anonymous memory as one line).
  python3 - "$1" "${MAPPINGS:-12}" <<'PY'
import sys, collections
rss, private = collections.Counter(), collections.Counter()
name = "[anonymous]"
for line in open(f"/proc/{sys.argv[1]}/smaps"):
    parts = line.split()
    if parts and "-" in parts[0] and len(parts[0]) > 8 and ":" not in parts[0]:
        name = parts[5] if len(parts) > 5 else "[anonymous]"
    elif parts[0] == "Rss:":
        rss[name] += int(parts[1])
    elif parts[0] in ("Private_Clean:", "Private_Dirty:"):
        private[name] += int(parts[1])
for name, kib in rss.most_common(int(sys.argv[2])):
    print(f"    {kib / 1024:7.1f} MiB resident {private[name] / 1024:6.1f} private  {name}")
PY
}
members() { echo "$1"; ps -o pid= --ppid "$1"; }
detail() {
  [ "${DETAIL:-0}" = 1 ] || return 0
  local member
  for member in $(members "$1"); do
    echo "  $(tr '\0' ' ' </proc/"$member"/cmdline) ($member):"
    mappings "$member"
  done
}
# Each thread's context switches, to tell which one wakes at idle.
threads() {
  local member task
  for member in $(members "$1"); do
    for task in /proc/"$member"/task/*; do
      echo "$member/${task##*/} $(cat "$task/comm") $(awk '/ctxt_switches/ { n += $2 } END { print n }' "$task/status")"
    done
  done
}
thread_wakeups() {
  [ "${DETAIL:-0}" = 1 ] || return 0
  echo "  wakeups by thread over the idle stretch:"
  awk 'NR == FNR { before[$1] = $3; next } { printf "    %-14s %-16s %d\n", $1, $2, $3 - before[$1] }' "$1" "$2"
}

# Conky, on its own stretch of the screen, runs through both runs of the widget.
"${as_user[@]}" CONKY_GAP_X=20 CONKY_GAP_Y=400 CONKY_UPDATE_INTERVAL="${CONKY_UPDATE_INTERVAL:-1}" conky -q -c "$root/bench/conky/card.conf" >"$work/conky.log" 2>&1 &
conky_pid=$!
wait_window --class VexlaConkyCard

run_widget() {
  local label=$1
  shift
  # shellcheck disable=SC2086 # SHOW_ARGS is a list of options
  "${as_user[@]}" "$@" "$binary" show $show_args --position 20,20 >"$work/$label.log" 2>&1 &
  local host=$!
  started+=("$host")
  wait_window --name '^Mac Health$'
  sleep "$settle"
  echo "$label: window $(geometry --name '^Mac Health$')" >>"$work/windows"
  sample settled "$label=$host" conky="$conky_pid"
  detail "$host"
  sample idle-start "$label=$host" conky="$conky_pid"
  threads "$host" >"$work/threads-before"
  sleep "$idle"
  sample idle-end "$label=$host" conky="$conky_pid"
  threads "$host" >"$work/threads-after"
  thread_wakeups "$work/threads-before" "$work/threads-after"
  sample reloads-start "$label=$host"
  for _ in $(seq "$reloads"); do
    if ! "${as_user[@]}" "$binary" reload >/dev/null; then
      echo "live-cost.sh: reload failed; the host $(kill -0 "$host" 2>/dev/null && echo runs || echo has ended), its output:" >&2
      tail -20 "$work/$label.log" >&2
      exit 1
    fi
    sample reload "$label=$host"
    sleep "$gap"
  done
  sample reloads-end "$label=$host"
  sample after-reloads "$label=$host"
  stop
}

echo "conky: window $(geometry --class VexlaConkyCard)" >"$work/windows"
[ "${DETAIL:-0}" = 1 ] && { echo "conky ($conky_pid):"; mappings "$conky_pid"; }
[ "${DETAIL:-0}" = 1 ] && echo "widget:"
run_widget widget
[ "${DETAIL:-0}" = 1 ] && echo "widget with GDK_GL=disable:"
run_widget widget-gl-off GDK_GL=disable

python3 "$figures" report "$samples" "${LIVE_COST_JSON:-}"
sed 's/^/  /' "$work/windows"
echo "  Conky updates every ${CONKY_UPDATE_INTERVAL:-1} s (CONKY_UPDATE_INTERVAL); private memory counts library pages no"
echo "  other process maps at the time, dirty only the process's own"
