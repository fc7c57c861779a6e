#!/usr/bin/env bash
# Runs every test of the build trees it is given, one tree after the other, as the test command
# does for its two test builds: the unit tests with leak checking, the GPU tests beside each
# other, then the tests that open windows or play sound one at a time. Expects an X display and a
# sound server, which scripts/with-test-services.sh provides, and the sanitizers' settings that
# scripts/test.sh exports. Stops at the first group of tests that fails.
#
#   bash scripts/with-test-services.sh bash scripts/run-tests.sh build build-sanitize
set -euo pipefail

if (($# == 0)); then
  echo "usage: $0 build-directory..." >&2
  exit 2
fi
jobs=${jobs:-$(nproc)}

for dir in "$@"; do
  echo "== tests ($dir)"
  export ASAN_OPTIONS="detect_leaks=1"
  ctest --test-dir "$dir" --output-on-failure -j"$jobs" -L unit
  # Mesa's JIT-compiled shader code allocates from anonymous memory, which LeakSanitizer cannot
  # tie to the driver's library, so no suppression could name only the driver: where the driver
  # runs, address and undefined-behaviour errors are checked and leaks are not.
  export ASAN_OPTIONS="detect_leaks=0"
  ctest --test-dir "$dir" --output-on-failure -j"$jobs" -LE 'unit|e2e|audio|reliability'
  # Tests that open windows or play sound share one display and one sink: one at a time.
  ctest --test-dir "$dir" --output-on-failure -L 'e2e|audio|reliability'
done
