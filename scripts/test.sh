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
# A test that fails, fails the run: the rig's one simulated time holds while any of its periodic
# threads falls behind, so a loaded machine makes the tests slower, never wrong.
run_tests() {
    ctest --preset "$1" -j "$test_jobs"
}
run_tests dev

cmake --preset tsan "${extra[@]}" >/dev/null
cmake --build --preset tsan -j "$jobs" --target tarvo_concurrency_tests
run_tests tsan
