#!/usr/bin/env bash
# scripts/install-deps.sh against a package system of its own: a dpkg-query that answers from a list,
# an apt-get that records what it is asked, and lock files a test process holds as apt would.
# Usage: install-deps-test.sh SOURCE_DIR
set -euo pipefail
script=$1/scripts/install-deps.sh
work=$(mktemp -d)
holder=
trap '[ -z "$holder" ] || kill "$holder" 2>/dev/null; rm -rf "$work"' EXIT
fail() {
  echo "install-deps-test: $*" >&2
  exit 1
}

mkdir -p "$work/bin"
# Every package is unpacked with its triggers pending, but those in $FAKE_MISSING.
cat >"$work/bin/dpkg-query" <<'FAKE'
#!/bin/sh
for package; do :; done
case " $FAKE_MISSING " in *" $package "*) exit 1 ;; esac
printf 'install ok triggers-pending'
FAKE
cat >"$work/bin/apt-get" <<'FAKE'
#!/bin/sh
echo "$*" >>"$FAKE_APT_LOG"
FAKE
chmod +x "$work/bin/dpkg-query" "$work/bin/apt-get"
touch "$work/lock-frontend" "$work/lock"
export PATH="$work/bin:$PATH" FAKE_APT_LOG="$work/apt.log" VEXLA_APT_GET="$work/bin/apt-get"
export VEXLA_DPKG_LOCKS="$work/lock-frontend $work/lock"
run() {
  local status=0
  "$script" "$@" >"$work/out" 2>"$work/err" || status=$?
  echo "$status"
}

# 1. Packages with pending triggers are installed: nothing to list, apt never asked.
[ "$(FAKE_MISSING='' run --list)" = 0 ] || fail "--list failed: $(cat "$work/err")"
if command -v npm >/dev/null; then
  [ ! -s "$work/out" ] || fail "triggers-pending counted as missing: $(cat "$work/out")"
fi
[ "$(FAKE_MISSING='' run)" = 0 ] || fail "nothing to install failed: $(cat "$work/err")"
[ ! -e "$work/apt.log" ] || fail "apt-get was run with nothing missing"

# 2. Running installs what building and running need; the test toolchain only comes with the tests.
export FAKE_MISSING="cmake fonts-inter lintian chromium hyperfine"
[ "$(run --run --list)" = 0 ] || fail "--run --list failed"
[ "$(sort "$work/out" | tr '\n' ' ')" = "cmake fonts-inter " ] || fail "--run lists: $(tr '\n' ' ' <"$work/out")"
[ "$(run --list)" = 0 ] || fail "--list failed"
for package in cmake fonts-inter lintian chromium hyperfine; do
  grep -qx "$package" "$work/out" || fail "the whole list lacks $package"
done
[ "$(run --bogus)" = 2 ] || fail "a bad option was not a usage error"

# 3. A lock held longer than the wait: a clear message naming the holder, nothing installed.
python3 -c 'import fcntl, sys, time
f = open(sys.argv[1], "w"); fcntl.lockf(f, fcntl.LOCK_EX); open(sys.argv[2], "w").close(); time.sleep(60)' \
  "$work/lock" "$work/held" &
holder=$!
for _ in $(seq 100); do [ -e "$work/held" ] && break; sleep 0.1; done
[ "$(VEXLA_DPKG_LOCK_WAIT=2 run --run)" = 1 ] || fail "a held lock did not stop it"
grep -q "still locked after 2s by process $holder (python3);" "$work/err" || fail "the message was: $(cat "$work/err")"
[ ! -e "$work/apt.log" ] || fail "apt-get ran while the lock was held"

# 4. A lock released within the wait: it goes on and installs what is missing.
(sleep 2 && kill "$holder") &
[ "$(VEXLA_DPKG_LOCK_WAIT=30 run --run)" = 0 ] || fail "it did not go on once the lock was free: $(cat "$work/err")"
grep -q "waiting for process $holder" "$work/err" || fail "it did not say what it waited for: $(cat "$work/err")"
grep -q '^-o DPkg::Lock::Timeout=30 update' "$work/apt.log" || fail "apt-get update: $(cat "$work/apt.log")"
grep -q '^-o DPkg::Lock::Timeout=30 install .* cmake fonts-inter$' "$work/apt.log" ||
  fail "apt-get install: $(cat "$work/apt.log")"
holder=
echo "install-deps-test: passed"
