#!/usr/bin/env bash
# Builds the Debian package from the build folder, as `cpack -G DEB` there does, and runs lintian on
# it: any error fails; warnings are shown.
# Usage: lintian-test.sh BUILD_DIR CPACK LINTIAN
set -euo pipefail
build=$1
cpack=$2
lintian=$3

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "lintian-test: $*" >&2
  exit 1
}

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
  fail "cpack failed: $(cat "$work/cpack.log")"
package=$(find "$work" -maxdepth 1 -name '*.deb' -print -quit)
[ -n "$package" ] || fail "cpack made no package"

# Errors fail the test (so does lintian failing to run); warnings are shown.
status=0
"$lintian" --fail-on error --no-tag-display-limit "$package" >"$work/lintian.log" 2>&1 || status=$?
cat "$work/lintian.log"
[ "$status" -eq 0 ] || fail "lintian exited with $status"
echo "lintian-test: no errors in $(basename "$package")"
