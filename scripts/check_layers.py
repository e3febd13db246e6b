#!/usr/bin/env python3
"""Checks includes against the folder rules of the one layer map,
cmake/layers.json.

Who may include whom: windows -> their own core -> common -> outside ->
platform. A file takes the layer of the deepest folder of the map that holds
it and may include its own layer and the layers below; no layer below window
code includes a QtWidgets header; no program folder includes another
program's folder.

  scripts/check_layers.py [ROOT]               every file of ROOT (by default this tree)
  scripts/check_layers.py ROOT --files F...    only the files F (the build's check of a target)
  scripts/check_layers.py --layer FOLDER       the layer's name of FOLDER (for the build)
  scripts/check_layers.py --table              the README's table of the map

Prints one line per violation and exits 1 when there is any.
"""
import argparse
import glob
import json
import os
import re
import sys

MAP_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cmake", "layers.json")


def load_map(path=MAP_FILE):
    with open(path, encoding="utf-8") as f:
        layer_map = json.load(f)
    names = [layer["name"] for layer in layer_map["layers"]]
    folders = []
    for entry in layer_map["folders"]:
        folders.append((entry["folder"], names.index(entry["layer"]), entry.get("program")))
    # Longest folder first: a file takes the layer of the deepest folder that holds it.
    folders.sort(key=lambda f: -len(f[0]))
    return {
        "names": names,
        "says": [layer["says"] for layer in layer_map["layers"]],
        "widgets_from": names.index(layer_map["widgetsFrom"]),
        "folders": folders,
        "entries": layer_map["folders"],
        "unchecked": set(layer_map["unchecked"]),
    }


MAP = load_map()
LAYER_NAMES = MAP["says"]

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
    for folder, layer, program in MAP["folders"]:
        if under(path, folder):
            return (layer, program)
    return None


def violation(source, target):
    """Why the file source may not include target (None when it may)."""
    layer, program = source
    if target == "widgets":
        if layer < MAP["widgets_from"]:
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
                         not (rel == "." and (d in MAP["unchecked"] or d.startswith("build"))))
        for name in sorted(files):
            if name.endswith((".h", ".cpp")):
                yield os.path.normpath(os.path.join(rel, name)).replace(os.sep, "/")


def check_files(root, paths, widgets=None):
    """The violations of the given files (paths relative to root)."""
    widgets = widgets if widgets is not None else widgets_headers()
    problems = []
    for path in paths:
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


def check(root):
    return check_files(root, source_files(root))


def table():
    """The README's table of the folders and their layers, from the map."""
    rows = ["| folder | layer | program | QtWidgets |", "| --- | --- | --- | --- |"]
    for folder, layer, program in sorted(MAP["folders"]):
        rows.append("| `%s` | %s | %s | %s |" % (folder, LAYER_NAMES[layer], program or "",
                                                  "yes" if layer >= MAP["widgets_from"] else "no"))
    return "\n".join(rows)


def main(argv):
    parser = argparse.ArgumentParser(description="Checks includes against the folder rules of cmake/layers.json.")
    parser.add_argument("root", nargs="?", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."),
                        help="the source tree (by default this one)")
    parser.add_argument("--files", nargs="+", metavar="FILE", help="check only these files (as the build does)")
    parser.add_argument("--layer", metavar="FOLDER", help="print the layer of a folder and end")
    parser.add_argument("--table", action="store_true", help="print the README's table of the layers and end")
    args = parser.parse_args(argv[1:])
    root = os.path.abspath(args.root)
    if args.table:
        print(table())
        return 0
    if args.layer is not None:
        found = classify(os.path.normpath(args.layer).replace(os.sep, "/"))
        print(MAP["names"][found[0]] if found else "")
        return 0
    if args.files:
        paths = [os.path.relpath(os.path.abspath(f), root).replace(os.sep, "/") for f in args.files]
        problems = check_files(root, [p for p in paths if p.endswith((".h", ".cpp"))])
    else:
        problems = check(root)
    for p in problems:
        print(p)
    if problems:
        print("check_layers: %d include(s) against the folder rules (cmake/layers.json)" % len(problems),
              file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
