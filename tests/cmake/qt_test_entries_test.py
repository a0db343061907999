#!/usr/bin/env python3
"""cmake/TarvoQtTestEntries.cmake on a stand-in QtTest program (a script that answers
"--class FakeTest -datatags" as QtTest does): the entries it writes run every function and data
row of the class exactly once, in the class's order, each entry a run of consecutive ones, a
function whose rows all fall in one entry named alone; a listing that fails, a class without
functions and a row that cannot stand on a command line stop the build with a message.

    qt_test_entries_test.py --source REPO
"""
import argparse
import os
import re
import stat
import subprocess
import sys
import tempfile

# The class's functions and rows as the program lists them.
LISTING = """FakeTest first
FakeTest rows one
FakeTest rows two words
FakeTest rows (three)
FakeTest middle
FakeTest pair left
FakeTest pair right
FakeTest last
"""
UNITS = ["first", "rows:one", "rows:two words", "rows:(three)", "middle", "pair:left",
         "pair:right", "last"]
ROWS = {"rows": 3, "pair": 2}

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def fake_program(folder, listing, status=0):
    path = os.path.join(folder, "fake_tests")
    with open(path, "w") as script:
        script.write("#!/bin/sh\n")
        script.write('[ "$1 $2 $3" = "--class FakeTest -datatags" ] || exit 3\n')
        script.write("cat <<'END'\n" + listing + "END\n")
        script.write(f"exit {status}\n")
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)
    return path


def run_script(source, folder, program, entries):
    config = os.path.join(folder, "config.cmake")
    ctest = os.path.join(folder, "tests.cmake")
    if os.path.exists(ctest):
        os.remove(ctest)
    with open(config, "w") as out:
        out.write(f"""set(TEST_CLASS [==[FakeTest]==])
set(TEST_ENTRIES [==[{entries}]==])
set(TEST_PREFIX [==[xvfb-run;-s;-screen 0 1280x1024x24]==])
set(TEST_ENVIRONMENT [==[QT_QPA_PLATFORM=offscreen;A=b]==])
set(TEST_LABELS [==[concurrency]==])
set(TEST_COST [==[100]==])
set(TEST_NAME [==[fake_tests.FakeTest]==])
set(TEST_WORKING_DIR [==[{folder}]==])
set(CTEST_FILE [==[{ctest}]==])
""")
    done = subprocess.run(
        ["cmake", "-D", f"TEST_EXECUTABLE={program}", "-D", f"CONFIG_FILE={config}", "-P",
         os.path.join(source, "cmake", "TarvoQtTestEntries.cmake")],
        capture_output=True, text=True)
    text = open(ctest).read() if os.path.exists(ctest) else None
    return done, text


def bracket_arguments(line):
    return re.findall(r"\[(=+)\[(.*?)\]\1\]", line)


def entries_of(text):
    """(name, command) of each add_test, and the properties line of each."""
    tests, properties = [], []
    for line in text.splitlines():
        values = [value for _, value in bracket_arguments(line)]
        if line.startswith("add_test("):
            tests.append((values[0], values[1:]))
        elif line.startswith("set_tests_properties("):
            properties.append(line)
    return tests, properties


def expanded(arguments):
    """The units an entry's arguments run: a bare function with rows runs all its rows."""
    units = []
    for argument in arguments:
        if ":" not in argument and argument in ROWS:
            units += [unit for unit in UNITS if unit.startswith(argument + ":")]
        else:
            units.append(argument)
    return units


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory(prefix="qt-test-entries-") as folder:
        program = fake_program(folder, LISTING)

        # Every count of entries, more than the units among them.
        for entries in (1, 2, 3, 5, 20):
            done, text = run_script(args.source, folder, program, entries)
            check(done.returncode == 0, f"{entries} entries: the script failed: {done.stderr}")
            if text is None:
                continue
            tests, properties = entries_of(text)
            wanted = min(entries, len(UNITS))
            check([name for name, _ in tests] ==
                  [f"fake_tests.FakeTest.{n}" for n in range(1, wanted + 1)],
                  f"{entries} entries: names {[name for name, _ in tests]}")
            ran = []
            sizes = []
            for name, command in tests:
                head = ["xvfb-run", "-s", "-screen 0 1280x1024x24", program, "--class",
                        "FakeTest"]
                check(command[:6] == head, f"{name}: command {command}")
                units = expanded(command[6:])
                sizes.append(len(units))
                ran += units
                # A function named alone when all its rows are in the entry, by rows otherwise.
                for function, count in ROWS.items():
                    inside = [unit for unit in units if unit.startswith(function + ":")]
                    if len(inside) == count:
                        check(function in command[6:], f"{name}: {function} not named alone")
            check(ran == UNITS, f"{entries} entries run {ran}")
            check(max(sizes) - min(sizes) <= 1, f"{entries} entries: uneven runs {sizes}")
            check(len(properties) == len(tests) and all(
                "ENVIRONMENT [=[QT_QPA_PLATFORM=offscreen;A=b]=]" in line and
                "LABELS [=[concurrency]=]" in line and "COST 100" in line and
                f"WORKING_DIRECTORY [=[{folder}]=]" in line for line in properties),
                f"{entries} entries: properties {properties}")

        # What stops the build, saying why.
        for what, listing, status, said in (
                ("a failed listing", LISTING, 1, "failed (1)"),
                ("no functions", "Totals: 0 passed\n", 0, "lists no test function"),
                ("a row with a semicolon", "FakeTest rows a;b\n", 0, "cannot be named"),
                ("a row with a bracket", "FakeTest rows [a]\n", 0, "cannot be named")):
            bad = fake_program(folder, listing, status)
            done, text = run_script(args.source, folder, bad, 2)
            # CMake wraps a message's lines.
            message = " ".join(done.stderr.split())
            check(done.returncode != 0 and said in message and text is None,
                  f"{what}: {done.returncode} {done.stderr!r}")

    for failure in failures:
        print("FAILED: " + failure, file=sys.stderr)
    print(f"{'0' if failures else '1'} passed, {1 if failures else 0} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
