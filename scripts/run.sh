#!/usr/bin/env bash
# Sets everything up, builds the suite and starts the main menu on the
# built-in demo network (or on the network description named by
# PALIX_NETWORK). Arguments are passed on to the main menu.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

build="${PALIX_RUN_BUILD_DIR:-$here/build/run}"
# A build folder that is already configured is built as it was configured
# (a test build stays a test build); a new one is configured for running.
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPALIX_BENCH=OFF >/dev/null
fi
cmake --build "$build" --parallel "$jobs" --target programs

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

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${QT_QPA_PLATFORM:-}" ]; then
  exec "$exe" "$@"
fi

# No display: the suite runs on a virtual X server of its own. The menu starts
# the other tools as programs of their own that outlive it, so the server
# stays up until the last program started on it has ended, not only the menu.
# Each of them inherits a mark in its environment, by which it is found.
echo "run: no display here; starting the suite on a virtual X server (Xvfb)." >&2
work="$(mktemp -d "${TMPDIR:-/tmp}/palix-run.XXXXXX")"
export XAUTHORITY="$work/Xauthority"
: >"$XAUTHORITY"
xvfb_pid=""
stop_server() {
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap stop_server EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The first free display from :99 on, as xvfb-run -a finds one; another
# server that takes it first sends the search on to the next.
display=""
for n in $(seq 99 199); do
  [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
  xauth -q -f "$XAUTHORITY" add ":$n" . "$(mcookie)"
  Xvfb ":$n" -nolisten tcp -auth "$XAUTHORITY" -screen 0 1280x1024x24 >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do
    [ -S "/tmp/.X11-unix/X$n" ] && break
    kill -0 "$xvfb_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$xvfb_pid" 2>/dev/null && [ -S "/tmp/.X11-unix/X$n" ]; then
    display=":$n"
    break
  fi
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  xvfb_pid=""
  xauth -q -f "$XAUTHORITY" remove ":$n"
done
if [ -z "$display" ]; then
  echo "run: the virtual X server did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi

mark="PALIX_RUN_SERVER=$display.$$"
echo "run: the suite is on display $display (process $xvfb_pid); its windows are not visible on this screen." >&2
echo "run: to look at it: DISPLAY=$display XAUTHORITY=$XAUTHORITY import -window root screen.png" >&2
echo "run: the server stops when the last program of the suite on it has ended; to stop it and them: kill $$" >&2

status=0
DISPLAY="$display" env "$mark" "$exe" "$@" || status=$?

# The processes started on the server carry the mark; the programs of the
# suite among them are those of the build's bin folder (a helper such as the
# session bus that Qt starts for itself carries it too, and ends with them).
bin_dir="$(cd "$build/bin" && pwd -P)"
marked() {
  grep -lsxzF "$mark" /proc/[0-9]*/environ 2>/dev/null | sed 's|^/proc/\([0-9]*\)/environ$|\1|' || true
}
suite_left() {
  local pid exe
  for pid in $(marked); do
    exe="$(readlink "/proc/$pid/exe" 2>/dev/null)" || continue
    case "$exe" in "$bin_dir"/*) return 0 ;; esac
  done
  return 1
}
if suite_left; then
  echo "run: the menu has ended; the server stays up while programs of the suite run on it." >&2
  while suite_left; do sleep 1; done
fi
echo "run: the last program of the suite on $display has ended; the server stops." >&2
for pid in $(marked); do kill "$pid" 2>/dev/null || true; done
exit "$status"
