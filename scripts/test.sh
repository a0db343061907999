#!/usr/bin/env bash
# Installs what is missing, runs clang-tidy on the changed sources, builds, and runs every test:
# the whole suite under AddressSanitizer + UndefinedBehaviorSanitizer, then the threaded suites
# (label "concurrency") under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
# clang-tidy with .clang-tidy on the sources the branch or the last merge changed (docs/testing.md,
# "Size caps and clang-tidy"); a finding fails the run before the build.
python3 scripts/tidy.py

jobs=$(nproc)
# Three tests per core: a rig (plcsim, the server's threads, the machine's polling) hands its work
# from thread to thread every few simulated milliseconds, and on a virtual machine a hand-over to
# an idle core, which must be woken, costs more than the work; with more tests at once fewer cores
# sit idle. On 8 of a 15-core virtual machine's cores the dev stage took 325 s and 1,710 s of CPU
# at one per core, 191 s and 1,338 s at two, 159 s and 1,186 s at three, 156 s and 1,174 s at
# four (6 GB of memory in use); on two cores 1,253 s at one per core, 684 s at two, 618 s at three.
test_jobs=$((jobs * 3))
extra=()
# CI: warnings are errors, and debug information is line tables only (enough for the sanitizers'
# reports, and a tenth less to compile and link), compressed (-gz: the dev build's folder takes
# 3.5 GB in place of 4.7 GB, on a disk that other work shares).
if [ "${CI:-}" = "true" ]; then
    extra+=(-DTARVO_WERROR=ON "-DCMAKE_CXX_FLAGS_DEBUG=-g1 -gz" "-DCMAKE_C_FLAGS_DEBUG=-g1 -gz"
            -DCMAKE_EXE_LINKER_FLAGS=-gz -DCMAKE_SHARED_LINKER_FLAGS=-gz -DCMAKE_MODULE_LINKER_FLAGS=-gz)
fi
# A run that fills the disk fails in tests that have nothing to do with it: say how much room
# the build and the temporary folder had, so that such a failure reads as what it is.
free_space() {
    df -h --output=avail,target "$PWD" "${TMPDIR:-/tmp}" | tail -n +2 |
        awk -v when="$1" '!seen[$2]++ { printf "Free disk space %s: %s on %s\n", when, $1, $2 }' || true
}
free_space "before the build"

cmake --preset dev "${extra[@]}" >/dev/null
cmake --build --preset dev -j "$jobs"
free_space "after the dev build"
# A test that fails, fails the run: the rig's one simulated time holds while any of its periodic
# threads falls behind, so a loaded machine makes the tests slower, never wrong.
# Each test program adds a line of its shared-time figures to the report (TestMain); the run ends
# with their sums per program: simulated seconds covered, real seconds taken, jumps and holds,
# and the ten test entries that covered the most simulated time.
run_tests() {
    local report="$PWD/build/$1/simtime-report.txt"
    : >"$report"
    local status=0
    TARVO_SIMTIME_REPORT="$report" ctest --preset "$1" -j "$test_jobs" || status=$?
    echo "Shared time per test program ($1):"
    printf '  %-40s %10s %10s %9s %9s\n' program "sim s" "real s" jumps holds
    awk '{ sim[$1] += $2; real[$1] += $3; jumps[$1] += $4; holds[$1] += $5 }
         END { for (p in sim) printf "  %-40s %10.1f %10.1f %9d %9d\n", p, sim[p], real[p], jumps[p], holds[p] }' \
        "$report" | sort
    # Each line ends with the tests its program ran (its --gtest_filter): the ones that cover the
    # most simulated time are where the rig's CPU goes.
    echo "Most simulated time ($1):"
    # awk reads all that sort writes (a head would leave sort writing into a closed pipe, which
    # fails the pipeline under pipefail).
    sort -k2,2 -g -r "$report" |
        awk 'NR <= 10 { printf "  %10.1f sim s %8.1f real s  %s %s\n", $2, $3, $1, $6 }'
    return "$status"
}
run_tests dev

cmake --preset tsan "${extra[@]}" >/dev/null
cmake --build --preset tsan -j "$jobs" --target tarvo_concurrency_tests
free_space "after the ThreadSanitizer build"
run_tests tsan
