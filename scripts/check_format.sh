#!/usr/bin/env bash
# Checks that every tracked C++ file (.h, .cpp) is formatted as .clang-format
# says; with --fix, formats them in place (the "format" build target).
#
#   scripts/check_format.sh [--fix] [ROOT]
set -euo pipefail
fix=0
if [ "${1:-}" = "--fix" ]; then fix=1; shift; fi
root="${1:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}"
cd "$root"

format="${CLANG_FORMAT:-$(command -v clang-format-14 || command -v clang-format || true)}"
if [ -z "$format" ]; then
  echo "check_format: clang-format is not installed (scripts/setup.sh installs it)" >&2
  exit 1
fi

mapfile -t files < <(git ls-files -- '*.h' '*.cpp')
if [ ${#files[@]} -eq 0 ]; then exit 0; fi
if [ "$fix" = 1 ]; then
  exec "$format" -i --style=file "${files[@]}"
fi
if ! "$format" --dry-run -Werror --style=file "${files[@]}"; then
  echo "check_format: files above are not formatted; run: cmake --build <build> --target format" >&2
  exit 1
fi
