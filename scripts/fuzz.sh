#!/usr/bin/env bash
# The fuzz stage of the test command: builds the libFuzzer targets with clang
# in their own build folder and runs each for a bounded number of inputs from
# its seed corpus. A crash, a leak or a hang fails it. Does nothing (and says
# so) where clang is missing.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
jobs="${PALIX_JOBS:-$(nproc)}"

clang="${PALIX_FUZZ_CXX:-$(command -v clang++-14 || command -v clang++ || true)}"
if [ -z "$clang" ]; then
  echo "fuzz: no clang here; the fuzz stage is skipped." >&2
  if [ -n "${PALIX_FUZZ_SUMMARY:-}" ]; then echo "no fuzzers (no clang here)" >"$PALIX_FUZZ_SUMMARY"; fi
  exit 0
fi

build="${PALIX_FUZZ_BUILD_DIR:-$here/build/fuzz}"
runs="${PALIX_FUZZ_RUNS:-20000}"
seconds="${PALIX_FUZZ_SECONDS:-60}"

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER="$clang" \
      -DPALIX_FUZZ=ON -DPALIX_BENCH=OFF >/dev/null
cmake --build "$build" --parallel "$jobs" --target fuzzers

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:${ASAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$here/scripts/lsan.supp:print_suppressions=0:${LSAN_OPTIONS:-}"
export QT_QPA_PLATFORM=offscreen
failed=0
count=0
while IFS='=' read -r target corpus; do
  [ -n "$target" ] || continue
  work="$(mktemp -d)"
  # New inputs go to a scratch folder: the seed corpus in the tree stays as it is.
  if "$build/fuzz/$target" -runs="$runs" -max_total_time="$seconds" -timeout=5 -rss_limit_mb=2048 \
       -artifact_prefix="$build/fuzz/$target-" "$work" "$corpus" >"$build/fuzz/$target.log" 2>&1; then
    echo "fuzz: $target: $(grep -Eo 'Done [0-9]+ runs in [0-9]+ second\(s\)' "$build/fuzz/$target.log" | tail -1)"
  else
    echo "fuzz: $target FAILED (log: $build/fuzz/$target.log)" >&2
    tail -40 "$build/fuzz/$target.log" >&2
    failed=1
  fi
  rm -rf "$work"
  count=$((count + 1))
done <"$build/fuzz/fuzzers.txt"
# The test command's closing line names how many fuzzers ran clean.
if [ "$failed" = 0 ] && [ -n "${PALIX_FUZZ_SUMMARY:-}" ]; then echo "$count fuzzers" >"$PALIX_FUZZ_SUMMARY"; fi
exit "$failed"
