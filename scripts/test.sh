#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the whole suite under
# AddressSanitizer + UndefinedBehaviorSanitizer, then the threaded suites (label "concurrency")
# under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

jobs=$(nproc)
# One test per core: most tests drive a whole rig (plcsim, the server's threads, the machine's
# polling), which keeps about a core busy, so more at once only adds the cost of switching between
# them (on 8 cores two per core took about a quarter more CPU, and longer).
test_jobs=$jobs
extra=()
# CI: warnings are errors, and debug information is line tables only (enough for the sanitizers'
# reports, and a tenth less to compile and link).
if [ "${CI:-}" = "true" ]; then
    extra+=(-DTARVO_WERROR=ON -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1)
fi

cmake --preset dev "${extra[@]}" >/dev/null
cmake --build --preset dev -j "$jobs"
# A test that fails, fails the run: the rig's one simulated time holds while any of its periodic
# threads falls behind, so a loaded machine makes the tests slower, never wrong.
# Each test program adds a line of its shared-time figures to the report (TestMain); the run ends
# with their sums per program: simulated seconds covered, real seconds taken, jumps and holds.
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
    return "$status"
}
run_tests dev

cmake --preset tsan "${extra[@]}" >/dev/null
cmake --build --preset tsan -j "$jobs" --target tarvo_concurrency_tests
run_tests tsan
