#!/usr/bin/env bash
# The test command: installs what is missing, builds the demo and its tests twice (plainly, and
# with AddressSanitizer and UndefinedBehaviorSanitizer), runs every test of both builds under Xvfb
# with a PulseAudio null sink, runs each fuzz target briefly and each benchmark once.
#
#   bash scripts/test.sh
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)
export jobs
fuzz_seconds=${ONDREL_FUZZ_SECONDS:-30}

echo "== build (plain)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"

echo "== build (sanitizers)"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DONDREL_SANITIZE=ON \
  -DONDREL_BENCH=OFF >/dev/null
cmake --build build-sanitize -j"$jobs"

# Allocations that the platform's libraries keep for the process's lifetime are theirs, not
# ours; each suppression in the file says which.
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

run_tests() {
  local dir=$1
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
}

status=0

# Each fuzz target briefly, and each benchmark once, so that none of them rots; the benchmarks'
# figures are not judged here. They run first so that the tests' own summary closes the output.
if [[ -x scripts/run-fuzzers.sh ]]; then
  echo "== fuzzers (${fuzz_seconds}s each)"
  bash scripts/run-fuzzers.sh "$fuzz_seconds" || status=$?
fi
echo "== benchmarks (quick)"
bash scripts/run-bench.sh --quick || status=$?

bash scripts/with-test-services.sh bash -c "set -euo pipefail; $(declare -f run_tests); run_tests build; run_tests build-sanitize" || status=$?

exit "$status"
