#!/usr/bin/env python3
"""Checks every include of the source tree against the folder rules.

Who may include whom: windows -> their own core -> common -> outside ->
platform. The platform core, outside/ and the program cores include no
QtWidgets header, nor does common/'s core; platform/controls,
platform/widgets, platform/testing/widgets, common/windows and
outside/plugins/windows are the window side of their layers, which only window
code and the programs may use; no program folder includes another program's
folder.

  scripts/check_layers.py [ROOT]     (ROOT: the source tree, by default this one)

Prints one line per violation and exits 1 when there is any.
"""
import glob
import os
import re
import sys

PROGRAMS = ["flashwizard", "balancing", "configbuilder", "mainmenu"]
CORES = {"flashwizard": "flashwizard/engine", "balancing": "balancing/core",
         "configbuilder": "configbuilder/workspace"}
WINDOWS = {"flashwizard": "flashwizard/wizard", "balancing": "balancing/views",
           "configbuilder": "configbuilder/windows", "mainmenu": "mainmenu"}
WINDOW_SIDE = ["platform/controls", "platform/widgets", "platform/testing/widgets", "common/windows",
               "outside/plugins/windows"]
SKIPPED_DIRS = {"build", "bench", "demo"}  # built output; tools that may use every layer

# Layers, from the bottom. A folder may include its own layer's folders and
# the layers below, with the exceptions checked in violation().
PLATFORM, OUTSIDE, COMMON, CORE, WINDOW, PROGRAM = range(6)
LAYER_NAMES = ["the platform core", "outside/", "common/", "a program core", "window code", "a program"]

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')

# Used when no Qt installation is found: the usual QtWidgets classes.
FALLBACK_WIDGETS = {
    "QAbstractButton", "QAction", "QApplication", "QBoxLayout", "QButtonGroup", "QCheckBox", "QComboBox",
    "QDialog", "QDialogButtonBox", "QFileDialog", "QFormLayout", "QFrame", "QGridLayout", "QGroupBox",
    "QHBoxLayout", "QHeaderView", "QLabel", "QLayout", "QLineEdit", "QListWidget", "QMainWindow", "QMenu",
    "QMessageBox", "QProgressBar", "QPushButton", "QRadioButton", "QScrollArea", "QSpinBox", "QStackedWidget",
    "QTabWidget", "QTableWidget", "QTextEdit", "QToolButton", "QTreeView", "QTreeWidget", "QVBoxLayout",
    "QWidget",
}


def widgets_headers():
    """The names of the QtWidgets headers of the installed Qt."""
    for pattern in ("/usr/include/*/qt6/QtWidgets", "/usr/include/qt6/QtWidgets", "/usr/local/include/qt6/QtWidgets"):
        for folder in glob.glob(pattern):
            names = set(os.listdir(folder))
            if names:
                return names
    return FALLBACK_WIDGETS | {name.lower() + ".h" for name in FALLBACK_WIDGETS}


def under(path, folder):
    return path == folder or path.startswith(folder + "/")


def classify(path):
    """(layer, program) of a file or folder path relative to the root; None
    for what the rules leave alone."""
    if any(under(path, side) for side in WINDOW_SIDE):
        return (WINDOW, None)
    if under(path, "platform"):
        return (PLATFORM, None)
    if under(path, "outside"):
        return (OUTSIDE, None)
    if under(path, "common"):
        return (COMMON, None)
    for program in PROGRAMS:
        if program in CORES and under(path, CORES[program]):
            return (CORE, program)
        if program != "mainmenu" and under(path, WINDOWS[program]):
            return (WINDOW, program)
        if under(path, program):
            # mainmenu is all window code; another program's own folder holds
            # its main and its program-level tests.
            return (WINDOW, program) if program == "mainmenu" else (PROGRAM, program)
    return None


def violation(source, target):
    """Why the file source may not include target (None when it may)."""
    layer, program = source
    if target == "widgets":
        if layer in (PLATFORM, OUTSIDE, COMMON, CORE):
            return "a file of %s includes a QtWidgets header" % LAYER_NAMES[layer]
        return None
    target_layer, target_program = target
    if target_program and program != target_program:
        if program:
            return "the %s folder includes another program's folder (%s)" % (program, target_program)
        return "%s includes a program's folder (%s)" % (LAYER_NAMES[layer], target_program)
    if target_layer > layer:
        return "%s includes %s, a layer above it" % (LAYER_NAMES[layer], LAYER_NAMES[target_layer])
    return None


def source_files(root):
    for folder, dirs, files in os.walk(root):
        rel = os.path.relpath(folder, root)
        dirs[:] = sorted(d for d in dirs if not d.startswith(".") and
                         not (rel == "." and (d in SKIPPED_DIRS or d.startswith("build"))))
        for name in sorted(files):
            if name.endswith((".h", ".cpp")):
                yield os.path.normpath(os.path.join(rel, name)).replace(os.sep, "/")


def check(root):
    widgets = widgets_headers()
    problems = []
    for path in source_files(root):
        source = classify(path)
        if source is None:
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                kind, name = m.groups()
                target = None
                if kind == "<" and (name.split("/", 1)[0] == "QtWidgets" or name in widgets):
                    target = "widgets"
                elif kind == '"':
                    here = os.path.normpath(os.path.join(os.path.dirname(path), name)).replace(os.sep, "/")
                    # Relative to the including file where that file is
                    # there, else from the root, as the build looks them up.
                    if os.path.exists(os.path.join(root, here)):
                        target = classify(here)
                    else:
                        target = classify(os.path.normpath(name).replace(os.sep, "/"))
                if target is None:
                    continue
                why = violation(source, target)
                if why:
                    problems.append("%s:%d: #include %s%s%s: %s" %
                                    (path, number, kind, name, ">" if kind == "<" else '"', why))
    return problems


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    problems = check(os.path.abspath(root))
    for p in problems:
        print(p)
    if problems:
        print("check_layers: %d include(s) against the folder rules" % len(problems), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
