#!/usr/bin/env bash
# Builds the two libFuzzer targets with clang in build-fuzz and runs each for a bounded time on a
# working copy of its seed corpus (tests/fuzz/corpus/<target>, which stays as it is).
# Usage: scripts/run-fuzzers.sh [seconds per target, default 60]
# Exits non-zero when a fuzzer finds a crash, a sanitizer report, a leak or a timeout; the input
# that shows it is kept in build-fuzz/findings/<target>/.
set -euo pipefail

seconds=${1:-60}
if ! [[ $seconds =~ ^[0-9]+$ ]] || ((seconds == 0)); then
    echo "usage: $0 [seconds per target]" >&2
    exit 2
fi

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-fuzz
targets=(fuzz_music_decoder fuzz_utf8)

mkdir -p "$build"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DONDREL_FUZZ=ON -DONDREL_TESTS=ON -DONDREL_BENCH=OFF -DONDREL_WARNINGS_AS_ERRORS=ON \
    >"$build/configure.log" 2>&1 ||
    { cat "$build/configure.log" >&2; exit 1; }
cmake --build "$build" --target "${targets[@]}" -j"$(nproc)" >"$build/build.log" 2>&1 ||
    { cat "$build/build.log" >&2; exit 1; }

status=0
for target in "${targets[@]}"; do
    corpus=$build/corpus/$target
    findings=$build/findings/$target
    log=$build/$target.log
    mkdir -p "$corpus" "$findings"
    options=(-max_total_time="$seconds" -timeout=10 -print_final_stats=1
             -artifact_prefix="$findings/")
    if [[ $target == fuzz_music_decoder ]]; then
        options+=(-dict="$root/tests/fuzz/music.dict")
    fi
    # New inputs go to the first folder, the working copy; the seeds are only read.
    if "$build/tests/fuzz/$target" "${options[@]}" "$corpus" "$root/tests/fuzz/corpus/$target" \
        >"$log" 2>&1; then
        echo "$target: nothing found in ${seconds}s ($(grep -m1 -o 'stat::number_of_executed_units: [0-9]*' "$log" | grep -o '[0-9]*$') runs)"
    else
        echo "$target: FOUND A FAULT; the input is in $findings/, the log in $log" >&2
        tail -n 40 "$log" >&2
        status=1
    fi
done
exit "$status"
