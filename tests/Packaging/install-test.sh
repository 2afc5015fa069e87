#!/usr/bin/env bash
# Installs the build into a fresh prefix and checks what a user and the main application find there:
# every command of the program working from there, confined as in the build tree; its manual page,
# completion, translated desktop entries and icon; and the snapshot library, linked by a small program once through pkg-config and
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

# 1. The layout. The sandbox policy is built into the program: no entitlements file is installed.
for file in bin/vexla-widget lib/vexla-widget/libui-drawing.so lib/vexla-widget/libwidgetkit-font-caches.so \
  share/vexla-widget/VexlaWidget.gallery.json share/vexla-widget/vexla-widget-autostart.desktop \
  share/applications/vexla-widget.desktop share/icons/hicolor/scalable/apps/vexla-widget.svg \
  share/man/man1/vexla-widget.1.gz share/bash-completion/completions/vexla-widget \
  share/locale/de/LC_MESSAGES/vexla-widget.mo share/doc/vexla-widget/copyright \
  share/doc/libvexla-snapshot-dev/copyright include/vexla-snapshot/VexlaShared/WidgetSnapshot.h \
  'lib*/libvexla-snapshot.a' 'lib*/pkgconfig/vexla-snapshot.pc' 'lib*/cmake/VexlaShared/VexlaSharedConfig.cmake'; do
  [ -n "$(installed "$file")" ] || fail "nothing installed at $file"
done
[ -z "$(find "$prefix" -name '*.entitlements')" ] || fail "an entitlements file was installed"
for size in 16 24 32 48 64 128 256; do
  icon=$prefix/share/icons/hicolor/${size}x${size}/apps/vexla-widget.png
  [ "$(python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print(*struct.unpack(">II", d[16:24]))' "$icon")" = "$size $size" ] ||
    fail "the ${size}x${size} icon is not $size pixels square"
done

# 2. The desktop entries: valid, with the icon, translated, and showing the widget confined.
for entry in "$prefix/share/applications/vexla-widget.desktop" "$prefix/share/vexla-widget/vexla-widget-autostart.desktop"; do
  if command -v desktop-file-validate >/dev/null; then
    messages=$(desktop-file-validate "$entry" 2>&1) || fail "$entry is not valid: $messages"
    [ -z "$messages" ] || fail "$entry: $messages"
  fi
  for line in 'Icon=vexla-widget' 'Exec=vexla-widget show --require-sandbox' 'Name[de]=Mac-Zustand' \
    'Name[fr]=Santé du Mac' 'GenericName[de]=' 'Comment[fr]=' 'Keywords[de]='; do
    grep -qF -- "$line" "$entry" || fail "$entry has no $line"
  done
done

# 3. Every command works from the prefix, confined as the build tree's copy is.
bash "$source/tests/Packaging/every-command.sh" "$prefix/bin/vexla-widget" "$work/commands" \
  "$source/docs/sample-widget.json" >/dev/null || fail "a command failed installed"
installed=$("$prefix/bin/vexla-widget" describe 2>"$work/describe.err") || fail "describe failed: $(cat "$work/describe.err")"
[ ! -s "$work/describe.err" ] || fail "describe said: $(cat "$work/describe.err")"
built=$("$build/VexlaWidget/vexla-widget" describe 2>/dev/null)
[ "$installed" = "$built" ] || fail "the installed program is confined otherwise: $installed against $built"

# 4. The manual page formats without a warning, and its FILES name the prefix's own files.
if command -v man >/dev/null; then
  # Wide enough for the temporary prefix's long paths; the package's page is checked at 80 columns.
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=120 man --warnings -E UTF-8 -l -Tutf8 -Z \
    "$prefix/share/man/man1/vexla-widget.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "the manual page has warnings: $warnings"
fi
page=$(zcat "$prefix/share/man/man1/vexla-widget.1.gz")
for part in 'SH "FILES"' 'SH "ENVIRONMENT"' 'SH "EXAMPLES"' 'SH "EXIT STATUS"' "${prefix//-/\\-}/share/vexla\\-widget/VexlaWidget.gallery.json" \
  'XDG_RUNTIME_DIR' 'WAYLAND_DISPLAY' 'windows.ini' 'built into the program'; do
  grep -qF -- "$part" <<<"$page" || fail "the manual page lacks $part"
done

# 5. The snapshot library through pkg-config.
pc_dir=$(dirname "$(installed 'lib*/pkgconfig/vexla-snapshot.pc')")
read -r -a pc_flags <<<"$(PKG_CONFIG_PATH=$pc_dir pkg-config --cflags --libs vexla-snapshot)"
"$cxx" -std=c++20 "$consumer/SnapshotConsumer.cpp" -o "$work/pkg-config-consumer" "${pc_flags[@]}"
"$work/pkg-config-consumer" "$work/home-a" >/dev/null || fail "the pkg-config build did not save and load"
[ -f "$work/home-a/Library/Application Support/Vexla/widget.json" ] || fail "no widget.json written"

# 6. The same through find_package.
"$cmake" -S "$consumer" -B "$work/cmake-consumer" -DCMAKE_PREFIX_PATH="$prefix" \
  -DCMAKE_CXX_COMPILER="$cxx" >"$work/configure.log" 2>&1 || fail "find_package failed: $(cat "$work/configure.log")"
"$cmake" --build "$work/cmake-consumer" >"$work/build.log" 2>&1 || fail "the CMake build failed: $(cat "$work/build.log")"
"$work/cmake-consumer/snapshot-consumer" "$work/home-b" >/dev/null || fail "the CMake build did not save and load"

# 7. No drawing library, neither needed by the programs nor asked for by the archive.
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
