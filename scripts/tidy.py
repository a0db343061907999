#!/usr/bin/env python3
"""Runs clang-tidy with the checked-in .clang-tidy on the product's changed C++ sources.

The changed sources: the product's .cpp files (all but those under tests/, bench/, fuzz/) that
differ from the base, changed in the work tree or new, and for a changed header the .cpp file of
the same name beside it. The base: the merge base with the branch main, on another branch; on
main itself its last commit's first parent (what the last commit or merge brought; without one,
the work tree's changes alone). Each source is checked alone, as the build compiles it without
its unity batches, over a compilation database configured (never built) in build/tidy. Any
finding fails the run (exit 1), a source that does not compile alone among them; a function over
the size cap that scripts/ui_sizes_allow.txt allows for now is accepted, as `ui_sizes.py
--check` accepts it.

    python3 scripts/tidy.py                  the changed sources
    python3 scripts/tidy.py --base REF       the sources changed since REF
    python3 scripts/tidy.py FILE...          these sources
"""

import argparse
import concurrent.futures
import json
import os
import re
import shutil
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, "build", "tidy")
NOT_PRODUCT = ("tests/", "bench/", "fuzz/", "build")
FINDING = re.compile(r"^(/[^:]+):(\d+):(\d+): (warning|error): (.*) \[([\w.,-]+)\]$")
FUNCTION_SIZE = re.compile(r"function '([^']+)' exceeds recommended size")


def git(*args):
    return subprocess.run(["git", *args], cwd=ROOT, capture_output=True, text=True)


def default_base():
    head = git("rev-parse", "HEAD").stdout.strip()
    main = git("rev-parse", "--verify", "-q", "main").stdout.strip()
    if main and main != head:
        base = git("merge-base", "HEAD", "main").stdout.strip()
        if base:
            return base
    parent = git("rev-parse", "--verify", "-q", "HEAD~1").stdout.strip()
    return parent or None


def changed_files(base):
    names = set()
    if base is None:
        print("tidy: no commit before this one (a shallow clone?): the work tree's changes only")
    else:
        names.update(git("diff", "--name-only", "--diff-filter=d", base).stdout.split())
    names.update(git("diff", "--name-only", "--diff-filter=d", "HEAD").stdout.split())
    names.update(git("ls-files", "--others", "--exclude-standard").stdout.split())
    return names


def configure():
    """The compilation database of every source compiled alone, in build/tidy."""
    command = ["cmake", "-S", ROOT, "-B", BUILD, "-DTARVO_UNITY=OFF", "-DCMAKE_BUILD_TYPE=Debug",
               "-DCMAKE_EXPORT_COMPILE_COMMANDS=ON"]
    if not os.path.isfile(os.path.join(BUILD, "CMakeCache.txt")):
        command += ["-G", "Ninja"]
    run = subprocess.run(command, capture_output=True, text=True)
    if run.returncode != 0:
        print(run.stdout + run.stderr)
        return None
    with open(os.path.join(BUILD, "compile_commands.json"), encoding="utf-8") as f:
        return {os.path.relpath(e["file"], ROOT) for e in json.load(f)}


def sources_of(names, database):
    sources = set()
    for name in names:
        if name.startswith(NOT_PRODUCT):
            continue
        stem, ending = os.path.splitext(name)
        if ending in (".h", ".hpp"):
            name = stem + ".cpp"
        if name in database:
            sources.add(name)
    return sorted(sources)


def allowed_functions():
    """(path, name) of the functions scripts/ui_sizes_allow.txt allows over the cap."""
    allowed = set()
    path = os.path.join(ROOT, "scripts", "ui_sizes_allow.txt")
    if os.path.isfile(path):
        with open(path, encoding="utf-8") as f:
            for line in f:
                text = line.split("#", 1)[0].split()
                if len(text) == 3 and text[0] == "function" and ":" in text[1]:
                    file, name = text[1].split(":", 1)
                    allowed.add((file, name.split("::")[-1]))
    return allowed


def tidy(source):
    run = subprocess.run(["clang-tidy", "-p", BUILD, "--quiet", os.path.join(ROOT, source)],
                         cwd=ROOT, capture_output=True, text=True)
    return source, run.returncode, run.stdout, run.stderr


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--base", help="the commit the sources changed since")
    parser.add_argument("files", nargs="*")
    args = parser.parse_args()
    if shutil.which("clang-tidy") is None:
        print("clang-tidy is not installed (scripts/setup.sh installs it)")
        return 2
    database = configure()
    if database is None:
        print("tidy: the compilation database could not be configured")
        return 2
    names = args.files or changed_files(args.base or default_base())
    sources = sources_of(names, database)
    allowed = allowed_functions()
    findings = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 2) as pool:
        for source, status, out, err in pool.map(tidy, sources):
            found = False
            for line in out.splitlines():
                m = FINDING.match(line)
                if m is None:
                    continue
                found = True
                file = os.path.relpath(m.group(1), ROOT)
                size = FUNCTION_SIZE.match(m.group(5))
                if m.group(6) == "readability-function-size" and size and \
                        (file, size.group(1)) in allowed:
                    continue
                findings.append(f"{file}:{m.group(2)}:{m.group(3)}: {m.group(5)} [{m.group(6)}]")
            if status != 0 and not found:
                findings.append(f"{source}: clang-tidy failed: {(err or out).strip()[:400]}")
    for line in sorted(set(findings)):
        print(line)
    if findings:
        print(f"tidy: {len(set(findings))} finding(s) in {len(sources)} changed source(s)")
        return 1
    print(f"tidy: {len(sources)} changed source(s), no findings")
    return 0


if __name__ == "__main__":
    sys.exit(main())
