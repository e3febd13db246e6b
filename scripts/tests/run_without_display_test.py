#!/usr/bin/env python3
"""The run command on a machine without a display: the suite runs on a
virtual X server of its own, and a tool that the main menu starts keeps
running on it after the menu has ended; the server stops with the last
program of the suite.

It reuses a built folder (PALIX_RUN_BUILD_DIR, the test build's own), runs
with its own home, settings and runtime folders, and ends every process it
started."""
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
RUN = os.path.join(HERE, "..", "run.sh")
BUILD = os.environ.get("PALIX_RUN_BUILD_DIR", "")
MENU_TITLE = "Palix Service Tool"
# From the menu's first focus (Exit), Tab by Tab to the wizard's button.
KEYS_TO_WIZARD = ["Tab", "Tab", "Tab", "Tab", "Return"]


def exe_name(pid):
    try:
        return os.path.basename(os.readlink("/proc/%d/exe" % pid))
    except OSError:
        return ""


def environ_of(pid):
    try:
        with open("/proc/%d/environ" % pid, "rb") as f:
            return f.read().split(b"\0")
    except OSError:
        return []


def processes_with(entry):
    """The processes whose environment holds `entry` (bytes "NAME=value")."""
    found = []
    for name in os.listdir("/proc"):
        if name.isdigit() and entry in environ_of(int(name)):
            found.append(int(name))
    return found


def wait_for(predicate, seconds):
    """Waits on real programs, polling, for at most `seconds`."""
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(0.2)
    return predicate()


@unittest.skipUnless(BUILD and os.path.isfile(os.path.join(BUILD, "CMakeCache.txt")),
                     "PALIX_RUN_BUILD_DIR names no built folder")
@unittest.skipUnless(shutil.which("Xvfb") and shutil.which("xdotool") and shutil.which("xauth"),
                     "Xvfb, xauth or xdotool is missing (scripts/setup.sh installs them)")
class RunWithoutDisplay(unittest.TestCase):
    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="palix-run-test-")
        self.configs = os.path.join(BUILD, "bin", "Configs")
        self.had_configs = os.path.isdir(self.configs)
        env = {k: v for k, v in os.environ.items()
               if not k.startswith("PALIX_") and k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM",
                                                           "XAUTHORITY")}
        for var, sub in (("HOME", ""), ("XDG_CONFIG_HOME", "config"), ("XDG_DATA_HOME", "data"),
                         ("XDG_CACHE_HOME", "cache"), ("XDG_RUNTIME_DIR", "runtime"), ("TMPDIR", "tmp")):
            path = os.path.join(self.home, sub)
            os.makedirs(path, mode=0o700, exist_ok=True)
            env[var] = path
        env["PALIX_RUN_BUILD_DIR"] = BUILD
        env["PALIX_JOBS"] = "1"
        self.env = env
        self.run_sh = None

    def tearDown(self):
        if self.run_sh and self.run_sh.poll() is None:
            os.killpg(self.run_sh.pid, signal.SIGTERM)
            try:
                self.run_sh.wait(30)
            except subprocess.TimeoutExpired:
                os.killpg(self.run_sh.pid, signal.SIGKILL)
                self.run_sh.wait()
        for pid in getattr(self, "suite", []) + (processes_with(self.mark) if hasattr(self, "mark") else []):
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        if not self.had_configs:
            shutil.rmtree(self.configs, ignore_errors=True)
        shutil.rmtree(self.home, ignore_errors=True)

    def read_line(self, pattern, seconds):
        """The first line of run.sh's messages that matches, within `seconds`."""
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            with self.lines_lock:
                for i in range(self.lines_read, len(self.lines)):
                    match = re.search(pattern, self.lines[i])
                    if match:
                        self.lines_read = i + 1
                        return match
            if self.run_sh.poll() is not None and not self.reader.is_alive():
                break
            time.sleep(0.2)
        with self.lines_lock:
            said = "".join(self.lines)
        self.fail("run.sh never said %r; it said:\n%s" % (pattern, said))

    def start_run_sh(self):
        self.run_sh = subprocess.Popen(["bash", RUN], env=self.env, stdin=subprocess.DEVNULL,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                                       errors="replace", start_new_session=True)
        # Everything the command and its programs say is read as it comes, so
        # that none of them ever waits on a full pipe.
        self.lines, self.lines_read, self.lines_lock = [], 0, threading.Lock()

        def drain():
            for line in self.run_sh.stderr:
                with self.lines_lock:
                    self.lines.append(line)

        self.reader = threading.Thread(target=drain, daemon=True)
        self.reader.start()

    def test_a_tool_started_from_the_menu_outlives_the_menu_and_the_server_ends_with_it(self):
        self.start_run_sh()
        display = self.read_line(r"on display (:\d+) \(process (\d+)\)", 300)
        xvfb = int(display.group(2))
        auth = self.read_line(r"XAUTHORITY=(\S+) ", 10).group(1)
        self.read_line(r"to stop it and them: kill %d" % self.run_sh.pid, 10)
        x = dict(self.env, DISPLAY=display.group(1), XAUTHORITY=auth)
        mark = self.mark = ("PALIX_RUN_SERVER=%s.%d" % (display.group(1), self.run_sh.pid)).encode()

        def xdotool(*args):
            return subprocess.run(["xdotool"] + list(args), env=x, capture_output=True, text=True, timeout=60)

        menu = wait_for(lambda: xdotool("search", "--name", "^%s$" % MENU_TITLE).stdout.split(), 120)
        self.assertTrue(menu, "the main menu never showed on the virtual server")
        menu_pid = [p for p in processes_with(mark) if exe_name(p) == "Palix"]
        self.assertTrue(menu_pid, "the menu does not carry the server's mark")
        self.assertEqual(xdotool("windowfocus", "--sync", menu[0]).returncode, 0)
        for key in KEYS_TO_WIZARD:
            xdotool("key", key)

        wizard = wait_for(lambda: [p for p in processes_with(mark) if exe_name(p) == "PalixFDW"], 60)
        self.suite = list(wizard)
        self.assertTrue(wizard, "Enter on the wizard's button started no PalixFDW")
        self.assertTrue(wait_for(lambda: not os.path.exists("/proc/%d" % menu_pid[0])
                                 or exe_name(menu_pid[0]) != "Palix", 60), "the menu did not end")
        # Seconds after the menu has ended the wizard still runs on the server.
        self.assertIsNone(wait_for(lambda: None if all(exe_name(p) == "PalixFDW" for p in wizard) else "gone", 5),
                          "the wizard ended with the menu")
        self.assertTrue(wait_for(lambda: xdotool("search", "--name", ".").stdout.split(), 30))
        self.assertIsNone(self.run_sh.poll(), "run.sh ended while a program of the suite runs")
        self.assertEqual(exe_name(xvfb), "Xvfb")

        # The last program of the suite ends: so do the server and run.sh.
        for pid in wizard:
            os.kill(pid, signal.SIGTERM)
        self.assertTrue(wait_for(lambda: self.run_sh.poll() is not None, 60),
                        "run.sh stayed after the last program; still on the server: %s"
                        % [(p, exe_name(p)) for p in processes_with(mark)])
        self.assertTrue(wait_for(lambda: exe_name(xvfb) != "Xvfb", 30), "the virtual server stayed up")
        self.assertTrue(wait_for(lambda: not processes_with(mark), 30),
                         "left on the server: %s" % [(p, exe_name(p)) for p in processes_with(mark)])


if __name__ == "__main__":
    unittest.main()
