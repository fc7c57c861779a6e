#!/usr/bin/env bash
# The test command: installs what is missing; checks the C++ files' formatting
# (scripts/format.sh --check); builds the demo and its tests in build (plain) and build-sanitize
# (AddressSanitizer and UndefinedBehaviorSanitizer); builds the fuzz targets with clang in
# build-fuzz and runs each briefly; builds the benchmarks in build-bench (Release) and runs each
# once; then runs every test of build and build-sanitize under Xvfb with a PulseAudio null sink
# (scripts/run-tests.sh), starting those only where none is usable.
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

# Each fuzz target briefly, and each benchmark once, so that none of them rots; the benchmarks'
# figures are not judged here. They run first so that the tests' own summary closes the output.
if [[ -x scripts/run-fuzzers.sh ]]; then
  echo "== fuzzers (${fuzz_seconds}s each)"
  bash scripts/run-fuzzers.sh "$fuzz_seconds" || status=$?
fi
echo "== benchmarks (quick)"
bash scripts/run-bench.sh --quick || status=$?

bash scripts/with-test-services.sh bash scripts/run-tests.sh build build-sanitize || status=$?

exit "$status"
