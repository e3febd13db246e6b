#!/usr/bin/env bash
# Sets everything up, checks the includes against the folder rules and the
# formatting, builds the suite and its tests (with AddressSanitizer and
# UndefinedBehaviorSanitizer), runs every test, then builds the fuzzers with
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

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$here/scripts/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
export QT_QPA_PLATFORM=offscreen
log="$build/ctest-summary.log"
(cd "$build" && ctest --output-on-failure --no-tests=error --parallel "$jobs" "$@") | tee "$log"
passed="$(grep -Eo 'tests passed, 0 tests failed out of [0-9]+' "$log" | grep -Eo '[0-9]+$' | tail -1)"

# The fuzzers' own lines come first; the last line says what passed.
summary="$(mktemp)"
trap 'rm -f "$summary"' EXIT
PALIX_FUZZ_SUMMARY="$summary" bash scripts/fuzz.sh
echo "test: passed: ${passed:-all} tests and $(cat "$summary")."
