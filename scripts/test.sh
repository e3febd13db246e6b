#!/usr/bin/env bash
# Sets everything up, checks the includes against the folder rules and the
# formatting, builds the suite and its tests (with AddressSanitizer and
# UndefinedBehaviorSanitizer), runs every test, runs the job store's and the
# file lock's tests again in an optimized build, then builds the fuzzers with
# clang and runs each for a bounded number of inputs. The last line says what
# passed. PALIX_JOBS sets how many jobs run at once.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

build="${PALIX_TEST_BUILD_DIR:-$here/build/test}"

werror=OFF
if [ "${CI:-}" = "true" ]; then werror=ON; fi

python3 scripts/check_layers.py
bash scripts/check_format.sh

# The "ci" preset (CMakePresets.json), with warnings as errors only under CI.
cmake --preset ci -S . -B "$build" -DPALIX_WERROR="$werror" >/dev/null
cmake --build "$build" --parallel "$jobs"

# The executables holding the job store's and the file lock's tests, built
# again as the programs a technician runs are (scripts/run.sh): optimized,
# without the sanitizers, whose pace hides a race that the optimized build
# loses. Only these are built there, through the same compiler cache.
optimized="$build-optimized"
again=(palix_outside_jobs_tests palix_platform_tests)
cmake -S . -B "$optimized" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPALIX_BENCH=OFF \
      -DPALIX_WERROR="$werror" >/dev/null
cmake --build "$optimized" --parallel "$jobs" --target "${again[@]}"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$here/scripts/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
export QT_QPA_PLATFORM=offscreen
# How many tests passed, from a ctest log.
passed_in() { grep -Eo 'tests passed, 0 tests failed out of [0-9]+' "$1" | grep -Eo '[0-9]+$' | tail -1; }
log="$build/ctest-summary.log"
(cd "$build" && ctest --output-on-failure --no-tests=error --parallel "$jobs" "$@") | tee "$log"
passed="$(passed_in "$log")"
# Each test carries its executable's name as its label (cmake/Palix.cmake).
optimized_log="$optimized/ctest-summary.log"
labels="^($(IFS='|' && echo "${again[*]}"))\$"
(cd "$optimized" && ctest --output-on-failure --no-tests=error --parallel "$jobs" -L "$labels" "$@") |
  tee "$optimized_log"
passed_optimized="$(passed_in "$optimized_log")"

# The fuzzers' own lines come first; the last line says what passed.
summary="$(mktemp)"
trap 'rm -f "$summary"' EXIT
PALIX_FUZZ_SUMMARY="$summary" bash scripts/fuzz.sh
echo "test: passed: ${passed:-all} tests, ${passed_optimized:-all} of them again in the optimized build, and $(cat "$summary")."
