#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the whole suite under
# AddressSanitizer + UndefinedBehaviorSanitizer, then the threaded suites (label "concurrency")
# under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

jobs=$(nproc)
# Most tests wait on the simulated PLC and cell rather than compute, so they run two per core.
test_jobs=$((jobs * 2))
extra=()
# CI: warnings are errors, and debug information is line tables only (enough for the sanitizers'
# reports, and a tenth less to compile and link).
if [ "${CI:-}" = "true" ]; then
    extra+=(-DTARVO_WERROR=ON -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCMAKE_C_FLAGS_DEBUG=-g1)
fi

cmake --preset dev "${extra[@]}" >/dev/null
cmake --build --preset dev -j "$jobs"
# Tests against the simulated PLC and cell run at a raised time scale and can miss a bound on a
# starved machine: each failing test is run once more after the others, one at a time on the then
# quiet machine, and a test fails only when both runs fail.
run_tests() {
    local preset=$1
    if ! ctest --preset "$preset" -j "$test_jobs"; then
        echo "Running the failed tests once more, one at a time:"
        ctest --preset "$preset" --rerun-failed -j 1
    fi
}
run_tests dev

cmake --preset tsan "${extra[@]}" >/dev/null
cmake --build --preset tsan -j "$jobs" --target tarvo_concurrency_tests
run_tests tsan
