#!/usr/bin/env python3
"""Checks the dependencies between the project's targets against README.md.

Each folder of the project is one CMake target. While configuring, CMake writes
<build>/tarvo_layers.txt: one line per target, "target|folder|dependency,dependency,...".
README.md holds the "may use" table: one row per library target, with the columns "target",
"folder" and "may use" (in any order, beside others): "| `target` | `folder/` | `used`, `used` |",
naming the targets it may use; it may use what those may use in turn. The
check answers a violation for

- a library target without a row, a row of a target the build does not have, a row whose folder
  is not the target's, or a "may use" entry that names no target of the build;
- a dependency (target_link_libraries) of a library target on another target of the project
  that its row does not allow, and an include of the headers of another target's folder that
  its row does not allow: a new dependency needs a change of the table first;
- an include of a project folder that the target (a test program too) does not depend on,
  directly or through its dependencies;
- a level written beside a folder's add_subdirectory ("# level N") that does not lie above the
  level of every folder it depends on;
- an include that a "never uses" rule forbids (NEVER_USES), whatever the table allows: the
  screens see the machine object only through the adapters the composition root makes.

    check_layers.py <build folder>     check the tree; exit 1 on a violation
    check_layers.py --self-test        show that planted violations are caught
"""

import os
import re
import sys
import tempfile

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]+"([^"]+)"', re.MULTILINE)
LEVEL = re.compile(r'^\s*add_subdirectory\(\s*([^\s)]+)\s*\)\s*#\s*level\s+(\d+)', re.MULTILINE)
NAME = re.compile(r"`([^`]+)`")
SOURCE_ENDINGS = (".h", ".hpp", ".cpp", ".cc", ".c")
# Folders whose targets are test, fuzz and benchmark programs: they may use what they test and
# have no row in the table.
PROGRAM_FOLDERS = ("tests", "fuzz", "bench")
TABLE_HEADER = ["target", "folder", "may use"]
# "Never uses" rules on includes: (files under this folder, except under these folders, never
# include headers under this folder).
NEVER_USES = [("UI", ("UI/App",), "src/machine/model")]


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


def read_table(path):
    """target -> (folder, [targets it may use]) from the "may use" table of the README."""
    table = {}
    in_table = False
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line.startswith("|"):
                if in_table:
                    break
                continue
            cells = [c.strip() for c in line.strip("|").split("|")]
            if all(name in cells for name in TABLE_HEADER):
                # The table may carry further columns (what a folder holds); its own three are
                # found by their headings.
                columns = [cells.index(name) for name in TABLE_HEADER]
                in_table = True
                continue
            if not in_table or set(line) <= set("|-: "):
                continue
            target_cell, folder_cell, uses_cell = (
                cells[i] if i < len(cells) else "" for i in columns)
            targets = NAME.findall(target_cell)
            folders = NAME.findall(folder_cell)
            uses = NAME.findall(uses_cell)
            if len(targets) != 1:
                continue
            folder = folders[0].rstrip("/") if folders else ""
            table[targets[0]] = (folder, uses)
    return table


def is_library(folder):
    return folder.split("/")[0] not in PROGRAM_FOLDERS


def closure(start, edges):
    """Every name reachable from start through edges (name -> [names]), start included."""
    seen = set()
    stack = [start]
    while stack:
        t = stack.pop()
        if t in seen:
            continue
        seen.add(t)
        stack.extend(edges.get(t, []))
    return seen


def allowed_folders(target, layers):
    """The folders whose headers the target may include: its own and its dependencies'."""
    reached = closure(target, {t: deps for t, (_, deps) in layers.items()})
    return {layers[t][0] for t in reached if t in layers}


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


def includes(root, folder):
    """(file name, line, included path) of every quoted include of the folder's own files."""
    directory = os.path.join(root, folder)
    if not os.path.isdir(directory):
        return
    for name in sorted(os.listdir(directory)):
        path = os.path.join(directory, name)
        if not name.endswith(SOURCE_ENDINGS) or not os.path.isfile(path):
            continue
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for match in INCLUDE.finditer(text):
            yield name, text.count("\n", 0, match.start()) + 1, match.group(1)


def check_levels(layers, levels):
    problems = []
    for target, (folder, deps) in sorted(layers.items()):
        for dep in deps:
            if dep not in layers or folder not in levels:
                continue
            dep_folder = layers[dep][0]
            if dep_folder in levels and levels[dep_folder] >= levels[folder]:
                problems.append(
                    f"{folder}: level {levels[folder]} depends on {dep_folder} at level "
                    f"{levels[dep_folder]}; a folder's level must lie above its dependencies'")
    return problems


def check_table(root, layers, table):
    """The rows of the table against the build, and every dependency against the rows."""
    problems = []
    libraries = {t for t, (folder, _) in layers.items() if is_library(folder)}
    target_of_folder = {folder: t for t, (folder, _) in layers.items()}
    for target in sorted(set(table) - set(layers)):
        problems.append(f"README.md: the \"may use\" table has a row for {target}, which the "
                        f"build does not have")
    for target, (folder, uses) in sorted(table.items()):
        if target in layers and folder != layers[target][0]:
            problems.append(f"README.md: the row of {target} names the folder {folder}/, but the "
                            f"target is built from {layers[target][0]}/")
        for used in uses:
            if used not in layers:
                problems.append(f"README.md: the row of {target} names {used}, which the build "
                                f"does not have")
    may_use = {t: uses for t, (_, uses) in table.items()}
    for target in sorted(libraries):
        folder, deps = layers[target]
        if target not in table:
            problems.append(f"{folder}/: {target} has no row in README.md's \"may use\" table; "
                            f"add one naming the targets it may use")
            continue
        allowed = closure(target, may_use)
        listed = ", ".join(table[target][1]) or "nothing"
        advice = (f"{target} may use {listed} (and what those may use); a new dependency needs "
                  f"a change of README.md's \"may use\" table")
        for dep in deps:
            if dep in layers and dep not in allowed:
                problems.append(f"{folder}/CMakeLists.txt: {target} links {dep}, which the table "
                                f"does not allow: {advice}")
        for name, line, included in includes(root, folder):
            owner = target_of_folder.get(os.path.dirname(included))
            if owner is not None and owner not in allowed:
                problems.append(f"{folder}/{name}:{line}: {target} includes \"{included}\" of "
                                f"{owner}, which the table does not allow: {advice}")
    return problems


def check_includes(root, layers):
    """Every include of a project folder lies in a folder the target depends on."""
    owned = {folder for folder, _ in layers.values()}
    problems = []
    for target, (folder, _) in sorted(layers.items()):
        allowed = allowed_folders(target, layers)
        for name, line, included in includes(root, folder):
            directory = os.path.dirname(included)
            if directory in owned and directory not in allowed:
                problems.append(
                    f"{folder}/{name}:{line}: {target} includes \"{included}\", "
                    f"but does not depend on the target of {directory}/")
    return problems


def check_never_uses(root, rules):
    """Every include against the "never uses" rules."""
    problems = []
    for under, allowed, forbidden in rules:
        top = os.path.join(root, under)
        for directory, subdirs, _ in os.walk(top):
            subdirs.sort()
            folder = os.path.relpath(directory, root)
            if any(folder == a or folder.startswith(a + "/") for a in allowed):
                subdirs[:] = []
                continue
            for name, line, included in includes(root, folder):
                if not included.startswith(forbidden + "/"):
                    continue
                problems.append(f"{folder}/{name}:{line}: includes \"{included}\"; no file under "
                                f"{under}/ outside {', '.join(a + '/' for a in allowed)} includes "
                                f"{forbidden}/ (its adapter is made there)")
    return problems


def check(root, layers, levels=None, table=None, rules=()):
    """Answers the list of violations as text lines."""
    problems = check_levels(layers, levels or {})
    if table is not None:
        problems += check_table(root, layers, table)
    return problems + check_includes(root, layers) + check_never_uses(root, rules)


def self_test():
    """Plants violations in a small tree and expects each to be reported."""
    with tempfile.TemporaryDirectory() as root:
        for folder, text in [("low", '#include "low/A.h"\n'),
                             ("mid", '#include "low/A.h"\n'),
                             ("high", '#include "mid/M.h"\n#include "high/B.h"\n')]:
            os.makedirs(os.path.join(root, folder))
            with open(os.path.join(root, folder, "X.cpp"), "w", encoding="utf-8") as f:
                f.write(text)
        layers = {"low": ("low", []), "mid": ("mid", ["low"]), "high": ("high", ["mid"])}
        table = {"low": ("low", []), "mid": ("mid", ["low"]), "high": ("high", ["mid"])}
        if check(root, layers, table=table):
            print("self-test: a clean tree was reported:", check(root, layers, table=table))
            return 1
        with open(os.path.join(root, "low", "Y.cpp"), "w", encoding="utf-8") as f:
            f.write('#include "high/B.h"\n')
        problems = check(root, layers)
        if len(problems) != 1 or "low/Y.cpp:1" not in problems[0]:
            print("self-test: the planted upward include was not reported:", problems)
            return 1
        os.remove(os.path.join(root, "low", "Y.cpp"))
        levels = {"low": 2, "mid": 3, "high": 1}
        if not any("level 1 depends on mid" in p for p in check(root, layers, levels)):
            print("self-test: a dependency on a higher level was not reported")
            return 1
        # The table lets high use mid only; mid's own dependency on low makes low reachable.
        with open(os.path.join(root, "high", "Z.cpp"), "w", encoding="utf-8") as f:
            f.write('#include "low/A.h"\n')
        if check(root, layers, table=table):
            print("self-test: an include allowed through the table was reported")
            return 1
        narrow = dict(table, mid=("mid", []))
        problems = check(root, layers, table=narrow)
        if not any("mid/CMakeLists.txt: mid links low" in p for p in problems) or not any(
                "mid/X.cpp:1: mid includes \"low/A.h\" of low" in p for p in problems):
            print("self-test: a dependency the table does not allow was not reported:", problems)
            return 1
        missing = {t: row for t, row in table.items() if t != "high"}
        if not any("high has no row" in p for p in check(root, layers, table=missing)):
            print("self-test: a target without a row was not reported")
            return 1
        # high may use low through mid, but a rule says nothing under high/ outside high/root
        # includes low/.
        rules = [("high", ("high/root",), "low")]
        os.makedirs(os.path.join(root, "high", "root"))
        with open(os.path.join(root, "high", "root", "R.cpp"), "w", encoding="utf-8") as f:
            f.write('#include "low/A.h"\n')
        problems = check_never_uses(root, rules)
        if len(problems) != 1 or "high/Z.cpp:1" not in problems[0]:
            print("self-test: the include a \"never uses\" rule forbids was not reported "
                  "(or its allowed folder was):", problems)
            return 1
    print("self-test: a planted upward include, a dishonest level, a dependency the table does "
          "not allow, a target without a row and an include a \"never uses\" rule forbids are "
          "reported")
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
    table = read_table(os.path.join(root, "README.md"))
    if not table:
        print("README.md has no \"may use\" table (| target | folder | may use |)")
        return 1
    layers = read_layers(layers_file)
    problems = check(root, layers, read_levels(root), table, NEVER_USES)
    for p in problems:
        print(p)
    if problems:
        print(f"{len(problems)} violation(s) of the layers")
        return 1
    print(f"layers: {len(layers)} targets, {len(table)} rows of the \"may use\" table, every "
          f"dependency allowed")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
