#!/usr/bin/env bash
# The long forms of the reliability suite, which CI runs briefly or not at all, one after the
# other, each under scripts/with-test-services.sh, with a table of what each showed at the end:
#   1. the reload soak: 10,000 frames with two alternating texts, and 10,000 with a text that
#      does not compile on every third frame (resident memory over the last 5,000 frames, live
#      programs and shaders, pending GL error);
#   2. a writer rewriting "effect1.frag" as fast as it can for 20 seconds while the demo runs;
#   3. 200 closes of the demo's window, each at a random moment from the window's showing to 4 s
#      after it, each run of the demo beside a build-like load (closes ignored, the seed);
#   4. the leak check of one whole run (start-up, 100 frames, close) under valgrind's memcheck,
#      with tests/sanitizer/valgrind.supp;
#   5. a steady tone on a 192 kHz sink beside a 48 kHz control for 20 seconds under load, each
#      on a sound server of its own: the moments at which each sink ran dry;
#   6. the fuzzers, 600 seconds per target, through scripts/run-fuzzers.sh (AddressSanitizer and
#      UndefinedBehaviorSanitizer, the formats' dictionary, a timeout so that hangs count, the
#      seed corpus in tests/fuzz/corpus/).
# A fuzzer's finding is kept in build-fuzz/findings/<target>/. One of fuzz_music_decoder joins
# the bad-files table of the CI suite once it is copied into tests/reliability/fixtures/music/
# under a name that says what it holds: every file there must be refused like the others.
#
#   scripts/reliability-long.sh [--fuzz-seconds N]    (N = 0 leaves the fuzzers out)
set -euo pipefail

fuzz_seconds=600
while (($# > 0)); do
  case $1 in
    --fuzz-seconds) fuzz_seconds=${2:?}; shift 2 ;;
    *) echo "usage: $0 [--fuzz-seconds N]" >&2; exit 2 ;;
  esac
done

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-reliability
logs=$build/long
mkdir -p "$logs"

if [[ ! -f $build/CMakeCache.txt ]]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DONDREL_BENCH=OFF \
    -DONDREL_WARNINGS_AS_ERRORS=ON \
    >"$logs/configure.log" 2>&1 || { cat "$logs/configure.log" >&2; exit 1; }
fi
cmake --build "$build" -j"$(nproc)" --target reliability_tests reliability_leak_check \
  reliability_high_rate_sink \
  >"$logs/build.log" 2>&1 || { tail -n 40 "$logs/build.log" >&2; exit 1; }

tests=$build/tests/reliability/reliability_tests
results=()
status=0

# Runs one step, keeps its whole output in a log, and notes its outcome and the lines that
# carry its figures.
step() {
  local name=$1 figures=$2
  shift 2
  local log=$logs/$name.log start=$SECONDS outcome=passed
  echo "== $name" >&2
  "$@" >"$log" 2>&1 || { outcome=FAILED; status=1; }
  results+=("$(printf '%-14s %-7s %4ds  %s' "$name" "$outcome" $((SECONDS - start)) "$log")")
  grep -E "$figures" "$log" | sed 's/^/    /' >&2 || true
  if [[ $outcome == FAILED ]]; then grep -E 'Failure|FAILED|Expected|Actual|Which is' "$log" |
    head -n 20 | sed 's/^/    /' >&2 || true; fi
}

services=("$root/scripts/with-test-services.sh")
[[ -n ${DISPLAY:-} ]] || services=(env -u DISPLAY "${services[@]}")

step reload-soak 'frames in|resident MiB' env ONDREL_RELIABILITY_SOAK_FRAMES=10000 \
  "${services[@]}" "$tests" --gtest_filter='*ReloadSoak*'
step effect-writer 'writes|last|frames while' env ONDREL_RELIABILITY_WRITER_SECONDS=20 \
  "${services[@]}" "$tests" --gtest_filter='EffectWriter.*'
step close-soak 'close moments from seed|closes ignored|was ignored' \
  env ONDREL_RELIABILITY_CLOSES=200 "${services[@]}" "$tests" --gtest_filter='CloseSoak.*'
step leak-check 'frames after|ended with|definitely lost|ERROR SUMMARY' \
  "${services[@]}" "$build/tests/reliability/reliability_leak_check"
step high-rate-sink 'under load|ran dry|inconclusive' \
  "${services[@]}" "$build/tests/reliability/reliability_high_rate_sink"
if ((fuzz_seconds > 0)); then
  step fuzzers 'nothing found|FOUND' "$root/scripts/run-fuzzers.sh" "$fuzz_seconds"
fi

echo
printf '%-14s %-7s %5s  %s\n' step outcome time log
printf '%s\n' "${results[@]}"
exit "$status"
