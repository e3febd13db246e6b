#!/usr/bin/env python3
"""Wakes a second and CPU of a program's main thread while it waits as a download waits for
the network (the real clock's sleeps, the events let through between them), with no screen
reader, with a reader connected and silent, and with a reader asking a question every 100 ms.

The program is the controls tests' reader peer (platform/controls/tests/peer), on a private
desktop of its own: a virtual X server, a session bus and the accessibility bus it starts.
Run on a release build:

  cmake -S . -B build/rel -G Ninja -DCMAKE_BUILD_TYPE=Release
  cmake --build build/rel --target palix_controls_reader_peer
  bench/reader_sleep_wakes.py build/rel/tests/palix_controls_reader_peer [--steps 700 --ms 7]

Wakes: the main thread's voluntary context switches; CPU: its user and system time, as a share
of the time the steps took. A question's answer time is from the call to its reply.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import threading
import time


def thread_figures(pid):
    with open(f"/proc/{pid}/task/{pid}/status") as status:
        wakes = next(int(l.split()[1]) for l in status if l.startswith("voluntary_ctxt_switches"))
    with open(f"/proc/{pid}/task/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    ticks = int(fields[11]) + int(fields[12])  # utime, stime
    return wakes, ticks / os.sysconf("SC_CLK_TCK")


def line_of(process):
    line = process.stdout.readline()
    if not line:
        sys.exit("the peer ended: " + process.stderr.read())
    return line.split()


def ask(address, name, path):
    started = time.monotonic()
    subprocess.run(["gdbus", "call", "--address", address, "--dest", name, "--object-path", path, "--method",
                    "org.freedesktop.DBus.Properties.Get", "org.a11y.atspi.Accessible", "Name"],
                   check=True, capture_output=True, timeout=10)
    return (time.monotonic() - started) * 1000


def run(peer, env, steps, ms, reader):
    args = [peer] + ([] if reader else ["alone"])
    process = subprocess.Popen(args, env=env, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               text=True)
    ready = line_of(process)
    answers = []
    stop = threading.Event()
    asker = None
    if reader:
        name, path = ready[1], ready[2]
        ask(reader["address"], name, path)  # the reader has spoken to the program
        if reader["asking"]:
            def keep_asking():
                while not stop.wait(0.1):
                    answers.append(ask(reader["address"], name, path))
            asker = threading.Thread(target=keep_asking)
    wakes0, cpu0 = thread_figures(process.pid)
    began = time.monotonic()
    if asker:
        asker.start()
    process.stdin.write(f"steps {steps} {ms}\n")
    process.stdin.flush()
    assert line_of(process)[0] == "stepped"
    took = time.monotonic() - began
    wakes1, cpu1 = thread_figures(process.pid)
    stop.set()
    if asker:
        asker.join()
    process.stdin.write("quit\n")
    process.stdin.flush()
    process.wait(timeout=20)
    return (wakes1 - wakes0) / took, 100 * (cpu1 - cpu0) / took, answers


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("peer")
    parser.add_argument("--steps", type=int, default=700)
    parser.add_argument("--ms", type=int, default=7)
    options = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "640x480x24"],
                                stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        display = xvfb.stdout.readline().strip()
        session_address = f"unix:path={folder}/session"
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=session_address, XDG_RUNTIME_DIR=folder)
        env.pop("DISPLAY", None)
        session = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1",
                                    "--address=" + session_address], env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        session.stdout.readline()
        try:
            reader_address = subprocess.run(
                ["gdbus", "call", "--address", session_address, "--dest", "org.a11y.Bus", "--object-path",
                 "/org/a11y/bus", "--method", "org.a11y.Bus.GetAddress"],
                env=env, check=True, capture_output=True, text=True, timeout=20).stdout.strip()[2:-3]
            env.update(DISPLAY=":" + display, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                       QT_ACCESSIBILITY="1")
            alone = dict(env, DBUS_SESSION_BUS_ADDRESS=f"unix:path={folder}/none")
            alone.pop("QT_LINUX_ACCESSIBILITY_ALWAYS_ON")
            print(f"{options.steps} steps of a {options.ms} ms sleep and the events let through")
            print(f"{'reader':<28}{'wakes/s':>10}{'CPU %':>8}{'answer ms (median, max)':>26}")
            for label, run_env, reader in [
                    ("none", alone, None),
                    ("connected, silent", env, {"address": reader_address, "asking": False}),
                    ("asking every 100 ms", env, {"address": reader_address, "asking": True})]:
                wakes, cpu, answers = run(options.peer, run_env, options.steps, options.ms, reader)
                answer = f"{statistics.median(answers):.1f}, {max(answers):.1f}" if answers else "-"
                print(f"{label:<28}{wakes:>10.0f}{cpu:>8.1f}{answer:>26}")
        finally:
            session.terminate()
            session.wait()
            xvfb.terminate()
            xvfb.wait()


if __name__ == "__main__":
    main()
