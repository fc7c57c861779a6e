#!/usr/bin/env bash
# The run command's part for a machine without a display: runs the built demo in build/run for a
# few seconds (ONDREL_RUN_SECONDS, default 6), saves a screenshot of its window as
# build/screenshot.png, closes the window and exits with the demo's status. Expects an X display
# and a sound server, which scripts/with-test-services.sh provides.
#
#   bash scripts/with-test-services.sh bash scripts/headless-run.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${ONDREL_RUN_SECONDS:-6}

cd "$root/build/run"
"$root/build/src/ondrel" &
demo=$!
sleep "$seconds"
import -window "ondrel window" "$root/build/screenshot.png"
"$root/build/tools/close_window" "ondrel window"
status=0
wait "$demo" || status=$?
echo "the demo ended with status $status"
echo "screenshot of its window: $root/build/screenshot.png"
exit "$status"
