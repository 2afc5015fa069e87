#!/usr/bin/env bash
# The hardening runs: every test under AddressSanitizer and UndefinedBehaviorSanitizer, the
# concurrency tests under ThreadSanitizer, and a bounded smoke run of every libFuzzer target (clang).
# Usage: scripts/test-hardening.sh [asan] [tsan] [fuzz]   (default: all three)
# VEXLA_FUZZ_SECONDS sets each fuzz target's run (default 20); builds go to build-hardening/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"

jobs=$(nproc)
base="$root/build-hardening"
fuzz_seconds="${VEXLA_FUZZ_SECONDS:-20}"
steps=("$@")
[ ${#steps[@]} -eq 0 ] && steps=(asan tsan fuzz)
passed=0
failed=0

# Leaks inside fontconfig (its pattern caches, filled for Pango and Cairo and never freed) and glibc's
# locale loader (the search path it builds from LOCPATH for newlocale) are the libraries' own;
# everything else leaking fails the run.
# In a folder of its own that anyone may read: tests run instrumented programs as other users.
mkdir -p "$base"
suppressions_folder=$(mktemp -d /tmp/vexla-hardening-XXXXXX)
trap 'rm -rf "$suppressions_folder"' EXIT
chmod 755 "$suppressions_folder"
suppressions="$suppressions_folder/lsan-suppressions.txt"
# GDK keeps the program class it is given once; the accessibility bridge keeps its names.
printf '%s\n' 'leak:libfontconfig.so' 'leak:__argz_add_sep' 'leak:gdk_set_program_class' 'leak:atk_bridge_adaptor_init' >"$suppressions"
chmod 644 "$suppressions"
export LSAN_OPTIONS="suppressions=$suppressions:print_suppressions=0"

# Sanitizer builds keep warnings as warnings: the instrumented optimiser reports false positives, and
# the ordinary build already holds the code to -Werror.
configure() {
  local dir=$1
  shift
  cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVEXLA_BENCH=OFF "$@" >/dev/null
}

asan() {
  configure "$base/asan" -DVEXLA_SANITIZE=ON
  cmake --build "$base/asan" -j"$jobs"
  ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:check_initialization_order=1 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$base/asan" --output-on-failure -j"$jobs"
}

tsan() {
  configure "$base/tsan" -DVEXLA_TSAN=ON
  cmake --build "$base/tsan" -j"$jobs" --target VexlaWidgetTests WidgetKitTests
  # The concurrency tests of each layer: the provider's, and the host loop's pass thread.
  # GLib is not instrumented and locks with bare futexes the sanitizer cannot see, so what happens
  # inside it is taken as synchronised (its slices come from malloc, which the sanitizer follows).
  # The hung-show test forks a host from the test process, which already runs threads.
  local tsan_suppressions="$suppressions_folder/tsan-suppressions.txt"
  printf '%s\n' 'race:libglib-2.0.so' 'race:libgio-2.0.so' 'race:libgobject-2.0.so' >"$tsan_suppressions"
  # Each test in a process of its own, as ctest runs them: a host forked after another test's GLib
  # threads would inherit a bus connection whose worker is gone.
  for tests in VexlaWidgetTests WidgetKitTests; do
    local binary="$base/tsan/tests/$tests" suite="" name
    while IFS= read -r name; do
      if [[ $name != " "* ]]; then
        suite=$name
        continue
      fi
      name=${name#  }
      G_SLICE=always-malloc \
        TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:die_after_fork=0:suppressions=$tsan_suppressions" \
        "$binary" --gtest_filter="$suite${name%% *}"
    done < <("$binary" --gtest_filter='Concurrency*' --gtest_list_tests)
  done
}

fuzz() {
  local targets=()
  for source in "$root"/fuzz/fuzz_*.cpp; do
    targets+=("$(basename "$source" .cpp)")
  done
  CC=clang-14 CXX=clang++-14 configure "$base/fuzz" -DVEXLA_FUZZ=ON -DVEXLA_SANITIZE=ON -DVEXLA_TESTS=OFF
  local status=0
  for target in "${targets[@]}"; do
    local log="$base/fuzz/$target.log"
    if ! cmake --build "$base/fuzz" -j"$jobs" --target "$target" >"$log.build" 2>&1; then
      echo "fuzz $target: FAILED to build (log: $log.build)"
      grep -m5 -E "error" "$log.build" || true
      status=1
      continue
    fi
    # New inputs go to a scratch corpus; the seeds in the repository are only read.
    local work="$base/fuzz/work/$target"
    rm -rf "$work" && mkdir -p "$work" "$base/fuzz/artifacts"
    if "$base/fuzz/fuzz/$target" -max_total_time="$fuzz_seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$base/fuzz/artifacts/$target-" \
      "$work" "$root/fuzz/corpus/$target" >"$log" 2>&1; then
      local runs
      runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
      echo "fuzz $target: ${runs:-?} executions in ${fuzz_seconds} s, no failure"
    else
      echo "fuzz $target: FAILED (log: $log)"
      grep -E "ERROR|SUMMARY|Test unit written" "$log" | head -20 || true
      status=1
    fi
  done
  return $status
}

for step in "${steps[@]}"; do
  case "$step" in
    asan | tsan | fuzz) ;;
    *)
      echo "usage: $0 [asan] [tsan] [fuzz]" >&2
      exit 2
      ;;
  esac
  start=$(date +%s)
  echo "== hardening: $step"
  # A subshell outside any condition, so that errexit holds inside the step's function.
  set +e
  (
    set -e
    "$step"
  )
  status=$?
  set -e
  if [ "$status" -eq 0 ]; then
    passed=$((passed + 1))
    echo "== hardening: $step passed in $(($(date +%s) - start)) s"
  else
    failed=$((failed + 1))
    echo "== hardening: $step FAILED after $(($(date +%s) - start)) s"
  fi
done

echo "hardening: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
