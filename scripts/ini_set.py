#!/usr/bin/env python3
"""Sets keys of an ini file in place, keeping every other line:
ini_set.py FILE SECTION KEY VALUE [SECTION KEY VALUE ...]. Names are matched without case."""
import os
import sys


def main(argv):
    path, triples = argv[1], argv[2:]
    if len(triples) % 3:
        sys.exit(__doc__)
    lines = open(path, encoding="utf-8").read().splitlines() if os.path.exists(path) else []
    for i in range(0, len(triples), 3):
        section, key, value = triples[i:i + 3]
        current, start, end, done = None, None, len(lines), False
        for n, line in enumerate(lines):
            text = line.strip()
            if text.startswith("[") and text.endswith("]"):
                if current is not None and current.lower() == section.lower():
                    end = n
                    break
                current = text[1:-1]
                if current.lower() == section.lower():
                    start = n
                continue
            if start is not None and current.lower() == section.lower() and "=" in text and \
                    text.split("=", 1)[0].strip().lower() == key.lower():
                lines[n] = f"{key}={value}"
                done = True
                break
        if done:
            continue
        if start is None:
            lines += [f"[{section}]", f"{key}={value}"]
        else:
            at = end
            while at > start + 1 and not lines[at - 1].strip():
                at -= 1
            lines.insert(at, f"{key}={value}")
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as out:
        out.write("\n".join(lines) + "\n")
    os.replace(tmp, path)


if __name__ == "__main__":
    main(sys.argv)
