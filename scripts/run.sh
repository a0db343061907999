#!/usr/bin/env bash
# Runs Tarvo on the simulated PLC: installs what is missing, builds Tarvo (with CorvanServer,
# libpvicom and plcsim), copies the shipped data folder data/ into the run folder build/run once,
# starts plcsim on free ports with the shipped machine's configuration, writes the ports and the
# libraries' absolute paths into the run folder's Tarvo.ini, and runs Tarvo there: on the
# desktop when DISPLAY is set, else under Xvfb, where it takes a screenshot of the main screen
# (build/run-screenshot.png) and then asks Tarvo to shut down. When Tarvo ends, what this
# script started is stopped by its pid. A second run while one runs says so and starts nothing.
#
#   bash scripts/run.sh [Tarvo's switches...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
preset="${TARVO_PRESET:-dev}"
run="${TARVO_RUN_FOLDER:-$root/build/run}"
screenshot="${TARVO_SCREENSHOT:-$root/build/run-screenshot.png}"

bash "$root/scripts/setup.sh"
if [ ! -f "$root/build/$preset/build.ninja" ]; then
  cmake --preset "$preset" -S "$root"
fi
cmake --build "$root/build/$preset" --target Tarvo -j "${TARVO_JOBS:-3}"
bin="$root/build/$preset/bin"

mkdir -p "$run"
# The lock Tarvo takes in its data folder; held means a Tarvo runs there.
exec 9>>"$run/Tarvo.lock"
if ! flock -n 9; then
  echo "Tarvo is already running in $run; nothing started."
  exit 0
fi
flock -u 9
exec 9>&-
if [ ! -e "$run/.shipped" ]; then
  cp -r "$root/data/." "$run/"
  touch "$run/.shipped"
fi
mkdir -p "$run/mnt" "$run/logs"

started=()
stop_started() {
  for pid in "${started[@]}"; do
    if kill -0 "$pid" 2>/dev/null; then
      kill "$pid" 2>/dev/null || true
      for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -9 "$pid" 2>/dev/null || true
    fi
  done
}
trap stop_started EXIT

# plcsim on free loopback ports; its READY line names them.
ready="$run/logs/plcsim-ready.txt"
: >"$ready"
"$bin/plcsim" --foreground --ready-line -p0 --pvi-port 0 --nc-dir "$run/mnt" \
  --config "$run/setup/plcsim.conf" --log "$run/logs/plcsim.log" >"$ready" 2>&1 </dev/null &
started+=("$!")
for _ in $(seq 200); do grep -q "PLCSIM READY" "$ready" && break; sleep 0.1; done
line="$(grep -m1 "PLCSIM READY" "$ready" || true)"
if [ -z "$line" ]; then
  echo "plcsim did not start:" >&2
  cat "$ready" >&2
  exit 1
fi
pvi="$(sed -E 's/.*pvi=([0-9]+).*/\1/' <<<"$line")"
control="$(sed -E 's/.*control=([0-9]+).*/\1/' <<<"$line")"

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
preload=""
asan="$(ldd "$bin/Tarvo" | awk '/libasan/ { print $3; exit }')"
driver="$(ls /usr/lib/*/dri/swrast_dri.so 2>/dev/null | head -n1 || true)"
if [ -n "$asan" ] && [ -n "$driver" ]; then
  preload="$asan:$driver"
fi
if [ -n "${DISPLAY:-}" ]; then
  LD_PRELOAD="$preload" "$bin/Tarvo" "$@" || status=$?
  exit "${status:-0}"
fi

# No desktop: Tarvo under Xvfb, a screenshot of its main screen, then the shutdown request.
export ROOT="$root" BIN="$bin" SHOT="$screenshot" PRELOAD="$preload"
xvfb-run -a -s "-screen 0 1280x1024x24" bash -c '
  LD_PRELOAD="$PRELOAD" "$BIN/Tarvo" "$@" &
  tarvo=$!
  if python3 "$ROOT/scripts/x11.py" wait "Job Screen" 120; then
    sleep 2
    python3 "$ROOT/scripts/x11.py" screenshot "$SHOT"
    echo "Main screen shown; screenshot in $SHOT"
  else
    echo "Tarvo showed no main screen" >&2
  fi
  python3 "$ROOT/scripts/shutdown_request.py" . || kill "$tarvo" 2>/dev/null
  wait "$tarvo"
' tarvo "$@"
