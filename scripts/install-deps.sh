#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those missing.
#   scripts/install-deps.sh            build, run and test (scripts/test.sh): everything
#   scripts/install-deps.sh --run      build and run only (scripts/run.sh)
#   scripts/install-deps.sh --list     print the missing packages of the chosen groups, install nothing
# A package whose triggers are pending counts as installed. When another apt or dpkg holds the
# package system's lock, it waits for it (VEXLA_DPKG_LOCK_WAIT seconds, default 300), then says who
# holds it and stops.
set -euo pipefail

# Building the program and the snapshot library.
build_packages=(
  build-essential cmake pkg-config dpkg-dev gettext
  libsimdjson-dev libcairo2-dev libpango1.0-dev libpng-dev libfontconfig-dev libharfbuzz-dev
  libseccomp-dev libgtk-3-dev libgtk-layer-shell-dev libwayland-dev wayland-protocols libx11-dev
)
# Running it: the faces it draws in, and what show and reload talk to.
run_packages=(
  fonts-inter fonts-quicksand fonts-dejavu-core
  dbus
)
# The tests, the lint, the benchmarks and the checks of the packages. A helper that needs one more
# program adds it here.
test_packages=(
  git
  clang-14 libclang-rt-14-dev clang-format-14 clang-tidy-14
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  poppler-utils locales
  xvfb xauth xdotool imagemagick x11-utils dbus-x11 desktop-file-utils weston
  openbox xfwm4 xcompmgr wmctrl python3-dbus python3-gi
  sway grim xwayland at-spi2-core python3-pyatspi
  lintian devscripts man-db
  hyperfine librsvg2-bin time conky-all
  chromium nodejs
)

list_only=false
groups=(build run test)
for argument in "$@"; do
  case $argument in
    --run) groups=(build run) ;;
    --list) list_only=true ;;
    *)
      echo "usage: $0 [--run] [--list]" >&2
      exit 2
      ;;
  esac
done

wanted=()
for group in "${groups[@]}"; do
  declare -n list="${group}_packages"
  wanted+=("${list[@]}")
  unset -n list
done

# Installed, or unpacked and configured with its triggers still to run (dpkg runs them later).
installed() {
  local status
  status=$(dpkg-query -W -f='${Status}' "$1" 2>/dev/null) || return 1
  case $status in
    "install ok installed" | "install ok triggers-pending" | "install ok triggers-awaited" | \
      "hold ok installed" | "hold ok triggers-pending" | "hold ok triggers-awaited") return 0 ;;
    *) return 1 ;;
  esac
}

missing=()
for p in "${wanted[@]}"; do
  installed "$p" || missing+=("$p")
done
# The gallery's browser test drives chromium with puppeteer-core from npm. A nodejs from elsewhere
# (NodeSource) brings npm itself and conflicts with Debian's package of it.
if [[ " ${groups[*]} " == *" test "* ]] && ! command -v npm >/dev/null 2>&1; then
  missing+=(npm)
fi

if $list_only; then
  [ ${#missing[@]} -eq 0 ] || printf '%s\n' "${missing[@]}"
  exit 0
fi
[ ${#missing[@]} -eq 0 ] && exit 0

# The locks apt and dpkg take (fcntl locks, which /proc/locks lists by device and inode).
locks=(${VEXLA_DPKG_LOCKS:-/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock})
# The process holding one of the locks, as "PID (COMMAND)"; nothing when none is held.
lock_holder() {
  local lock id pid
  for lock in "${locks[@]}"; do
    [ -e "$lock" ] || continue
    # /proc/locks: "1: POSIX ADVISORY WRITE PID MAJOR:MINOR:INODE START END", the device in hex;
    # a process waiting for a lock has "->" before POSIX.
    id=$(stat -c '%Hd %Ld %i' "$lock" | awk '{ printf "%02x:%02x:%s", $1, $2, $3 }') || continue
    pid=$(awk -v id="$id" '$2 != "->" && $6 == id { print $5; exit }' /proc/locks)
    if [ -n "$pid" ]; then
      echo "$pid ($(cat "/proc/$pid/comm" 2>/dev/null || echo gone))"
      return
    fi
  done
}

wait_for_lock() {
  local limit=${VEXLA_DPKG_LOCK_WAIT:-300} waited=0 holder
  while holder=$(lock_holder) && [ -n "$holder" ]; do
    if [ "$waited" -ge "$limit" ]; then
      echo "install-deps: the package system is still locked after ${limit}s by process $holder;" \
        "let it finish (or end it) and run this again" >&2
      exit 1
    fi
    [ "$waited" -eq 0 ] && echo "install-deps: waiting for process $holder to release the package system's lock" >&2
    sleep 2
    waited=$((waited + 2))
  done
}

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
apt=("${VEXLA_APT_GET:-apt-get}" -o "DPkg::Lock::Timeout=${VEXLA_DPKG_LOCK_WAIT:-300}")
echo "Installing: ${missing[*]}" >&2
wait_for_lock
"${sudo_cmd[@]}" "${apt[@]}" update -qq
wait_for_lock
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" "${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
