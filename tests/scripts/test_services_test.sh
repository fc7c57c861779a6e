#!/usr/bin/env bash
# The test services' sound is their own. On a machine where a PulseAudio server already runs,
# found through HOME alone (as root in a CI container, without XDG_RUNTIME_DIR) and played on by
# another program, the command run under the services given as the argument reaches a server of
# their own through PULSE_SERVER, also with HOME and XDG_RUNTIME_DIR changed, and the sink they
# name is that server's default one and quiet; the server is gone once a failing command ends.
#
#   bash tests/scripts/test_services_test.sh scripts/with-test-services.sh
set -euo pipefail
services=$(realpath "${1:?usage: $0 path/to/with-test-services.sh}")

scratch=$(mktemp -d "${TMPDIR:-/tmp}/ondrel-services-test.XXXXXX")
found_pid=""
stop() {
  if [[ -n $found_pid ]]; then
    kill "$found_pid" 2>/dev/null || true
    wait "$found_pid" 2>/dev/null || true
  fi
  # Without XDG_RUNTIME_DIR, the server and its clients keep their runtime directory in the
  # temporary directory, linked from the home's configuration.
  local runtime
  for runtime in "$scratch"/home/.config/pulse/*-runtime; do
    if [[ -L $runtime && $(readlink "$runtime") == */pulse-* ]]; then
      rm -rf "$(readlink "$runtime")"
    fi
  done
  rm -rf "$scratch"
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The machine's own server lives where HOME alone leads libpulse.
export HOME=$scratch/home
unset XDG_RUNTIME_DIR XDG_CONFIG_HOME PULSE_SERVER PULSE_COOKIE PULSE_RUNTIME_PATH \
  PULSE_STATE_PATH PULSE_CLIENTCONFIG
mkdir -p "$HOME/.config/pulse"
# Where it does not answer, no client may start one of its own.
echo "autospawn = no" >"$HOME/.config/pulse/client.conf"
# Its sine source stands for the other program that plays on its default sink.
env -u DISPLAY pulseaudio --daemonize=no --exit-idle-time=-1 --disallow-exit --system=no -n \
  --log-target="file:$scratch/found.log" \
  --load="module-null-sink sink_name=found_sink rate=48000 channels=2" \
  --load="module-native-protocol-unix" \
  --load="module-sine sink=found_sink frequency=440" </dev/null >/dev/null 2>&1 &
found_pid=$!

# The address of the server that a client reaches, as it names it; empty where none answers.
server_string() {
  timeout 10 pactl info </dev/null 2>/dev/null | sed -n 's/^Server String: //p' || true
}

# The highest absolute sample of a second of a sink's monitor, from 0 to 1; empty where less
# than a second came. The monitor of a null sink gives its samples in bursts, so the recording
# is measured in samples, not in time.
peak_of() {
  local bytes=$((48000 * 2))
  timeout 10 parec --device="$1.monitor" --rate=48000 --channels=1 --format=s16le --raw \
    --latency-msec=20 </dev/null 2>/dev/null | head -c "$bytes" >"$2" || true
  if (($(stat -c %s "$2") == bytes)); then
    sox -t raw -r 48000 -e signed -b 16 -c 1 "$2" -n stat 2>&1 |
      sed -n 's/^Maximum amplitude: *//p' || true
  fi
}

found=""
for _ in $(seq 100); do
  found=$(server_string)
  [[ -n $found ]] && break
  sleep 0.1
done
if [[ -z $found ]]; then
  echo "the machine's own server does not answer:" >&2
  cat "$scratch/found.log" >&2 || true
  exit 1
fi
# The control: the found server's sink does sound, so a quiet sink below is no accident.
found_peak=$(peak_of found_sink "$scratch/found.raw")
if ! awk -v peak="$found_peak" 'BEGIN { exit !(peak > 0.1) }'; then
  echo "the found server's sink is quiet (peak '$found_peak'): the case shows nothing" >&2
  exit 1
fi

export found scratch
export -f server_string peak_of
set +e
bash "$services" bash -c '
  fail() { echo "$1" >>"$scratch/failures"; }
  [[ -n ${PULSE_SERVER:-} ]] || fail "PULSE_SERVER is unset"
  socket=${PULSE_SERVER#unix:}
  cat "$(dirname "$socket")/runtime/pulse/pid" >"$scratch/server.pid" 2>/dev/null
  own=$(server_string)
  [[ -n $own && $own != "$found" ]] || fail "the server reached is \"$own\", the found one $found"
  moved=$(HOME= XDG_RUNTIME_DIR=$scratch/elsewhere server_string)
  [[ $moved == "$own" ]] || fail "with HOME and XDG_RUNTIME_DIR changed, \"$moved\" is reached"
  default=$(timeout 10 pactl get-default-sink </dev/null)
  [[ ${ONDREL_TEST_SINK:-} == "$default" ]] ||
    fail "ONDREL_TEST_SINK is \"${ONDREL_TEST_SINK:-}\", the default sink \"$default\""
  peak=$(peak_of "${ONDREL_TEST_SINK:-}" "$scratch/own.raw")
  awk -v peak="$peak" "BEGIN { exit !(peak != \"\" && peak < 0.001) }" ||
    fail "the sink \"${ONDREL_TEST_SINK:-}\" is not quiet (peak \"$peak\")"
  exit 3
'
status=$?
set -e

failed=0
if [[ -s $scratch/failures ]]; then
  sed 's/^/under the services: /' "$scratch/failures" >&2
  failed=1
fi
if ((status != 3)); then
  echo "the services ended with status $status, the command with 3" >&2
  failed=1
fi
if [[ -s $scratch/server.pid ]] && kill -0 "$(<"$scratch/server.pid")" 2>/dev/null; then
  echo "the services' server (pid $(<"$scratch/server.pid")) still runs after they ended" >&2
  failed=1
fi
exit "$failed"
