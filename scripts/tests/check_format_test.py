#!/usr/bin/env python3
"""The format check (scripts/check_format.sh) on a planted violation in a
small repository with the tree's .clang-format."""
import os
import shutil
import subprocess
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "check_format.sh")
STYLE = os.path.join(HERE, "..", "..", ".clang-format")

FORMATTED = """#include "platform/error.h"

namespace platform {

int Twice(int n) { return 2 * n; }

}  // namespace platform
"""
PLANTED = FORMATTED.replace("int Twice(int n) { return 2 * n; }", "int Twice( int n ){\n    return 2*n;\n}")


class CheckFormat(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        shutil.copy(STYLE, self.root)
        subprocess.run(["git", "init", "-q", self.root], check=True)

    def tearDown(self):
        shutil.rmtree(self.root)

    def write(self, path, text, track=True):
        full = os.path.join(self.root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            f.write(text)
        if track:
            subprocess.run(["git", "-C", self.root, "add", path], check=True)

    def check(self, *args):
        return subprocess.run(["bash", SCRIPT, *args, self.root], capture_output=True, text=True)

    def test_formatted_files_pass_and_untracked_ones_are_not_looked_at(self):
        self.write("platform/twice.cpp", FORMATTED)
        self.write("build/generated.cpp", PLANTED, track=False)
        result = self.check()
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_a_planted_violation_fails_naming_the_file_and_fix_mends_it(self):
        self.write("platform/twice.cpp", FORMATTED)
        self.write("outside/lonsim/bad.h", PLANTED)
        result = self.check()
        self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
        self.assertIn("outside/lonsim/bad.h", result.stderr)
        self.assertNotIn("platform/twice.cpp", result.stderr)
        self.assertEqual(self.check("--fix").returncode, 0)
        with open(os.path.join(self.root, "outside/lonsim/bad.h")) as f:
            self.assertEqual(f.read(), FORMATTED)
        self.assertEqual(self.check().returncode, 0)


if __name__ == "__main__":
    unittest.main()
