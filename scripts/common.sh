# Sourced by the scripts: the project's folder, the packages, and a compiler
# cache that a fresh clone in another folder can reuse.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"
bash scripts/setup.sh
export CCACHE_BASEDIR="$here"
export CCACHE_NOHASHDIR=1
export CCACHE_DIR="${CCACHE_DIR:-$HOME/.cache/palix-ccache}"

# How many jobs the build and the tests run at once: PALIX_JOBS, else one per
# core (a shared machine may take fewer: PALIX_JOBS=3 scripts/test.sh).
jobs="${PALIX_JOBS:-$(nproc)}"
case "$jobs" in
  '' | *[!0-9]* | 0)
    echo "$(basename "$0"): PALIX_JOBS must be a whole number of jobs above 0, not \"$jobs\"" >&2
    exit 2
    ;;
esac
