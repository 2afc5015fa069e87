#!/usr/bin/env bash
# Builds the Debian packages from the build folder, as `cpack -G DEB` there does, and checks them as
# a packager would: two packages, each holding its own part; lintian --pedantic reports nothing;
# hardening-check finds the distribution's hardening in every binary; and every command works from
# the unpacked packages. Prints both installed sizes.
# Usage: debian-packages-test.sh BUILD_DIR SOURCE_DIR CPACK LINTIAN HARDENING_CHECK
set -euo pipefail
build=$1
source=$2
cpack=$3
lintian=$4
hardening_check=$5

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "debian-packages-test: $*" >&2
  exit 1
}

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 ||
  fail "cpack failed: $(cat "$work/cpack.log")"
! grep -qi 'warning' "$work/cpack.log" || fail "cpack warned: $(cat "$work/cpack.log")"
runtime=$(find "$work" -maxdepth 1 -name 'vexla-widget_*.deb' -print -quit)
dev=$(find "$work" -maxdepth 1 -name 'libvexla-snapshot-dev_*.deb' -print -quit)
[ -n "$runtime" ] && [ -n "$dev" ] || fail "cpack made: $(ls "$work")"
[ "$(find "$work" -maxdepth 1 -name '*.deb' | wc -l)" -eq 2 ] || fail "more than two packages: $(ls "$work")"

# 1. Each package holds its own part.
dpkg-deb -c "$runtime" | awk '{print $6}' >"$work/runtime.files"
dpkg-deb -c "$dev" | awk '{print $6}' >"$work/dev.files"
for file in ./usr/bin/vexla-widget ./usr/lib/vexla-widget/libui-drawing.so ./usr/share/man/man1/vexla-widget.1.gz \
  ./usr/share/icons/hicolor/256x256/apps/vexla-widget.png ./usr/share/vexla-widget/VexlaWidget.gallery.json \
  ./usr/share/locale/fr/LC_MESSAGES/vexla-widget.mo; do
  grep -qxF "$file" "$work/runtime.files" || fail "the runtime package lacks $file"
done
! grep -E '\.(a|h|pc|cmake)$|\.entitlements$' "$work/runtime.files" || fail "the runtime package holds the above"
grep -q '/libvexla-snapshot\.a$' "$work/dev.files" || fail "the development package has no library"
grep -q '/include/vexla-snapshot/VexlaShared/WidgetSnapshot\.h$' "$work/dev.files" || fail "no headers"
grep -q '/pkgconfig/vexla-snapshot\.pc$' "$work/dev.files" || fail "no pkg-config file"
grep -q '/cmake/VexlaShared/VexlaSharedConfig\.cmake$' "$work/dev.files" || fail "no CMake package"
! grep -E '^\./usr/(bin|share/man|share/applications)/' "$work/dev.files" || fail "the development package holds the above"
depends=$(dpkg-deb -f "$runtime" Depends)
for package in fonts-inter fonts-quicksand fonts-dejavu-core libcairo2 libgtk-3-0; do
  grep -qE "(^|, )$package( |,|$)" <<<"$depends" || fail "the runtime package does not depend on $package: $depends"
done
# The system-call filter is compiled at build time: libseccomp is for building only.
! grep -qE "(^|, )libseccomp2( |,|$)" <<<"$depends" || fail "the runtime package depends on libseccomp2: $depends"
dpkg-deb -I "$runtime" | grep -qE ' (postinst|postrm|preinst|prerm)' && fail "the runtime package has maintainer scripts"
echo "installed sizes: vexla-widget $(dpkg-deb -f "$runtime" Installed-Size) KiB," \
  "libvexla-snapshot-dev $(dpkg-deb -f "$dev" Installed-Size) KiB"

# 2. lintian, pedantic and with every tag shown, has nothing to say.
status=0
"$lintian" --pedantic --display-info --display-experimental --tag-display-limit 0 --fail-on error,warning,info,pedantic \
  "$runtime" "$dev" >"$work/lintian.log" 2>&1 || status=$?
grep -v 'running with root privileges' "$work/lintian.log" >"$work/lintian.tags" || true
[ "$status" -eq 0 ] && [ ! -s "$work/lintian.tags" ] || fail "lintian ($status): $(cat "$work/lintian.tags")"

# 3. The distribution's hardening in every binary. Control-flow protection is not among Debian 12's
#    flags. Fortify finds nothing to protect in a binary whose only calls of the kind are the
#    memcpy, memmove and memset the compiler emits for the standard library's own copies (their
#    sizes are checked where they are known): that alone is no missing hardening.
dpkg-deb -x "$runtime" "$work/root"
dpkg-deb -x "$dev" "$work/root"
for binary in "$work/root/usr/bin/vexla-widget" "$work/root/usr/lib/vexla-widget/"*.so; do
  report=$("$hardening_check" --nocfprotection --verbose "$binary" 2>&1) && continue
  failing=$(grep -E ': no|unprotected:' <<<"$report" | grep -vF '(ignored)' || true)
  unexpected=$(grep -vE 'Fortify Source functions: no, only unprotected functions found!|unprotected: (memcpy|memmove|memset)$' \
    <<<"$failing" || true)
  [ -z "$unexpected" ] || fail "hardening-check: $report"
done

# 4. The manual page formats without a warning at 80 columns.
if command -v man >/dev/null; then
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z \
    "$work/root/usr/share/man/man1/vexla-widget.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "the manual page has warnings: $warnings"
fi

# 5. Every command from the unpacked packages.
bash "$source/tests/Packaging/every-command.sh" "$work/root/usr/bin/vexla-widget" "$work/commands" \
  "$source/docs/sample-widget.json" >/dev/null || fail "a command failed from the package"
echo "debian-packages-test: passed"
