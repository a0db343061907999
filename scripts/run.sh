#!/usr/bin/env bash
# Runs Tarvo on the simulated PLC: installs what is missing, builds Tarvo (with CorvanServer,
# libpvicom, librac, plcsim and racsim), copies the shipped data folder data/ into the run folder
# build/run once, starts plcsim on free ports with the shipped machine's configuration (its demo
# lens laid into the chuck as the front door closes; the control port, which the run names,
# takes another) (and racsim on free ports when the run folder's machine.xml selects the
# automation cell's loader, /hardware/loaderType 2), writes the ports and the libraries'
# absolute paths into the run folder's Tarvo.ini (the cell controller's address and port into
# its machine.xml), and runs Tarvo there: on the desktop when DISPLAY is set, for the operator;
# else under Xvfb, where scripts/run_homed.py homes the machine ("Home Carriages" answered),
# cancels the offered warm-up, takes a screenshot of the homed main screen
# (build/run-screenshot.png) and asks Tarvo to shut down. When Tarvo ends (on the desktop: when
# the Tarvo a restore starts again ends), what this script started is stopped by its pid. A second run while one runs (or while a Tarvo runs in the run
# folder) says so, starts nothing and exits 1.
#
#   bash scripts/run.sh [Tarvo's switches...]
#
# TARVO_RUN_FOLDER and TARVO_SCREENSHOT move the run folder and the screenshot; TARVO_BIN names a
# folder of programs already built, which are run as they are (no set-up, no build).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
preset="${TARVO_PRESET:-dev}"
run="${TARVO_RUN_FOLDER:-$root/build/run}"
screenshot="$(realpath -m "${TARVO_SCREENSHOT:-$root/build/run-screenshot.png}")"

mkdir -p "$run"
# One run command per run folder: it holds this lock until it ends (its children do not inherit
# it); and a Tarvo started there by hand holds Tarvo.lock.
exec 8>>"$run/run.lock"
if ! flock -n 8; then
  echo "The run command is already running in $run; nothing started." >&2
  exit 1
fi
if ! flock -n "$run/Tarvo.lock" true; then
  echo "Tarvo is already running in $run; nothing started." >&2
  exit 1
fi

if [ -n "${TARVO_BIN:-}" ]; then
  bin="$(cd "$TARVO_BIN" && pwd)"
else
  bash "$root/scripts/setup.sh"
  if [ ! -f "$root/build/$preset/build.ninja" ]; then
    cmake --preset "$preset" -S "$root"
  fi
  cmake --build "$root/build/$preset" --target Tarvo -j "${TARVO_JOBS:-3}"
  bin="$root/build/$preset/bin"
fi

if [ ! -e "$run/.shipped" ]; then
  cp -r "$root/data/." "$run/"
  touch "$run/.shipped"
fi
mkdir -p "$run/mnt" "$run/logs"

started=()
sessions=()
# Ends every process of a session: a terminate signal, up to 5 s to go, then a kill.
end_session() {
  pkill -TERM -s "$1" 2>/dev/null || true
  for _ in $(seq 50); do pgrep -s "$1" >/dev/null || return 0; sleep 0.1; done
  pkill -KILL -s "$1" 2>/dev/null || true
}
stop_started() {
  for session in "${sessions[@]}"; do end_session "$session"; done
  for pid in "${started[@]}"; do
    if kill -0 "$pid" 2>/dev/null; then
      kill "$pid" 2>/dev/null || true
      for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -9 "$pid" 2>/dev/null || true
    fi
  done
}
trap stop_started EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

# Starts a simulator in the background (without this script's lock) and waits for its READY
# line, which names its ports: ready_line NAME READY_FILE COMMAND... sets $line.
ready_line() {
  local name="$1" ready="$2"
  shift 2
  : >"$ready"
  "$@" >"$ready" 2>&1 </dev/null 8>&- &
  local pid=$!
  started+=("$pid")
  for _ in $(seq 600); do
    grep -q " READY " "$ready" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  line="$(grep -m1 " READY " "$ready" || true)"
  if [ -z "$line" ]; then
    echo "$name did not start:" >&2
    cat "$ready" >&2
    exit 1
  fi
}

# plcsim on free loopback ports. Its configuration names the demo lens, which it lays into the
# empty chuck when the front door closes (a cycle's start closes it); its control port takes a
# different lens (<Workpiece .../>, scripts/plcsim_control.py).
ready_line plcsim "$run/logs/plcsim-ready.txt" \
  "$bin/plcsim" --foreground --ready-line --test-control -p0 --pvi-port 0 --nc-dir "$run/mnt" \
  --config "$run/setup/plcsim.conf" --log "$run/logs/plcsim.log"
pvi="$(sed -E 's/.*pvi=([0-9]+).*/\1/' <<<"$line")"
control="$(sed -E 's/.*control=([0-9]+).*/\1/' <<<"$line")"
echo "plcsim's control port is 127.0.0.1:$control; put a different lens into the chuck with:"
echo "  python3 $root/scripts/plcsim_control.py $control '<Workpiece kind=\"lens\" front-radius=\"88.33\" ct=\"5\"/>'"

# The automation cell's loader (loader type 2) is driven by the cell's controller through librac:
# racsim on free loopback ports, its address and port written into the machine's settings.
machine="$run/setup/machine.xml"
if [ "$(python3 "$root/scripts/setup_xml.py" get "$machine" hardware/loaderType)" = 2 ]; then
  ready_line racsim "$run/logs/racsim-ready.txt" \
    "$bin/racsim" --ready-line --port 0 --control-port 0
  cell="$(sed -E 's/.* port=([0-9]+).*/\1/' <<<"$line")"
  python3 "$root/scripts/setup_xml.py" set "$machine" \
    automation/controllerAddress 127.0.0.1 automation/controllerPort "$cell"
  echo "The automation cell's controller (racsim) runs on port $cell."
fi

python3 "$root/scripts/ini_set.py" "$run/Tarvo.ini" \
  BR ConnectType 2 BR RemoteIP 127.0.0.1 BR RemotePort "$pvi" BR ConnectTimeOut 60 \
  Runtime PviLibrary "$bin/libpvicom.so" Runtime NCFolder "$run/mnt/" \
  Runtime ControlPort "$control" Runtime EndArgs "--end -i127.0.0.1 -p$control" \
  Tarvo ServerLibrary "$bin/libCorvanServer.so" Tarvo RacLibrary "$bin/librac.so" \
  Tarvo ShippedSetup "$root/data/setup"

cd "$run"
# A sanitized build checks Tarvo for leaks when it ends; the system libraries' own leaks are
# suppressed. Mesa's software driver is unloaded when Tarvo's display closes, after which what it
# left on the heap belongs to no module and no suppression can name it: preloaded (after the
# sanitizer's runtime, which must come first), it stays mapped to the end.
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/tests/support/lsan-qt.supp}"
# The sanitizer runtime of GCC 12 takes a dynamic TLS block that happens to begin 16 bytes into a
# page for one with an old glibc's header and reads the words before it as its bounds, so the leak
# check at the end can crash in its tracer ("Tracer caught signal 11") and fail a clean exit. The
# blocks are heap blocks the threads' own TLS points to, so the check finds them without it.
case ":${ASAN_OPTIONS:-}:" in
  *:intercept_tls_get_addr=*) ;;
  *) export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}intercept_tls_get_addr=0" ;;
esac
preload=""
# awk reads ldd's whole list: leaving early would end ldd by a broken pipe, which fails the run.
asan="$(ldd "$bin/Tarvo" | awk '/libasan/ && !found { print $3; found = 1 }')"
driver="$(ls /usr/lib/*/dri/swrast_dri.so 2>/dev/null | head -n1 || true)"
if [ -n "$asan" ] && [ -n "$driver" ]; then
  preload="$asan:$driver"
fi
if [ -n "${DISPLAY:-}" ]; then
  # Tarvo runs in a session of its own. Restore System ends it, and the restore program it
  # started (in that session) puts the backup back and starts Tarvo again: the run lasts until
  # nothing of the session is left, and what this script started keeps running until then.
  LD_PRELOAD="$preload" setsid "$bin/Tarvo" "$@" 8>&- &
  session=$!
  sessions+=("$session")
  wait "$session" || status=$?
  while pgrep -s "$session" >/dev/null; do sleep 0.5; done
  exit "${status:-0}"
fi

# No desktop: Tarvo under Xvfb, homed, a screenshot of its main screen, then "Shut Down".
# xvfb-run signals its Xvfb to end but does not wait for it, so it runs in a session of its own
# and the run ends once nothing of that session is left. Xvfb's own messages (and xauth's) go to
# the run's logs.
mkdir -p "$(dirname "$screenshot")"
setsid --wait xvfb-run -a -e "$run/logs/xvfb.log" -s "-screen 0 1280x1024x24" \
  python3 "$root/scripts/run_homed.py" --folder "$run" --screenshot "$screenshot" \
  --preload "$preload" -- "$bin/Tarvo" "$@" 8>&- &
session=$!
sessions+=("$session")
wait "$session" || status=$?
end_session "$session"
exit "${status:-0}"
