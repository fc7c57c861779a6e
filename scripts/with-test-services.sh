#!/usr/bin/env bash
# Runs the command given as its arguments with the services that the tests need: an X display
# (Xvfb on a free display number when none is usable) and a PulseAudio server of its own, a
# daemon on a socket of its own with a null sink as its default sink, whatever server already
# runs: the tests' sound must be theirs alone, never a found server's (which another program may
# be playing on, and which a test that changes HOME or XDG_RUNTIME_DIR would lose). Exports
# DISPLAY, PULSE_SERVER, PULSE_COOKIE and PULSE_CLIENTCONFIG (naming that server's own files, so
# that every client reaches it and nothing reads or writes the real home), and ONDREL_TEST_SINK,
# the name of the sink that the demo's sound reaches. With --found-sound-server first (the run
# command's choice, so that a user hears the demo), a server that answers is used instead, with
# its default sink.
# Stops whatever it started, also when the command fails, and exits with the command's status.
#
#   scripts/with-test-services.sh ctest --test-dir build -L e2e --output-on-failure
#   scripts/with-test-services.sh --found-sound-server build/src/ondrel
set -euo pipefail

found_sound_server=no
if [[ ${1:-} == --found-sound-server ]]; then
  found_sound_server=yes
  shift
fi
if (($# == 0)); then
  echo "usage: $0 [--found-sound-server] command [argument...]" >&2
  exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/ondrel-test-services.XXXXXX")
xvfb_pid=""
pulse_pid=""

stop_services() {
  if [[ -n $pulse_pid ]]; then
    kill "$pulse_pid" 2>/dev/null || true
    # The daemon is not our child, so it cannot be waited for; poll until it is gone.
    for _ in $(seq 50); do
      kill -0 "$pulse_pid" 2>/dev/null || break
      sleep 0.1
    done
    # One that is stuck (stopped, or wedged on a busy machine) is not left behind.
    if kill -0 "$pulse_pid" 2>/dev/null; then kill -KILL "$pulse_pid" 2>/dev/null || true; fi
  fi
  if [[ -n $xvfb_pid ]]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap stop_services EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

display_usable() {
  [[ -n ${DISPLAY:-} ]] && timeout 10 xdpyinfo >/dev/null 2>&1 </dev/null
}

start_xvfb() {
  local n=90
  while ((n < 200)); do
    if [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]]; then
      n=$((n + 1))
      continue
    fi
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp </dev/null >"$work/xvfb-$n.log" 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
      if ! kill -0 "$xvfb_pid" 2>/dev/null; then
        break  # Another server took this number first: try the next one.
      fi
      if DISPLAY=":$n" timeout 5 xdpyinfo >/dev/null 2>&1 </dev/null; then
        export DISPLAY=":$n"
        return 0
      fi
      sleep 0.1
    done
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
    n=$((n + 1))
  done
  echo "$0: could not start Xvfb on any display from :90 to :199" >&2
  for log in "$work"/xvfb-*.log; do [[ -e $log ]] && cat "$log" >&2; done
  return 1
}

pulse_answers() {
  timeout 10 pactl info >/dev/null 2>&1 </dev/null
}

# PulseAudio refuses to run as root in its per-user mode unless everything it keeps (runtime dir,
# state, cookie) has a home of its own, so the daemon gets a private set of directories. DISPLAY is
# taken away from it so that it cannot launch a D-Bus daemon through X11 that nobody would stop.
start_pulseaudio() {
  local dir="$work/pulse"
  local socket="$dir/native"
  mkdir -p "$dir/home" "$dir/runtime/pulse" "$dir/state"
  chmod 700 "$dir/runtime" "$dir/runtime/pulse"
  local started=yes
  env -u DISPLAY HOME="$dir/home" XDG_RUNTIME_DIR="$dir/runtime" \
    PULSE_RUNTIME_PATH="$dir/runtime/pulse" PULSE_STATE_PATH="$dir/state" \
    XDG_CONFIG_HOME="$dir/home/.config" \
    pulseaudio --daemonize=yes --use-pid-file=yes --exit-idle-time=-1 --disallow-exit \
    --system=no -n --log-target="file:$dir/daemon.log" \
    --load="module-null-sink sink_name=ondrel_test_sink rate=48000 channels=2" \
    --load="module-native-protocol-unix socket=$socket auth-anonymous=1" \
    </dev/null >/dev/null 2>&1 || started=no
  # Read also after a failure: a daemon that has forked is stopped on the way out all the same.
  if [[ -s $dir/runtime/pulse/pid ]]; then
    pulse_pid=$(<"$dir/runtime/pulse/pid")
  fi
  if [[ $started == no ]]; then
    echo "$0: pulseaudio did not start:" >&2
    cat "$dir/daemon.log" >&2 || true
    return 1
  fi
  export PULSE_SERVER="unix:$socket"
  # Clients would otherwise write a cookie into the real home directory, and take a default sink
  # or source from the user's client configuration or environment, which this server lacks.
  export PULSE_COOKIE="$dir/cookie"
  echo "autospawn = no" >"$dir/client.conf"
  export PULSE_CLIENTCONFIG="$dir/client.conf"
  unset PULSE_SINK PULSE_SOURCE
  for _ in $(seq 100); do
    pulse_answers && break
    sleep 0.1
  done
  if ! pulse_answers; then
    echo "$0: pulseaudio does not answer on $socket:" >&2
    cat "$dir/daemon.log" >&2 || true
    return 1
  fi
  pactl set-default-sink ondrel_test_sink </dev/null
  export ONDREL_TEST_SINK=ondrel_test_sink
}

if ! display_usable; then
  start_xvfb
fi

if [[ $found_sound_server == yes ]] && pulse_answers; then
  ONDREL_TEST_SINK=$(pactl get-default-sink </dev/null)
  export ONDREL_TEST_SINK
else
  start_pulseaudio
fi

status=0
"$@" || status=$?
exit "$status"
