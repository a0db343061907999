#!/usr/bin/env python3
"""Shortens a lab day that broke a rule to a few steps that still break it: the failed day's
recorded choices (FAILED/choices.json, up to the step that broke the rule) are walked again
with steps left out (labday.py --replay … --drop …), by delta debugging: halves, then smaller
parts, are tried alone and left out, and whatever still breaks the same rule is kept. Each try
is a day of its own (a fresh data folder, plcsim and Tarvo) on the X display, one after the
other; run it under Xvfb, as labday.py. It stops after --max-runs days.

    labday_shrink.py --failed FOLDER --bin BUILD/bin --source REPO --output FOLDER2
                     [--simtime-page TOOL] [--labhost PROGRAM] [--max-runs N]

FOLDER2 gets every try (try-<n>/), and shrunk.json with shrunk-steps.txt: the shortest failing
walk's own choices (labday.py --replay FOLDER2/shrunk.json breaks the rule again, as far as the
program answers alike) and its steps."""
import argparse
import json
import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))


def broken_rule(folder):
    """The rule a day's broken.txt names, or None when the day broke none."""
    try:
        with open(os.path.join(folder, "broken.txt")) as report:
            lines = report.read().splitlines()
    except OSError:
        return None
    return lines[2].split(":")[0] if len(lines) > 2 else None


def as_ranges(numbers):
    """Step numbers as --drop's text: "2..5,9"."""
    parts, numbers = [], sorted(numbers)
    start = None
    for index, number in enumerate(numbers):
        if start is None:
            start = number
        if index + 1 == len(numbers) or numbers[index + 1] != number + 1:
            parts.append(str(start) if start == number else f"{start}..{number}")
            start = None
    return ",".join(parts)


class Shrinker:
    def __init__(self, args, recorded, rule):
        self.args = args
        self.recorded = recorded
        self.rule = rule
        self.runs = 0
        self.results = {}
        self.best = None

    def breaks(self, kept):
        """Whether walking only the kept steps (their numbers in the failed day) breaks the
        rule; each set is walked once."""
        key = tuple(kept)
        if key in self.results:
            return self.results[key]
        if self.runs >= self.args.max_runs:
            return False
        self.runs += 1
        folder = os.path.join(self.args.output, f"try-{self.runs}")
        shutil.rmtree(folder, ignore_errors=True)
        dropped = set(range(1, len(self.recorded["steps"]) + 1)) - set(kept)
        command = [sys.executable, os.path.join(HERE, "labday.py"), "--bin", self.args.bin,
                   "--source", self.args.source, "--output", folder,
                   "--replay", self.args.choices]
        if dropped:
            command.append("--drop=" + as_ranges(dropped))
        if self.args.simtime_page:
            command += ["--simtime-page", self.args.simtime_page]
        if self.args.labhost:
            command += ["--labhost", self.args.labhost]
        with open(os.path.join(self.args.output, f"try-{self.runs}.log"), "w") as log:
            subprocess.run(command, stdout=log, stderr=subprocess.STDOUT,
                           stdin=subprocess.DEVNULL)
        found = broken_rule(folder)
        result = found == self.rule
        self.results[key] = result
        print(f"try {self.runs}: {len(kept)} steps ({as_ranges(kept) or 'none'}) -> "
              f"{found or 'no rule broken'}", flush=True)
        if result:
            # The day ends at the step that broke the rule: the steps after it were not walked.
            with open(os.path.join(folder, "choices.json")) as file:
                walked = list(kept)[:len(json.load(file)["steps"])]
            if self.best is None or len(walked) <= len(self.best[0]):
                self.best = (walked, folder)
        return result

    def shrink(self, steps):
        """Delta debugging (ddmin) over the step numbers: the smallest failing set found."""
        parts = 2
        while len(steps) >= 2 and self.runs < self.args.max_runs:
            size = -(-len(steps) // parts)
            chunks = [steps[i:i + size] for i in range(0, len(steps), size)]
            smaller = None
            for chunk in chunks:
                if self.breaks(chunk):
                    smaller, parts = chunk, 2
                    break
            if smaller is None and len(chunks) > 2:
                for index in range(len(chunks)):
                    rest = [n for i, chunk in enumerate(chunks) if i != index for n in chunk]
                    if self.breaks(rest):
                        smaller, parts = rest, max(parts - 1, 2)
                        break
            if smaller is not None:
                # A day that broke the rule before its last kept step walked only a prefix.
                walked = self.best[0]
                steps = walked if set(walked) <= set(smaller) else smaller
                continue
            if parts >= len(steps):
                break
            parts = min(parts * 2, len(steps))
        return steps


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--failed", required=True, help="the failed day's output folder")
    parser.add_argument("--bin", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--output", required=True)
    parser.add_argument("--simtime-page")
    parser.add_argument("--labhost", help="the lab-host program, as labday.py takes it")
    parser.add_argument("--max-runs", type=int, default=30)
    args = parser.parse_args()
    for name in ("failed", "bin", "source", "output", "simtime_page", "labhost"):
        if getattr(args, name):
            setattr(args, name, os.path.abspath(getattr(args, name)))
    os.makedirs(args.output, exist_ok=True)
    rule = broken_rule(args.failed)
    if rule is None:
        print(f"{args.failed} broke no rule: nothing to shrink", file=sys.stderr)
        return 2
    args.choices = os.path.join(args.output, "failed-choices.json")
    shutil.copyfile(os.path.join(args.failed, "choices.json"), args.choices)
    with open(args.choices) as file:
        recorded = json.load(file)
    steps = list(range(1, len(recorded["steps"]) + 1))
    shrinker = Shrinker(args, recorded, rule)
    print(f"{rule} broken after {len(steps)} steps; walking them again", flush=True)
    if not shrinker.breaks(steps):
        print("the full walk did not break the rule again: the fault needs what the program "
              "answered that day", file=sys.stderr)
        return 1
    shrinker.shrink(steps)
    kept, folder = shrinker.best
    shutil.copyfile(os.path.join(folder, "choices.json"), os.path.join(args.output, "shrunk.json"))
    shutil.copyfile(os.path.join(folder, "steps.txt"),
                    os.path.join(args.output, "shrunk-steps.txt"))
    print(f"shrunk from {len(steps)} steps to {len(kept)} ({as_ranges(kept)} of the failed day) "
          f"in {shrinker.runs} days; {rule}; {os.path.join(args.output, 'shrunk.json')}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
