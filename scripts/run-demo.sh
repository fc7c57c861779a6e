#!/usr/bin/env bash
# The run command: installs what is missing, builds, and runs the demo in build/run, a folder
# holding the repository's own music.ogg. With a display, the demo runs until its window is
# closed. Without one (no DISPLAY), it runs under Xvfb for a few seconds, a screenshot of its
# window is saved as build/screenshot.png, and the window is closed.
#
#   bash scripts/run-demo.sh
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$(nproc)" --target ondrel close_window

mkdir -p build/run
cp assets/music.ogg build/run/music.ogg

if [[ -n ${DISPLAY:-} ]] && timeout 10 xdpyinfo >/dev/null 2>&1 </dev/null; then
  # A sound server is started only if none answers; the display is the user's own.
  cd build/run
  exec bash "$root/scripts/with-test-services.sh" --found-sound-server "$root/build/src/ondrel"
fi

bash scripts/with-test-services.sh --found-sound-server bash scripts/headless-run.sh
