#!/usr/bin/env python3
"""The size of the screens' code: member functions per class and lines per file.

Counts every member function a class body declares or defines (constructors, destructor,
overloads, slots, overrides, static and deleted ones each count once) in the headers and
sources under the given folders (default: UI/), and the lines of each file.

    python3 scripts/ui_sizes.py [--top N] [folder...]
"""

import argparse
import pathlib
import re
import sys

SUFFIXES = {".h", ".hpp", ".cpp"}
CLASS_HEAD = re.compile(r"(?<![\w:])(class|struct)\s+(\w+)(\s+final)?\s*(:[^{;()]*)?\{")
ACCESS = re.compile(
    r"(?<![\w:])(public|private|protected)(\s+(slots|Q_SLOTS))?\s*:(?!:)|"
    r"(?<![\w:])(signals|Q_SIGNALS)\s*:(?!:)")
QT_MACRO = re.compile(r"\bQ_(OBJECT|GADGET)\b|\bQ_(PROPERTY|ENUM|FLAG|DISABLE_COPY\w*)\s*\([^)]*\)")
NOT_METHODS = ("using", "typedef", "friend", "enum", "static_assert", "class", "struct",
               "template<typename", "union")


def strip_code(text):
    """Blanks comments, string and character literals and preprocessor lines, keeping offsets."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i) or (c == "#" and (i == 0 or text[i - 1] == "\n")):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("".join(ch if ch == "\n" else " " for ch in text[i:j]))
            i = j
        elif c in "\"'":
            if c == '"' and i > 0 and text[i - 1] == "R":
                m = re.match(r'"([^(\s]*)\(', text[i:])
                end = text.find(")" + (m.group(1) if m else "") + '"', i)
                j = n if end < 0 else end + len(m.group(1) if m else "") + 2
            else:
                j = i + 1
                while j < n and text[j] != c:
                    j += 2 if text[j] == "\\" else 1
                j += 1
            out.append(c + " " * max(0, j - i - 2) + c)
            i = j
        else:
            out.append(c)
            i += 1
    return "".join(out)


def matching_brace(code, open_at):
    depth = 0
    for i in range(open_at, len(code)):
        if code[i] == "{":
            depth += 1
        elif code[i] == "}":
            depth -= 1
            if depth == 0:
                return i
    return len(code) - 1


def is_function(statement):
    """Whether a statement of a class body declares a function (not a data member)."""
    s = " ".join(statement.split())
    if not s or s.startswith(NOT_METHODS) or s.replace(" ", "").startswith(NOT_METHODS):
        return False
    if re.search(r"\boperator\b", s):
        return True
    angle = 0
    for i, c in enumerate(s):
        if c == "<":
            angle += 1
        elif c == ">" and angle > 0:
            angle -= 1
        elif angle == 0 and c == "=":
            return False
        elif angle == 0 and c == "(":
            before = s[:i].rstrip()
            after = s[i + 1:].lstrip()
            return bool(before) and (before[-1].isalnum() or before[-1] in "_~") and \
                not after.startswith("*") and not before.endswith(("decltype", "alignas"))
    return False


def count_methods(code, body_start, body_end):
    """The member functions of the class body code[body_start:body_end] (nested classes apart)."""
    count = 0
    statement = []
    i = body_start
    while i < body_end:
        c = code[i]
        if c == ";":
            if is_function("".join(statement)):
                count += 1
            statement = []
        elif c == "{":
            close = matching_brace(code, i)
            text = "".join(statement)
            if is_function(text):
                count += 1
                # A constructor's initializer list holds braces too: the body is the block not
                # followed by a comma or another block.
                nxt = close + 1
                while True:
                    while nxt < body_end and code[nxt].isspace():
                        nxt += 1
                    if nxt < body_end and code[nxt] == ",":
                        m = re.compile(r"[{(]").search(code, nxt)
                        if m is None or m.start() >= body_end:
                            break
                        if m.group() == "(":
                            depth, k = 0, m.start()
                            while k < body_end:
                                depth += code[k] == "("
                                depth -= code[k] == ")"
                                if depth == 0:
                                    break
                                k += 1
                            nxt = k + 1
                            continue
                        close = matching_brace(code, m.start())
                        nxt = close + 1
                    elif nxt < body_end and code[nxt] == "{":
                        close = matching_brace(code, nxt)
                        nxt = close + 1
                    else:
                        break
                statement = []
                i = close + 1
                continue
            statement.append(" { } ")
            i = close + 1
            continue
        elif c == "(":
            depth, k = 0, i
            while k < body_end:
                depth += code[k] == "("
                depth -= code[k] == ")"
                if depth == 0:
                    break
                k += 1
            statement.append(re.sub(r"\{[^{}]*\}", "", code[i:k + 1]))
            i = k + 1
            continue
        else:
            statement.append(c)
        i += 1
    return count


def classes_of(path):
    raw = path.read_text(encoding="utf-8", errors="replace")
    code = QT_MACRO.sub(lambda m: " " * len(m.group()), strip_code(raw))
    code = ACCESS.sub(lambda m: " " * len(m.group()), code)
    for m in CLASS_HEAD.finditer(code):
        if re.search(r"\benum\s*$", code[:m.start()]):
            continue
        open_at = m.end() - 1
        close = matching_brace(code, open_at)
        yield m.group(2), count_methods(code, open_at + 1, close)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folders", nargs="*", default=["UI"])
    parser.add_argument("--top", type=int, default=5)
    args = parser.parse_args()
    files = sorted(p for f in args.folders for p in pathlib.Path(f).rglob("*")
                   if p.suffix in SUFFIXES and p.is_file())
    classes = []
    lines = []
    for path in files:
        lines.append((len(path.read_text(encoding="utf-8", errors="replace").splitlines()), path))
        classes.extend((n, name, path) for name, n in classes_of(path))
    classes.sort(key=lambda t: (-t[0], t[1]))
    lines.sort(key=lambda t: (-t[0], str(t[1])))
    print(f"{len(classes)} classes in {len(files)} files")
    print("member functions per class:")
    for n, name, path in classes[:args.top]:
        print(f"  {n:4d}  {name}  ({path})")
    print("lines per file:")
    for n, path in lines[:args.top]:
        print(f"  {n:5d}  {path}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
