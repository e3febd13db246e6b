#!/usr/bin/env bash
# Sets everything up, builds the suite and starts the main menu on the
# built-in demo network (or on the network description named by
# PALIX_NETWORK). Arguments are passed on to the main menu.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

build="${PALIX_RUN_BUILD_DIR:-$here/build/run}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPALIX_BENCH=OFF >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target programs

# The configuration builder gets the demo site's files on first use, and a
# folder already there is left as it is: its start-up folder, the suite's own
# "Configs" folder beside the programs, gets the demo configuration folder,
# and the suite's shared "Holmak Shared/Configs" folder in the user's data
# folder, where its new-file dialog finds templates, the demo templates.
seed() {
  if [ ! -d "$2" ] && [ -d "$1" ]; then
    mkdir -p "$2"
    cp -R "$1/." "$2/"
  fi
}
data_home="${XDG_DATA_HOME:-}"
case "$data_home" in /*) ;; *) data_home="$HOME/.local/share" ;; esac
seed "$build/bin/demo/configs" "$build/bin/Configs"
seed "$build/bin/demo/templates" "$data_home/palix/Holmak Shared/Configs"

program="${PALIX_START:-Palix}"
exe="$build/bin/$program"
if [ ! -x "$exe" ]; then
  echo "run: $exe was not built" >&2
  exit 1
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  echo "run: no display here; starting the suite on a virtual X server (Xvfb)." >&2
  echo "run: its windows are not visible on this screen." >&2
  exec xvfb-run -a -s "-screen 0 1280x1024x24" "$exe" "$@"
fi
exec "$exe" "$@"
