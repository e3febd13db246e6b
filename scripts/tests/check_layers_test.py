#!/usr/bin/env python3
"""The include check (scripts/check_layers.py) on small planted trees and on
the real one."""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "check_layers.py")
ROOT = os.path.join(HERE, "..", "..")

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

    def test_the_real_tree_passes(self):
        result = run(ROOT)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)


if __name__ == "__main__":
    unittest.main()
