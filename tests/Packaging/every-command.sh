#!/usr/bin/env bash
# Runs every command of an installed program, as a user of the installed package would, and fails on
# the first that does not do its job: it must find its modules, its gallery states and its message
# catalogues under its own prefix, and say nothing on standard error where it has nothing to say.
# Usage: every-command.sh PROGRAM WORK_DIR SAMPLE_SNAPSHOT
set -euo pipefail
program=$1
work=$2
sample=$3
mkdir -p "$work"
fail() {
  echo "every-command ($program): $*" >&2
  exit 1
}
# Runs the program with the arguments after the expected status; its output in $work/out, $work/err.
expect() {
  local want=$1 status=0
  shift
  "$program" "$@" >"$work/out" 2>"$work/err" </dev/null || status=$?
  [ "$status" -eq "$want" ] || fail "'$*' exited with $status, not $want: $(head -c 2000 "$work/err")"
}
quiet() {
  [ ! -s "$work/err" ] || fail "'$*' said on standard error: $(head -c 2000 "$work/err")"
}

expect 0 --version
grep -q '^vexla-widget [0-9]' "$work/out" || fail "--version printed: $(cat "$work/out")"
expect 0 --help
expect 0 help render
grep -q -- '--out FILE' "$work/out" || fail "'help render' printed no usage"

for command in describe placeholder snapshot timeline; do
  expect 0 "$command"
  quiet "$command"
  python3 -c 'import json,sys; json.load(open(sys.argv[1]))' "$work/out" || fail "$command printed no JSON"
done
grep -q '"sandbox"' <("$program" describe) || fail "describe reports no sandbox"

for format in png svg pdf; do
  expect 0 render --family medium --snapshot "$sample" --out "$work/medium.$format"
  quiet render "$format"
  [ -s "$work/medium.$format" ] || fail "render wrote no $format"
done
expect 0 render --family small --out "$work/small.png"
quiet render from the provider

expect 0 click --family medium --snapshot "$sample" --at 320,115
grep -q '^vexlamac://' "$work/out" || fail "click printed: $(cat "$work/out")"

expect 0 check "$sample"

expect 0 run --once --out-dir "$work/run"
[ -s "$work/run/small.png" ] && [ -s "$work/run/medium.png" ] || fail "run --once drew nothing"

expect 0 gallery --out-dir "$work/gallery"
quiet gallery
for page in index.html index.de.html index.fr.html; do
  [ -s "$work/gallery/$page" ] || fail "gallery wrote no $page"
done
# The widget speaks German in German: the catalogues were found under the prefix.
for language in en de; do
  LANGUAGE=$language LANG=C.UTF-8 "$program" render --family medium --snapshot "$sample" --out "$work/$language.png" \
    --layout "$work/$language.json" 2>"$work/err" || fail "render in $language failed: $(cat "$work/err")"
done
! cmp -s "$work/en.json" "$work/de.json" || fail "the widget's text is the same in German"

# The two commands that need a desktop load their modules and say what is missing.
env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS "$program" show >"$work/out" 2>"$work/err" &&
  fail "show ran without a display"
grep -q 'cannot open a display' "$work/err" || fail "show without a display said: $(cat "$work/err")"
env -u DISPLAY -u WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus "$program" reload \
  >"$work/out" 2>"$work/err" && fail "reload found a host on a bus that is not there"
! grep -qi 'module' "$work/err" || fail "reload did not load its module: $(cat "$work/err")"
echo "every-command ($program): passed"
