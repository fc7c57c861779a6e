#!/usr/bin/env bash
# The benchmark command: builds the demo and its benchmarks in build-bench (Release), runs every
# benchmark under scripts/with-test-services.sh (an X display and a sound server), prints the
# table of figures with the machine they ran on, and writes it to bench/RESULTS.md with the
# command that made it. Every figure is set against a baseline measured in the same run.
#
#   scripts/run-bench.sh           the full run, some minutes long; writes bench/RESULTS.md
#   scripts/run-bench.sh --quick   each benchmark once and briefly, for CI, so that none of them
#                                  rots; its table goes to build-bench/bench-results-quick.md
#
# Exits 0 when every benchmark ran, whether or not its figure meets its target; 1 when one of
# them could not run. ONDREL_BENCH_BUILD names another build folder.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

mode=full
case "${1:-}" in
  "") ;;
  --quick) mode=quick ;;
  *) echo "usage: $0 [--quick]" >&2; exit 2 ;;
esac

build=${ONDREL_BENCH_BUILD:-$root/build-bench}

if [[ -z ${ONDREL_BENCH_INSIDE:-} ]]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DONDREL_TESTS=OFF -DONDREL_BENCH=ON \
    -DONDREL_WARNINGS_AS_ERRORS=ON >/dev/null
  cmake --build "$build" -j"$(nproc)" --target ondrel close_window ondrel_bench_frames \
    ondrel_bench_callgrind ondrel_bench_probe ondrel_bench_startup_baseline ondrel_bench_runs \
    ondrel_bench_sound >/dev/null
  ONDREL_BENCH_INSIDE=1 exec bash scripts/with-test-services.sh bash "$0" "$@"
fi

bench=$build/bench
work=$build/bench-work
data=$build/bench-data
rm -rf "$work"
mkdir -p "$work" "$data"
rows=$work/rows.md
notes=$work/notes.md
: >"$rows"
: >"$notes"
failed=()

if [[ $mode == full ]]; then
  long_seconds=600 soak_seconds=60 control_seconds=20
  off_pairs=100 off_frames=50 on_pairs=300 on_frames=1
  reload_on_pairs=20 reload_on_frames=3 reload_off_pairs=10 reload_off_frames=1
  callgrind_frames=100 callgrind_reload_frames=3
  startup_pairs=12 startup_seconds=1.5 sound_seconds=30
else
  long_seconds=20 soak_seconds=2 control_seconds=1
  off_pairs=3 off_frames=5 on_pairs=2 on_frames=1
  reload_on_pairs=2 reload_on_frames=1 reload_off_pairs=1 reload_off_frames=1
  callgrind_frames=3 callgrind_reload_frames=1
  startup_pairs=1 startup_seconds=0.3 sound_seconds=2
fi

# step NAME COMMAND...: runs one benchmark in a folder of its own and keeps its rows and notes;
# a benchmark that fails is reported with its standard error, and the run goes on.
step() {
  local name=$1
  shift
  local dir=$work/$name
  mkdir -p "$dir"
  echo "== $name" >&2
  if (cd "$dir" && "$@" >"$dir/stdout.txt" 2>"$dir/stderr.txt"); then
    grep '^| ' "$dir/stdout.txt" >>"$rows" || true
    # The renderer's note goes into the header, once.
    grep '^note: ' "$dir/stdout.txt" | grep -v '^note: OpenGL: ' | sed 's/^note: /- /' \
      >>"$notes" || true
  else
    failed+=("$name")
    echo "$name failed:" >&2
    cat "$dir/stderr.txt" >&2
  fi
}

# callgrind_step NAME SIDE FRAMES FUNCTION: the profile of FRAMES counted frames of one side,
# collected inside FUNCTION, its frame.
callgrind_step() {
  local name=$1 side=$2 frames=$3 function=$4
  step "$name" valgrind --tool=callgrind --instr-atstart=no --toggle-collect="$function*" \
    --compress-strings=no --compress-pos=no --callgrind-out-file="$work/$name.%p.out" \
    "$bench/ondrel_bench_frames" run --side "$side" --rast off --frames "$frames"
}

# The profile with the collected cost: the process's forked children write empty ones.
profile_of() {
  grep -lE '^(summary|totals): [1-9]' "$work/$1".*.out 2>/dev/null | head -n 1 || true
}

started=$(date -u '+%Y-%m-%d %H:%M UTC')
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
long_ogg=$data/long-${long_seconds}s.ogg
if [[ ! -s $long_ogg ]]; then
  echo "== making a ${long_seconds}-second Ogg Vorbis file" >&2
  "$bench/ondrel_bench_sound" make-ogg "$long_ogg.part" "$long_seconds" 48000 2
  mv "$long_ogg.part" "$long_ogg"
fi

step overhead-rast-off "$bench/ondrel_bench_frames" overhead --rast off --pairs "$off_pairs" \
  --frames "$off_frames"
step overhead-rast-off-no-threads env LP_NUM_THREADS=0 "$bench/ondrel_bench_frames" overhead \
  --rast off --pairs "$off_pairs" --frames "$off_frames"
step overhead-rast-on "$bench/ondrel_bench_frames" overhead --rast on --pairs "$on_pairs" \
  --frames "$on_frames"
if command -v valgrind >/dev/null; then
  callgrind_step callgrind-demo demo "$callgrind_frames" host::run_one_frame
  callgrind_step callgrind-baseline baseline "$callgrind_frames" bench::baseline_frame
  callgrind_step callgrind-reload reload "$callgrind_reload_frames" host::run_one_frame
  if [[ -n $(profile_of callgrind-demo) && -n $(profile_of callgrind-baseline) ]]; then
    step callgrind-frames "$bench/ondrel_bench_callgrind" frames "$(profile_of callgrind-demo)" \
      "$(profile_of callgrind-baseline)" "$callgrind_frames"
  else
    failed+=(callgrind-frames)
  fi
  if [[ -n $(profile_of callgrind-reload) ]]; then
    step callgrind-reload-share "$bench/ondrel_bench_callgrind" reload \
      "$(profile_of callgrind-reload)" "$callgrind_reload_frames"
  else
    failed+=(callgrind-reload-share)
  fi
else
  echo "- callgrind figures not measured: valgrind is not installed" >>"$notes"
fi
step reload-cache-on "$bench/ondrel_bench_frames" reload --rast off --shader-cache on \
  --pairs "$reload_on_pairs" --frames "$reload_on_frames"
step reload-cache-off "$bench/ondrel_bench_frames" reload --rast off --shader-cache off \
  --pairs "$reload_off_pairs" --frames "$reload_off_frames"
step startup "$bench/ondrel_bench_runs" startup "$bench/bench-tools.txt" "$root/assets/music.ogg" \
  "$work/startup-runs" "$startup_pairs" "$startup_seconds"
step sound "$bench/ondrel_bench_sound" measure "$work/sound-files" "$root/assets/music.ogg" \
  "$long_ogg" "$sound_seconds"
step soak "$bench/ondrel_bench_runs" soak "$bench/bench-tools.txt" "$long_ogg" "$work/soak-runs" \
  "$soak_seconds" "$control_seconds"

mesa=$(grep -h -m1 -o 'OpenGL: .*' "$work"/overhead-rast-on/stdout.txt 2>/dev/null || true)
commit=$(git describe --always --dirty 2>/dev/null || echo unknown)
command="scripts/run-bench.sh${1:+ $1}"
if [[ -n ${LP_NUM_THREADS:-} ]]; then
  threads="LP_NUM_THREADS=$LP_NUM_THREADS"
else
  threads="LP_NUM_THREADS unset, so llvmpipe's default, one a core: $(nproc)"
fi
report=$work/results.md
{
  echo "# Benchmark results"
  echo
  echo "Figures of the last $mode run of \`$command\` ($started, tree $commit). Each figure is"
  echo "measured against a baseline in the same run, interleaved with it; a ratio is the median"
  echo "of the pairs' ratios with its 95 % confidence interval, and a target counts as met or"
  echo "missed only where the whole interval is on one side of it."
  echo
  echo "- CPU: $(grep -m1 '^model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) cores"
  echo "- Mesa's threads: $threads"
  echo "- ${mesa:-OpenGL: not reported}"
  echo "- Load average (1, 5, 15 min) at the start: $load_before; at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
  echo
  echo "| Benchmark | Demo | Baseline | Ratio or figure | Target | Met |"
  echo "|---|---|---|---|---|---|"
  cat "$rows"
  if [[ -s $notes ]]; then
    echo
    echo "Notes:"
    echo
    cat "$notes"
  fi
  if ((${#failed[@]} > 0)); then
    echo
    echo "Could not run: ${failed[*]}"
  fi
} >"$report"

cat "$report"
if [[ $mode == full ]]; then
  cp "$report" "$root/bench/RESULTS.md"
  echo "written: bench/RESULTS.md" >&2
else
  cp "$report" "$build/bench-results-quick.md"
fi
((${#failed[@]} == 0))
