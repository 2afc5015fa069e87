#!/bin/sh
# The gallery's browser test, as ctest runs it: puppeteer-core is installed from the lock file the
# first time, then the check runs. Exits 77 (skipped) without node or Chromium.
# Usage: tests/gallery/run.sh VEXLA_WIDGET [SCREENSHOT_FOLDER]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
chromium=${CHROMIUM:-/usr/bin/chromium}
if ! command -v node >/dev/null 2>&1; then
  echo "skipped: no node" >&2
  exit 77
fi
if [ ! -x "$chromium" ]; then
  echo "skipped: no Chromium at $chromium" >&2
  exit 77
fi
if [ ! -d "$here/node_modules/puppeteer-core" ]; then
  if ! command -v npm >/dev/null 2>&1; then
    echo "no npm to install puppeteer-core with" >&2
    exit 1
  fi
  # Two test runs at once (two build folders) must not install over each other.
  lock="${TMPDIR:-/tmp}/vexla-gallery-npm-ci.lock"
  flock "$lock" sh -c 'cd "$1" && [ -d node_modules/puppeteer-core ] || npm ci --no-audit --no-fund --loglevel=error' sh "$here"
fi
exec node "$here/check-gallery.mjs" "$@"
