#!/usr/bin/env python3
"""Checks that every target includes only headers of the folders it depends on.

Each folder of the project is one CMake target. While configuring, CMake writes
<build>/tarvo_layers.txt: one line per target, "target|folder|dependency,dependency,...".
A target may include the headers of its own folder and of the folders of every target it
depends on, directly or through them. Any other include of a project folder is a layer
violation: usually an include that points upward, which is a design error, not a shortcut.
The level written beside a folder's add_subdirectory ("# level N") must lie above the level
of every folder it depends on.

    check_layers.py <build folder>     check the tree; exit 1 on a violation
    check_layers.py --self-test        show that a planted upward include is caught
"""

import os
import re
import sys
import tempfile

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)
LEVEL = re.compile(r'^\s*add_subdirectory\(\s*([^\s)]+)\s*\)\s*#\s*level\s+(\d+)', re.MULTILINE)
SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".cc", ".c")


def read_layers(path):
    """target -> (folder, [dependencies]) from the file CMake wrote."""
    layers = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line:
                continue
            target, folder, deps = line.split("|")
            layers[target] = (folder, [d for d in deps.split(",") if d])
    return layers


def allowed_folders(target, layers):
    """The folders whose headers the target may include: its own and its dependencies'."""
    seen = set()
    stack = [target]
    while stack:
        t = stack.pop()
        if t in seen or t not in layers:
            continue
        seen.add(t)
        stack.extend(layers[t][1])
    return {layers[t][0] for t in seen}


def read_levels(root):
    """folder -> level, from the "# level N" comments beside add_subdirectory lines."""
    levels = {}
    for directory, subdirs, files in os.walk(root):
        subdirs[:] = [d for d in subdirs if not d.startswith(".") and d != "build"]
        if "CMakeLists.txt" not in files:
            continue
        with open(os.path.join(directory, "CMakeLists.txt"), encoding="utf-8") as f:
            text = f.read()
        for match in LEVEL.finditer(text):
            folder = os.path.relpath(os.path.join(directory, match.group(1)), root)
            levels[folder] = int(match.group(2))
    return levels


def check(root, layers, levels=None):
    """Answers the list of violations as text lines."""
    folder_of_target = {t: folder for t, (folder, _) in layers.items()}
    owned = set(folder_of_target.values())
    problems = []
    levels = levels or {}
    for target, (folder, deps) in sorted(layers.items()):
        for dep in deps:
            if dep not in layers or folder not in levels:
                continue
            dep_folder = layers[dep][0]
            if dep_folder in levels and levels[dep_folder] >= levels[folder]:
                problems.append(
                    f"{folder}: level {levels[folder]} depends on {dep_folder} at level "
                    f"{levels[dep_folder]}; a folder's level must lie above its dependencies'")
    for target, folder in sorted(folder_of_target.items()):
        allowed = allowed_folders(target, layers)
        directory = os.path.join(root, folder)
        if not os.path.isdir(directory):
            continue
        for name in sorted(os.listdir(directory)):
            path = os.path.join(directory, name)
            if not name.endswith(SOURCE_ENDINGS) or not os.path.isfile(path):
                continue
            with open(path, encoding="utf-8", errors="replace") as f:
                text = f.read()
            for match in INCLUDE.finditer(text):
                included = os.path.dirname(match.group(1))
                if included in owned and included not in allowed:
                    line = text.count("\n", 0, match.start()) + 1
                    problems.append(
                        f"{folder}/{name}:{line}: {target} includes \"{match.group(1)}\", "
                        f"but does not depend on the target of {included}/")
    return problems


def self_test():
    """Plants an upward include in a small tree and expects it to be reported."""
    with tempfile.TemporaryDirectory() as root:
        for folder, text in [("low", '#include "low/A.h"\n'),
                             ("high", '#include "low/A.h"\n#include "high/B.h"\n')]:
            os.makedirs(os.path.join(root, folder))
            with open(os.path.join(root, folder, "X.cpp"), "w", encoding="utf-8") as f:
                f.write(text)
        layers = {"low": ("low", []), "high": ("high", ["low"])}
        if check(root, layers):
            print("self-test: a clean tree was reported")
            return 1
        with open(os.path.join(root, "low", "Y.cpp"), "w", encoding="utf-8") as f:
            f.write('#include "high/B.h"\n')
        problems = check(root, layers)
        if len(problems) != 1 or "low/Y.cpp:1" not in problems[0]:
            print("self-test: the planted upward include was not reported:", problems)
            return 1
        levels = {"low": 2, "high": 1}
        if not any("level 1 depends on low" in p for p in check(root, layers, levels)):
            print("self-test: a dependency on a higher level was not reported")
            return 1
    print("self-test: a planted upward include and a dishonest level are reported")
    return 0


def main(argv):
    if len(argv) == 2 and argv[1] == "--self-test":
        return self_test()
    if len(argv) != 2:
        print(__doc__)
        return 2
    layers_file = os.path.join(argv[1], "tarvo_layers.txt")
    if not os.path.isfile(layers_file):
        print(f"{layers_file} is missing: configure the build first")
        return 2
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    problems = check(root, read_layers(layers_file), read_levels(root))
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} include(s) cross the layers")
        return 1
    print(f"layers: {len(read_layers(layers_file))} targets, no include crosses the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
