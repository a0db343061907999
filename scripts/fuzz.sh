#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer;
# the "fuzz" preset) and runs one target for the given minutes in a single process:
#
#   bash scripts/fuzz.sh <target> <minutes> [libFuzzer options...]
#   bash scripts/fuzz.sh --list
#
# The target starts from its seeds (fuzz/corpus/<target>/ and the shared reference folders it
# names). New inputs it finds go to build/fuzz/work/<target>/, never into the tree; an input
# that breaks a rule or crashes goes to build/fuzz/artifacts/<target>/ and ends the run. Copy a
# reproducer worth keeping into fuzz/corpus/<target>/, where the test command replays it.
set -euo pipefail
cd "$(dirname "$0")/.."

targets() {
  sed -n 's/^tarvo_fuzz_target(\([a-z_0-9]*\) .*/\1/p' fuzz/CMakeLists.txt
}

if [ "${1:-}" = "--list" ]; then
  targets
  exit 0
fi
if [ $# -lt 2 ] || ! targets | grep -qx "$1" || ! [[ "$2" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: bash scripts/fuzz.sh <target> <minutes> [libFuzzer options...]" >&2
  echo "targets: $(targets | tr '\n' ' ')" >&2
  exit 2
fi
target=$1
minutes=$2
shift 2

bash scripts/setup.sh fuzz

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j 4 --target "tarvo_fuzz_${target}"

# Absolute paths: the targets work in data folders of their own.
build="$PWD/build/fuzz"
program="$build/fuzz/tarvo_fuzz_${target}"
work="$build/work/${target}"
artifacts="$build/artifacts/${target}/"
# Each target's data folders lie in a folder of its own, so that runs of different targets
# side by side never remove each other's.
tmp="$build/tmp/${target}"
mkdir -p "$work" "$artifacts" "$tmp"

seeds=()
while IFS= read -r folder; do
  if [ -n "$folder" ] && [ -d "$folder" ]; then seeds+=("$folder"); fi
done < "$program.seeds"

# The targets make their data folders under TMPDIR; keep them (and any left by a crash) here.
export TMPDIR="$tmp"
status=0
"$program" -max_total_time=$((minutes * 60)) -timeout=30 -rss_limit_mb=4096 \
  -artifact_prefix="$artifacts" -print_final_stats=1 "$@" "$work" "${seeds[@]}" || status=$?
rm -rf "${tmp:?}/"tarvo-fuzz-*
if [ $status -ne 0 ]; then
  echo "fuzz: ${target} found a fault; its input is in ${artifacts}" >&2
fi
exit $status
