#!/usr/bin/env python3
"""scripts/install_polkit_rule.sh: a valid user gets the rule granting logind's power-off to that
user alone (the file replaced, mode 0644); root, a user with id 0, an empty name and names that
are no plain login names are refused and leave the rules folder as it was.

    install_polkit_rule_test.py --source REPO
"""
import argparse
import os
import stat
import subprocess
import sys
import tempfile

FAILURES = []


def check(condition, message):
    if not condition:
        FAILURES.append(message)


def install(source, user, folder):
    return subprocess.run(["bash", os.path.join(source, "scripts", "install_polkit_rule.sh"), user,
                           folder], capture_output=True, text=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", required=True)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as folder:
        rule = os.path.join(folder, "49-tarvo-power-off.rules")

        # A valid user, twice: the second replaces the first.
        for user in ("nobody", "operator_1"):
            result = install(args.source, user, folder)
            check(result.returncode == 0, f"{user}: refused: {result.stderr}")
            text = open(rule).read() if os.path.exists(rule) else ""
            check(f'action.id == "org.freedesktop.login1.power-off" && subject.user == "{user}"'
                  in text, f"{user}: the rule does not grant power-off to {user}: {text!r}")
            check(text.count("polkit.Result.YES") == 1 and "@USER@" not in text,
                  f"{user}: the rule grants more than that: {text!r}")
            check(os.path.exists(rule) and stat.S_IMODE(os.stat(rule).st_mode) == 0o644,
                  f"{user}: the rule is not mode 0644")
        check(sorted(os.listdir(folder)) == ["49-tarvo-power-off.rules"],
              f"other files left: {os.listdir(folder)}")

        # Refused names leave the installed rule untouched.
        before = open(rule).read()
        uid0 = subprocess.run(["getent", "passwd"], capture_output=True, text=True).stdout
        zero = [line.split(":")[0] for line in uid0.splitlines()
                if line.split(":")[2:3] == ["0"] and line.split(":")[0] != "root"]
        refused = ["root", "", "Root", "-rf", "a b", 'x"||true||"', "a/b", "x\nroot", "é",
                   "a" * 33, "$(id)", "../x"] + zero
        for user in refused:
            result = install(args.source, user, folder)
            check(result.returncode != 0 and result.stderr.strip(),
                  f"{user!r}: not refused with a message ({result.returncode})")
            check(open(rule).read() == before, f"{user!r}: the rule changed")
        check(sorted(os.listdir(folder)) == ["49-tarvo-power-off.rules"],
              f"files left after refusals: {os.listdir(folder)}")

        # A folder that does not exist (polkit not installed) is refused too.
        result = install(args.source, "nobody", os.path.join(folder, "missing"))
        check(result.returncode != 0 and "no folder" in result.stderr, "a missing folder")

    for failure in FAILURES:
        print("FAILED: " + failure, file=sys.stderr)
    print(f"{0 if FAILURES else 1} passed, {1 if FAILURES else 0} failed")
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main())
