#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks what a user and the main application find there:
# the program confined by the entitlements it finds under share/, its manual page, completion and
# desktop entries, and the snapshot library, linked by a small program once through pkg-config and
# once through find_package, that saves and loads a snapshot and needs no drawing library.
# Usage: install-test.sh BUILD_DIR SOURCE_DIR CMAKE CXX
set -euo pipefail
build=$1
source=$2
cmake=$3
cxx=$4
consumer=$source/tests/Packaging/SnapshotConsumer

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
fail() {
  echo "install-test: $*" >&2
  exit 1
}
# The first installed file whose path under the prefix matches the pattern ('*' spans folders, for
# lib/ with or without its multiarch folder).
installed() {
  find "$prefix" -path "$prefix/$1" -print -quit
}

"$cmake" --install "$build" --prefix "$prefix" >/dev/null

# 1. The layout.
for file in bin/vexla-widget lib/vexla-widget/libui-drawing.so share/vexla-widget/VexlaWidget.entitlements \
  share/vexla-widget/vexla-widget-autostart.desktop share/applications/vexla-widget.desktop \
  share/man/man1/vexla-widget.1.gz share/bash-completion/completions/vexla-widget \
  share/doc/vexla-widget/copyright include/vexla-snapshot/VexlaShared/WidgetSnapshot.h \
  'lib*/libvexla-snapshot.a' 'lib*/pkgconfig/vexla-snapshot.pc' 'lib*/cmake/VexlaShared/VexlaSharedConfig.cmake'; do
  [ -n "$(installed "$file")" ] || fail "nothing installed at $file"
done
[ ! -e "$prefix/bin/VexlaWidget.entitlements" ] || fail "the entitlements went beside the binary"

# 2. The installed program finds its entitlements under share/: confined as the build tree's copy
#    is, with nothing to say about it.
installed=$("$prefix/bin/vexla-widget" describe 2>"$work/describe.err") || fail "describe failed: $(cat "$work/describe.err")"
[ ! -s "$work/describe.err" ] || fail "describe said: $(cat "$work/describe.err")"
built=$("$build/VexlaWidget/vexla-widget" describe 2>/dev/null)
[ "$installed" = "$built" ] || fail "the installed program is confined otherwise: $installed against $built"

# The installed program draws with the module it finds beside its own folder.
"$prefix/bin/vexla-widget" render --family small --out "$work/installed.png" 2>"$work/render.err" ||
  fail "render failed: $(cat "$work/render.err")"

# 3. The manual page formats without a warning.
if command -v man >/dev/null; then
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
    "$prefix/share/man/man1/vexla-widget.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "the manual page has warnings: $warnings"
fi

# 4. The snapshot library through pkg-config.
pc_dir=$(dirname "$(installed 'lib*/pkgconfig/vexla-snapshot.pc')")
read -r -a pc_flags <<<"$(PKG_CONFIG_PATH=$pc_dir pkg-config --cflags --libs vexla-snapshot)"
"$cxx" -std=c++20 "$consumer/SnapshotConsumer.cpp" -o "$work/pkg-config-consumer" "${pc_flags[@]}"
"$work/pkg-config-consumer" "$work/home-a" >/dev/null || fail "the pkg-config build did not save and load"
[ -f "$work/home-a/Library/Application Support/Vexla/widget.json" ] || fail "no widget.json written"

# 5. The same through find_package.
"$cmake" -S "$consumer" -B "$work/cmake-consumer" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_COMPILER="$cxx" >"$work/configure.log" 2>&1 || fail "find_package failed: $(cat "$work/configure.log")"
"$cmake" --build "$work/cmake-consumer" >"$work/build.log" 2>&1 || fail "the CMake build failed: $(cat "$work/build.log")"
"$work/cmake-consumer/snapshot-consumer" "$work/home-b" >/dev/null || fail "the CMake build did not save and load"

# 6. No drawing library, neither needed by the programs nor asked for by the archive.
drawing='cairo|pango|harfbuzz|fontconfig|freetype|png|gtk|gdk|glib|gio'
for program in "$work/pkg-config-consumer" "$work/cmake-consumer/snapshot-consumer"; do
  if readelf -d "$program" | grep NEEDED | grep -Ei "$drawing"; then
    fail "$program needs a drawing library"
  fi
done
if nm -u "$(installed 'lib*/libvexla-snapshot.a')" | grep -Ei "^ +U ($drawing)_"; then
  fail "the archive asks for drawing symbols"
fi
echo "install-test: passed"
