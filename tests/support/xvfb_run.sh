#!/usr/bin/env bash
# Runs a command under an Xvfb of its own, as xvfb-run does, but lets the server pick a free
# display itself (-displayfd): xvfb-run -a picks the number before it starts the server, so two
# tests started together could take the same display, and one of them then failed to reach it
# ("Authorization required"). The server takes the cookie of a fresh authority file, which the
# command gets in XAUTHORITY; both go with the run.
#
#   xvfb_run.sh [-s "server arguments"] command [arguments...]
set -euo pipefail
server_args="-screen 0 1280x1024x24"
if [ "${1:-}" = "-s" ]; then
  server_args="$2"
  shift 2
fi
[ $# -gt 0 ] || { echo "xvfb_run.sh: no command" >&2; exit 2; }

dir="$(mktemp -d "${TMPDIR:-/tmp}/xvfb-run.XXXXXX")"
server=""
finish() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$dir"
}
trap finish EXIT
trap 'exit 143' TERM INT

cookie="$(mcookie)"
# The server takes every cookie of its authority file, whatever display the entry names.
: >"$dir/auth"
xauth -q -f "$dir/auth" add :0 . "$cookie"
# shellcheck disable=SC2086  # the server's arguments are words
Xvfb -displayfd 3 -auth "$dir/auth" -nolisten tcp $server_args 3>"$dir/display" \
  </dev/null >"$dir/xvfb.log" 2>&1 &
server=$!
# The server writes its display's number once it takes connections.
for _ in $(seq 1 300); do
  if [ -s "$dir/display" ]; then
    break
  fi
  if ! kill -0 "$server" 2>/dev/null; then
    echo "xvfb_run.sh: Xvfb did not start:" >&2
    cat "$dir/xvfb.log" >&2
    exit 1
  fi
  sleep 0.1
done
number="$(head -n1 "$dir/display")"
if [ -z "$number" ]; then
  echo "xvfb_run.sh: Xvfb named no display within 30 s" >&2
  exit 1
fi
xauth -q -f "$dir/auth" add ":$number" . "$cookie"
status=0
DISPLAY=":$number" XAUTHORITY="$dir/auth" "$@" || status=$?
exit "$status"
