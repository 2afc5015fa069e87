#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need, only when missing.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  clang-14 libclang-rt-14-dev clang-format-14 clang-tidy-14
  libsimdjson-dev
  libcairo2-dev libpango1.0-dev libpng-dev libfontconfig-dev libharfbuzz-dev
  fonts-inter fonts-quicksand fonts-dejavu-core
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  gettext poppler-utils locales
  libseccomp-dev libgtk-3-dev libgtk-layer-shell-dev
  xvfb xauth xdotool imagemagick x11-utils dbus dbus-x11 desktop-file-utils weston openbox xfwm4 xcompmgr wmctrl python3-dbus python3-gi
  dpkg-dev lintian man-db
  hyperfine librsvg2-bin time
  chromium nodejs
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# The gallery's browser test drives chromium with puppeteer-core from npm. A nodejs from elsewhere
# (NodeSource) brings npm itself and conflicts with Debian's package of it.
if ! command -v npm >/dev/null 2>&1; then
  missing+=(npm)
fi

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
echo "Installing: ${missing[*]}" >&2
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
