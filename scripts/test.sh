#!/usr/bin/env bash
# The test command: installs what is missing; checks the C++ files' formatting
# (scripts/format.sh --check); builds the demo and its tests in build (plain) and build-sanitize
# (AddressSanitizer and UndefinedBehaviorSanitizer), with warnings as errors, and the whole tree
# in build-release as a user builds it (Release, warnings as warnings); builds the fuzz targets
# and the demo with clang in build-fuzz and runs each fuzz target briefly; builds the benchmarks
# in build-bench (Release) and runs each once; then runs every test of build and build-sanitize
# under Xvfb (started only where no display is usable) with a PulseAudio server and null sink of
# their own, whatever server already runs (scripts/with-test-services.sh, scripts/run-tests.sh).
#
#   bash scripts/test.sh
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=$(nproc)
export jobs
fuzz_seconds=${ONDREL_FUZZ_SECONDS:-30}

status=0

# A formatting difference fails the run, but the tests still run, so that one report shows both.
echo "== formatting"
bash scripts/format.sh --check || status=1

echo "== build (plain)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DONDREL_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build -j"$jobs"

echo "== build (sanitizers)"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DONDREL_SANITIZE=ON \
  -DONDREL_BENCH=OFF -DONDREL_WARNINGS_AS_ERRORS=ON >/dev/null
cmake --build build-sanitize -j"$jobs"

# The whole tree as a user builds it: the type a user picks for a demo, warnings left as warnings.
echo "== build (Release, as a user builds it)"
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-release -j"$jobs"

# Allocations that the platform's libraries keep for the process's lifetime are theirs, not
# ours; each suppression in the file says which.
export LSAN_OPTIONS="suppressions=$PWD/tests/sanitizer/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# Each fuzz target briefly, and each benchmark once, so that none of them rots; the benchmarks'
# figures are not judged here. They run first so that the tests' own summary closes the output.
if [[ -x scripts/run-fuzzers.sh ]]; then
  echo "== fuzzers (${fuzz_seconds}s each)"
  bash scripts/run-fuzzers.sh "$fuzz_seconds" || status=$?
  # The fuzz tree is clang's: the demo must build with it too.
  echo "== build (clang: the demo)"
  cmake --build build-fuzz --target ondrel -j"$jobs" || status=1
fi
echo "== benchmarks (quick)"
bash scripts/run-bench.sh --quick || status=$?

bash scripts/with-test-services.sh bash scripts/run-tests.sh build build-sanitize || status=$?

exit "$status"
