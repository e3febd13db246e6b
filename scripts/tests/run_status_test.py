#!/usr/bin/env python3
"""The run command ends with the status of the program it started, on a display and on the
virtual X server it starts where there is none: a program that ends with 1 makes it end with 1.

The program is a stand-in named by PALIX_START in a build folder of the test's own, which run.sh
builds (a project whose "programs" target makes nothing); the test runs with its own home,
settings and runtime folders."""
import os
import shutil
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
RUN = os.path.join(HERE, "..", "run.sh")


@unittest.skipUnless(shutil.which("cmake") and shutil.which("ninja"), "cmake or ninja is missing")
class RunEndsWithTheProgramsStatus(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.home = tempfile.mkdtemp(prefix="palix-run-status-")
        source, cls.build = os.path.join(cls.home, "source"), os.path.join(cls.home, "build")
        os.makedirs(source)
        with open(os.path.join(source, "CMakeLists.txt"), "w") as f:
            f.write("cmake_minimum_required(VERSION 3.16)\nproject(standin NONE)\nadd_custom_target(programs)\n")
        subprocess.run(["cmake", "-S", source, "-B", cls.build, "-G", "Ninja"], check=True, capture_output=True)
        os.makedirs(os.path.join(cls.build, "bin"))
        program = os.path.join(cls.build, "bin", "Standin")
        with open(program, "w") as f:
            f.write('#!/bin/sh\nexit "$STANDIN_ENDS_WITH"\n')
        os.chmod(program, 0o755)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.home, ignore_errors=True)

    def run_sh(self, status, display):
        env = {k: v for k, v in os.environ.items()
               if not k.startswith("PALIX_") and k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM",
                                                           "XAUTHORITY")}
        for var, sub in (("HOME", "home"), ("XDG_CONFIG_HOME", "config"), ("XDG_DATA_HOME", "data"),
                         ("XDG_RUNTIME_DIR", "runtime"), ("TMPDIR", "tmp")):
            path = os.path.join(self.home, sub)
            os.makedirs(path, mode=0o700, exist_ok=True)
            env[var] = path
        env.update(PALIX_RUN_BUILD_DIR=self.build, PALIX_START="Standin", PALIX_JOBS="1",
                   STANDIN_ENDS_WITH=str(status))
        if display:
            env["QT_QPA_PLATFORM"] = "offscreen"
        return subprocess.run(["bash", RUN], env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              timeout=300)

    def test_run_ends_with_the_status_of_its_program(self):
        cases = [(True, 0), (True, 1)]
        if shutil.which("Xvfb") and shutil.which("xauth"):
            cases += [(False, 0), (False, 1), (False, 3)]
        for display, status in cases:
            with self.subTest(display=display, status=status):
                done = self.run_sh(status, display)
                self.assertEqual(done.returncode, status, done.stderr)
                if not display:
                    self.assertIn("virtual X server", done.stderr)


if __name__ == "__main__":
    unittest.main()
