#!/usr/bin/env python3
"""The include check (scripts/check_layers.py) on small planted trees and on
the real one, the build's own check of each target through cmake/Palix.cmake,
and the README's table of the layer map."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "check_layers.py")
ROOT = os.path.join(HERE, "..", "..")
PALIX_CMAKE = os.path.join(ROOT, "cmake", "Palix.cmake")

# A small project built with the real cmake/Palix.cmake: one target per case.
BUILD_TREE = {
    "CMakeLists.txt": (
        "cmake_minimum_required(VERSION 3.25)\n"
        "project(LayerProbe CXX)\n"
        "include(GoogleTest)\n"
        "enable_testing()\n"
        "include(\"%s\")\n"
        "add_library(palix_testing_core INTERFACE)\n"
        "add_subdirectory(common)\n"
        "add_subdirectory(flashwizard/engine)\n" % PALIX_CMAKE.replace("\\", "/")),
    "platform/probe.h": "inline int platformProbe() { return 1; }\n",
    "balancing/core/probe.h": "inline int balancingProbe() { return 2; }\n",
    "flashwizard/engine/probe.h": "inline int engineProbe() { return 3; }\n",
    "common/CMakeLists.txt": "",
    "flashwizard/engine/CMakeLists.txt": "",
}

# (folder, its CMakeLists.txt, its source, what the failed build must say;
# None where the build must succeed)
BUILD_CASES = [
    ("common", "palix_library(probe_common)\n",
     {"probe.cpp": '#include "platform/probe.h"\nint commonProbe() { return platformProbe(); }\n'}, None),
    ("common", "palix_library(probe_common)\n",
     {"probe.cpp": '#include "flashwizard/engine/probe.h"\nint commonProbe() { return engineProbe(); }\n'},
     "common/probe.cpp:1: #include \"flashwizard/engine/probe.h\": common/ includes a program's folder"),
    ("flashwizard/engine", "palix_library(probe_engine)\n",
     {"probe.cpp": '#include "balancing/core/probe.h"\nint otherProbe() { return balancingProbe(); }\n'},
     "the flashwizard folder includes another program's folder (balancing)"),
    ("common", "palix_tests(probe_common_tests)\n",
     {"tests/probe_test.cpp": '#include "balancing/core/probe.h"\nint main() { return balancingProbe() - 2; }\n'},
     "common/tests/probe_test.cpp:1: #include \"balancing/core/probe.h\": common/ includes a program's folder"),
]

# A tree that keeps every rule: each file includes what its layer may.
SOUND = {
    "platform/error.h": '#include <QString>\n',
    "platform/msgbox.h": 'class QWidget;\n#include "platform/error.h"\n',
    "platform/testing/scripted_boxes.h": '#include "platform/msgbox.h"\n',
    "platform/widgets/real_boxes.cpp": '#include <QMessageBox>\n#include "platform/msgbox.h"\n',
    "platform/controls/list_view.h": '#include <QtWidgets/QTreeWidget>\n',
    "outside/lonsim/network.h": '#include "platform/error.h"\n',
    "outside/link/link.h": '#include "outside/lonsim/network.h"\n',
    "common/startup.h": '#include "outside/link/link.h"\n',
    "flashwizard/engine/MMain.h": '#include "common/startup.h"\n#include "platform/testing/scripted_boxes.h"\n',
    "flashwizard/wizard/frmWizard.h": ('#include <QDialog>\n#include "flashwizard/engine/MMain.h"\n'
                                       '#include "platform/controls/list_view.h"\n'),
    "flashwizard/PalixFDW_main.cpp": '#include "flashwizard/wizard/frmWizard.h"\n#include <QApplication>\n',
    "mainmenu/fpalix_main.h": '#include <QMainWindow>\n#include "common/startup.h"\n',
    "build/generated.cpp": '#include "flashwizard/wizard/frmWizard.h"\n',  # build output is not checked
}

# One planted violation each: (file, content, what the report must say).
PLANTED = [
    ("platform/help.cpp", '#include <QWidget>\n', "a file of the platform core includes a QtWidgets header"),
    ("platform/tests/x_test.cpp", '#  include <QtWidgets/QLabel>\n', "QtWidgets header"),
    ("outside/lonsim/device.cpp", '#include <QApplication>\n', "a file of outside/ includes a QtWidgets header"),
    ("flashwizard/engine/Global.cpp", '#include <qmessagebox.h>\n', "a file of a program core includes a QtWidgets"),
    ("platform/clock.cpp", '#include "outside/lonsim/network.h"\n', "the platform core includes outside/"),
    ("platform/json.cpp", '#include "platform/controls/list_view.h"\n', "the platform core includes window code"),
    ("outside/link/x.cpp", '#include "common/startup.h"\n', "outside/ includes common/"),
    ("common/x.cpp", '#include "flashwizard/engine/MMain.h"\n', "common/ includes a program's folder"),
    ("flashwizard/engine/x.cpp", '#include "flashwizard/wizard/frmWizard.h"\n', "a program core includes window code"),
    ("flashwizard/engine/y.cpp", '#include "platform/widgets/real_boxes.h"\n', "a program core includes window code"),
    ("mainmenu/x.cpp", '#include "flashwizard/engine/MMain.h"\n', "the mainmenu folder includes another program's"),
    ("flashwizard/wizard/x.cpp", '#include "../../mainmenu/fpalix_main.h"\n', "another program's folder"),
]


def write_tree(root, files):
    for path, content in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w") as f:
            f.write(content)


def run(root):
    return subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)


class CheckLayers(unittest.TestCase):
    def test_a_sound_tree_passes(self):
        with tempfile.TemporaryDirectory() as root:
            write_tree(root, SOUND)
            result = run(root)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_each_planted_violation_fails_naming_file_and_line(self):
        for path, content, message in PLANTED:
            with self.subTest(path=path), tempfile.TemporaryDirectory() as root:
                write_tree(root, SOUND)
                write_tree(root, {path: "// planted\n" + content})
                result = run(root)
                self.assertEqual(result.returncode, 1, result.stdout + result.stderr)
                self.assertIn(path + ":2: #include", result.stdout)
                self.assertIn(message, result.stdout)
                self.assertEqual(len(result.stdout.splitlines()), 1, result.stdout)

    def test_the_readme_holds_the_table_of_the_layer_map(self):
        table = subprocess.run([sys.executable, SCRIPT, "--table"], capture_output=True, text=True, check=True)
        with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
            readme = f.read()
        self.assertTrue(table.stdout.strip() in readme, "README.md's layer table differs from cmake/layers.json "
                        "(scripts/check_layers.py --table prints it)")

    @unittest.skipUnless(shutil.which("cmake") and shutil.which("ninja"), "needs cmake and ninja")
    def test_the_build_itself_refuses_an_include_against_the_map(self):
        for folder, cmake_lists, sources, message in BUILD_CASES:
            with self.subTest(folder=folder, sources=list(sources), refused=bool(message)), \
                    tempfile.TemporaryDirectory() as root:
                write_tree(root, BUILD_TREE)
                write_tree(root, {os.path.join(folder, "CMakeLists.txt"): cmake_lists})
                write_tree(root, {os.path.join(folder, name): text for name, text in sources.items()})
                build = os.path.join(root, "build")
                env = dict(os.environ, CMAKE_CXX_COMPILER_LAUNCHER="")
                configured = subprocess.run(["cmake", "-S", root, "-B", build, "-G", "Ninja"],
                                            capture_output=True, text=True, env=env)
                self.assertEqual(configured.returncode, 0, configured.stdout + configured.stderr)
                built = subprocess.run(["cmake", "--build", build], capture_output=True, text=True, env=env)
                if message is None:
                    self.assertEqual(built.returncode, 0, built.stdout + built.stderr)
                else:
                    self.assertNotEqual(built.returncode, 0, built.stdout + built.stderr)
                    self.assertIn(message, built.stdout + built.stderr)
                    self.assertNotIn("Building CXX object", built.stdout, "the check runs before any compile")

    def test_the_real_tree_passes(self):
        result = run(ROOT)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


if __name__ == "__main__":
    unittest.main()
