#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the programs need.
# Idempotent and quiet: does nothing when everything is already there.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ ccache pkg-config python3
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev
  libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev libxcb1-dev
  xvfb xauth x11-utils xdotool fonts-dejavu-core
  clang-14 libclang-rt-14-dev clang-format git locales
  shared-mime-info libglib2.0-bin xdg-utils desktop-file-utils
  dbus-daemon at-spi2-core openbox
)

# Comma-decimal locales, under which the tests run the number conversions.
LOCALES=(de_DE fr_FR)

# The locales the C library lacks (needs the locales package).
missing_locales() {
  local have
  have="$(locale -a 2>/dev/null | tr '[:upper:]' '[:lower:]' | sed 's/utf-8/utf8/')"
  for l in "${LOCALES[@]}"; do
    grep -qx "$(echo "$l.utf8" | tr '[:upper:]' '[:lower:]')" <<<"$have" || echo "$l"
  done
}

make_locales() {
  local todo
  todo="$(missing_locales)"
  [ -z "$todo" ] && return 0
  for l in $todo; do
    $SUDO localedef -i "$l" -c -f UTF-8 "$l.UTF-8" >/dev/null 2>&1 || {
      echo "setup: cannot make the locale $l.UTF-8" >&2
      return 1
    }
  done
}

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

if [ ${#missing[@]} -eq 0 ]; then
  make_locales
  exit 0
fi

echo "setup: installing ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq >/dev/null
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
make_locales
