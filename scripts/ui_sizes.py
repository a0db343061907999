#!/usr/bin/env python3
"""The size of the code: member functions per class, lines per file and lines per function.

Counts every member function a class body declares or defines (constructors, destructor,
overloads, slots, overrides, static and deleted ones each count once) in the headers and
sources under the given folders (default: UI/), the lines of each file, and the lines of each
function defined at namespace or class scope (from the first line of its head, a template line
included, to its closing brace; a lambda counts with the function it stands in).

    python3 scripts/ui_sizes.py [--top N] [folder...]    the largest, under the folders
    python3 scripts/ui_sizes.py --check                  the caps, over the whole tree
    python3 scripts/ui_sizes.py --self-test              show that planted breaches are caught

The caps (--check; exit 1 on a breach, naming each):
- no class under UI/ with more than 60 member functions;
- no file under UI/ over 800 lines;
- no product file over 1,000 lines (product files: all but those under tests/, bench/, fuzz/
  and build folders);
- no function over 150 lines, in any file (the test programs' too).
scripts/ui_sizes_allow.txt names breaches the check accepts for now, each with its figure: a
breach it does not name fails, so does one whose figure grew past the named one, and so does a
line naming what is no longer a breach (remove the line).
"""

import argparse
import bisect
import os
import pathlib
import re
import sys
import tempfile

SUFFIXES = {".h", ".hpp", ".cpp"}
CLASS_HEAD = re.compile(r"(?<![\w:])(class|struct)\s+(\w+)(\s+final)?\s*(:[^{;()]*)?\{")
ACCESS = re.compile(
    r"(?<![\w:])(public|private|protected)(\s+(slots|Q_SLOTS))?\s*:(?!:)|"
    r"(?<![\w:])(signals|Q_SIGNALS)\s*:(?!:)")
QT_MACRO = re.compile(r"\bQ_(OBJECT|GADGET)\b|\bQ_(PROPERTY|ENUM|FLAG|DISABLE_COPY\w*)\s*\([^)]*\)")
NOT_METHODS = ("using", "typedef", "friend", "enum", "static_assert", "class", "struct",
               "template<typename", "union")


SPECIAL = re.compile(r"//|/\*|\"|'|^[ \t]*#", re.MULTILINE)


def blank(text):
    """text with every character but the line ends made a space."""
    return " " * len(text) if "\n" not in text else re.sub(r"[^\n]", " ", text)


def strip_code(text):
    """Blanks comments, string and character literals and preprocessor lines, keeping offsets."""
    out = []
    i, n = 0, len(text)
    while i < n:
        m = SPECIAL.search(text, i)
        if m is None:
            out.append(text[i:])
            break
        out.append(text[i:m.start()])
        i = m.start()
        token = m.group()
        if token == "//":
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif token == "/*":
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append(blank(text[i:j]))
            i = j
        elif token in "\"'":
            c = token
            if c == '"' and i > 0 and text[i - 1] == "R":
                r = re.match(r'"([^(\s]*)\(', text[i:])
                end = text.find(")" + (r.group(1) if r else "") + '"', i)
                j = n if end < 0 else end + len(r.group(1) if r else "") + 2
            else:
                j = i + 1
                while j < n and text[j] != c:
                    j += 2 if text[j] == "\\" else 1
                j += 1
            out.append(c + blank(text[i + 1:j - 1]) + c if j - i >= 2 else c)
            i = j
        else:
            # A preprocessor line, with the lines its backslashes continue it onto.
            j = i
            while True:
                j = text.find("\n", j)
                if j < 0 or not text[:j].rstrip(" \t\r").endswith("\\"):
                    break
                j += 1
            j = n if j < 0 else j
            out.append(blank(text[i:j]))
            i = j
    return "".join(out)


BRACE = re.compile(r"[{}]")


def matching_brace(code, open_at):
    depth = 0
    for m in BRACE.finditer(code, open_at):
        if m.group() == "{":
            depth += 1
        else:
            depth -= 1
            if depth == 0:
                return m.start()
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



# The caps --check holds the tree to.
CLASS_CAP = 60      # member functions of a class under UI/
UI_FILE_CAP = 800   # lines of a file under UI/
FILE_CAP = 1000     # lines of a product file
FUNCTION_CAP = 150  # lines of a function, in any file
# Folders whose files are not the product's: test, fuzz and benchmark programs, build trees.
NOT_PRODUCT = ("tests", "bench", "fuzz", "build")
ALLOW_FILE = "scripts/ui_sizes_allow.txt"
# Names before a parenthesis in a function's head that are not the function's.
NOT_FUNCTION_NAMES = {"decltype", "alignas", "noexcept", "__attribute__", "requires", "sizeof",
                      "alignof", "static_assert", "__declspec"}
FUNCTION_NAME = re.compile(
    r"((?:\w+\s*(?:<[^;{}()]*>)?\s*::\s*)*~?\s*operator\s*"
    r"(?:\(\s*\)|\[\s*\]|[^\s\w(]+|\w[\w\s:<>*&]*?)"
    r"|(?:\w+\s*(?:<[^;{}()]*>)?\s*::\s*)*~?\w+)\s*\(")


def outside_brackets(head):
    """(index, character) of head's characters outside (), [] and {}, the brackets included."""
    depth = 0
    for i, c in enumerate(head):
        if c in "([{":
            depth += 1
            if depth == 1:
                yield i, c
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                yield i, c
        elif depth == 0:
            yield i, c


def assigns(head):
    """Whether head is a variable's with an initializer (an "=" outside brackets)."""
    if re.search(r"\boperator\b", head):
        return False
    for i, c in outside_brackets(head):
        if c == "=" and head[i - 1:i] not in ("=", "!", "<", ">") and head[i + 1:i + 2] != "=":
            return True
    return False


def in_initializer_list(head):
    """Whether head is a constructor's whose member initializer list has begun."""
    seen_parameters = False
    for i, c in outside_brackets(head):
        if c == "(":
            seen_parameters = True
        elif c == ":" and seen_parameters and head[i - 1:i] != ":" and head[i + 1:i + 2] != ":":
            return True
    return False


def function_name(head):
    for m in FUNCTION_NAME.finditer(head):
        name = re.sub(r"\s+", "", m.group(1))
        if name.split("::")[-1] not in NOT_FUNCTION_NAMES:
            while re.search(r"<[^<>]*>", name):
                name = re.sub(r"<[^<>]*>", "", name)
            return name
    return "?"


def container(head):
    """("namespace", "") or ("class", its name) for a block that holds functions, else None."""
    h = " ".join(head.split())
    h = re.sub(r"\[\[.*?\]\]\s*", "", h)
    if re.match(r"^(inline\s+)?namespace\b", h) or re.match(r'^extern\s*"', h):
        return "namespace", ""
    h = re.sub(r"^template\s*<.*?>\s*(?=(class|struct|union)\b)", "", h)
    m = re.match(r"^(class|struct|union)\b(?:\s+\w+)*?(?:\s+(\w+))?\s*(?:final\s*)?(:[^{]*)?$", h)
    if m and "(" not in h.split(":")[0]:
        return "class", m.group(2) or ""
    return None


def functions_in(code, start, end, scope, found):
    """Appends (name, first offset, closing-brace offset) of each function defined in
    code[start:end] at namespace or class scope."""
    head_start = start
    i = start
    while i < end:
        c = code[i]
        if c in ";}":
            head_start = i + 1
        elif c == "(":
            # A parenthesised part of a head (parameters, an attribute, a macro's arguments) is
            # passed whole: a default argument's braces are not a body.
            depth = 0
            while i < end:
                depth += code[i] == "("
                depth -= code[i] == ")"
                if depth == 0:
                    break
                i += 1
        elif c == "{":
            head = code[head_start:i]
            close = matching_brace(code, i)
            holder = container(head)
            if holder is not None:
                inner = scope + holder[1] + "::" if holder[0] == "class" and holder[1] else scope
                functions_in(code, i + 1, close, inner, found)
            elif "(" in head and not assigns(head) and not re.match(r"\s*enum\b", head):
                if in_initializer_list(head) and re.search(r"[\w>]\s*$", head):
                    # A member's braced initializer in a constructor's initializer list.
                    i = close + 1
                    continue
                first = head_start + len(head) - len(head.lstrip())
                found.append((scope + function_name(head), first, close))
            i = close + 1
            head_start = i
            continue
        i += 1


def functions_of(path):
    """(name, lines) of each function path defines, a lambda counted with its function."""
    raw = path.read_text(encoding="utf-8", errors="replace")
    code = QT_MACRO.sub(lambda m: " " * len(m.group()), strip_code(raw))
    code = ACCESS.sub(lambda m: " " * len(m.group()), code)
    line_starts = [0] + [m.end() for m in re.finditer("\n", code)]
    found = []
    functions_in(code, 0, len(code), "", found)
    for name, first, close in found:
        yield name, bisect.bisect_right(line_starts, close) - bisect.bisect_right(
            line_starts, first) + 1


def source_files(root, folders):
    root = pathlib.Path(root)
    return sorted(p for f in folders for p in (root / f).rglob("*")
                  if p.suffix in SUFFIXES and p.is_file())


def is_product(relative):
    parts = pathlib.PurePosixPath(relative).parts
    return not (parts[0] in NOT_PRODUCT or any(p.startswith("build") for p in parts[:-1]))


def breaches(root):
    """{key: (figure, cap, what)} for every breach of a cap under root."""
    root = pathlib.Path(root)
    folders = sorted(p.name for p in root.iterdir()
                     if p.is_dir() and not p.name.startswith((".", "build")))
    found = {}
    for path in source_files(root, folders):
        relative = path.relative_to(root).as_posix()
        if any(p.startswith("build") for p in pathlib.PurePosixPath(relative).parts[:-1]):
            continue
        ui = relative.startswith("UI/")
        lines = len(path.read_text(encoding="utf-8", errors="replace").splitlines())
        cap = UI_FILE_CAP if ui else FILE_CAP
        if lines > cap and is_product(relative):
            found[f"file {relative}"] = (lines, cap, "lines")
        if ui:
            for name, methods in classes_of(path):
                if methods > CLASS_CAP:
                    key = f"class {relative}:{name}"
                    found[key] = (max(methods, found.get(key, (0,))[0]), CLASS_CAP,
                                  "member functions")
        for name, length in functions_of(path):
            if length > FUNCTION_CAP:
                key = f"function {relative}:{name}"
                found[key] = (max(length, found.get(key, (0,))[0]), FUNCTION_CAP, "lines")
    return found


def read_allowed(path):
    """{key: figure} from the allow-list: "kind path[:name] figure  # why" per line."""
    allowed = {}
    problems = []
    if not os.path.isfile(path):
        return allowed, problems
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, 1):
            text = line.split("#", 1)[0].split()
            if not text:
                continue
            if len(text) != 3 or text[0] not in ("class", "file", "function") or \
                    not text[2].isdigit():
                problems.append(f"{path}:{number}: not \"class|file|function path[:name] "
                                f"figure\": {line.strip()}")
                continue
            allowed[f"{text[0]} {text[1]}"] = int(text[2])
    return allowed, problems


def check(root, allow_path):
    """(problems, accepted) of the tree under root against the caps and the allow-list."""
    allowed, problems = read_allowed(allow_path)
    accepted = []
    found = breaches(root)
    for key, (figure, cap, unit) in sorted(found.items()):
        if key not in allowed:
            problems.append(f"{key}: {figure} {unit}, over the cap of {cap}")
        elif figure > allowed[key]:
            problems.append(f"{key}: {figure} {unit}, grown past the {allowed[key]} that "
                            f"{ALLOW_FILE} allows (cap {cap})")
        else:
            accepted.append(f"{key}: {figure} {unit} (cap {cap}), allowed up to {allowed[key]}")
    for key in sorted(set(allowed) - set(found)):
        problems.append(f"{key}: no longer over its cap: remove its line from {ALLOW_FILE}")
    return problems, accepted


def self_test():
    """Plants a breach of each cap in a small tree and expects each to be named."""
    body = "".join(f"    x += {i};\n" for i in range(150))
    with tempfile.TemporaryDirectory() as root:
        tree = pathlib.Path(root)
        files = {
            # At the caps: 60 member functions, 800 and 1,000 lines, a function of 150 lines
            # with its head on two lines and a constructor's braced initializers.
            "UI/Screen/Form.h": "class TForm : public QWidget {\n    Q_OBJECT\npublic:\n" +
                                "".join(f"    void M{i}();\n" for i in range(60)) + "};\n",
            "UI/Screen/Form.cpp": "TForm::TForm(int a)\n    : mA{a}, mB(a) {\n" +
                                  "    x;\n" * 145 + "    auto f = [] {\n    };\n}\n" +
                                  "\n" * (800 - 150),
            "src/long/Text.cpp": "// text\n" * 1000,
            # A test program's file has no cap of lines, its functions have; a build folder's
            # files are not the tree's.
            "tests/long/Test.cpp": "void AtCap() {\n" + body[:-28] + "}\n" + "\n" * 2000,
            "build/dev/Generated.cpp": "void Long() {\n" + body * 3 + "}\n" + "\n" * 2000,
        }
        for name, text in files.items():
            (tree / name).parent.mkdir(parents=True, exist_ok=True)
            (tree / name).write_text(text, encoding="utf-8")
        allow = tree / "allow.txt"
        problems, _ = check(root, allow)
        if problems:
            print("self-test: a tree at the caps was reported:", problems)
            return 1
        planted = {
            "UI/Screen/Form.h": ("void M60();\n};", "class UI/Screen/Form.h:TForm: 61"),
            "UI/Screen/Form.cpp": ("// one more\n", "file UI/Screen/Form.cpp: 801"),
            "src/long/Text.cpp": ("// text\n", "file src/long/Text.cpp: 1001"),
        }
        for name, (added, expected) in planted.items():
            text = (tree / name).read_text(encoding="utf-8")
            if name.endswith(".h"):
                text = text.replace("\n};", "\n    void M60();\n};")
            else:
                text += added
            (tree / name).write_text(text, encoding="utf-8")
        functions = "namespace {\nstruct TPart {\n    int Long(int a) const {\n" + body + \
                    "    }\n};\n}  // namespace\n" + \
                    "template <typename T>\nT TForm::Total(\n    T a) {\n" + body + "}\n" + \
                    "TPart::TPart()\n    : mA{1},\n      mB{2} {\n" + body[:-42] + "}\n"
        (tree / "platform/long/Long.cpp").parent.mkdir(parents=True)
        (tree / "platform/long/Long.cpp").write_text(functions, encoding="utf-8")
        problems, _ = check(root, allow)
        expected = [e for _, e in planted.values()] + [
            "function platform/long/Long.cpp:TPart::Long: 152",
            "function platform/long/Long.cpp:TForm::Total: 154",
            "function platform/long/Long.cpp:TPart::TPart: 151"]
        missing = [e for e in expected if not any(p.startswith(e) for p in problems)]
        if missing or len(problems) != len(expected):
            print("self-test: planted breaches not reported as expected:", missing, problems)
            return 1
        # The allow-list accepts a breach at its figure, fails it once grown, and fails a line
        # naming what is no longer a breach.
        allow.write_text("file src/long/Text.cpp 1001  # being split\n"
                         "class UI/Screen/Form.h:TForm 61\n"
                         "file UI/Screen/Form.cpp 801\n"
                         "function platform/long/Long.cpp:TPart::Long 152\n"
                         "function platform/long/Long.cpp:TForm::Total 154\n"
                         "function platform/long/Long.cpp:TPart::TPart 151\n", encoding="utf-8")
        problems, accepted = check(root, allow)
        if problems or len(accepted) != 6:
            print("self-test: the allow-list's breaches were not accepted:", problems)
            return 1
        with open(tree / "src/long/Text.cpp", "a", encoding="utf-8") as f:
            f.write("// more\n")
        # TPart::Long loses two lines (its last two, of 14 characters each): 150 is at the cap.
        mended = functions.replace(body + "    }\n", body[:-28] + "    }\n", 1)
        (tree / "platform/long/Long.cpp").write_text(mended, encoding="utf-8")
        problems, _ = check(root, allow)
        if len(problems) != 2 or not problems[0].startswith(
                "file src/long/Text.cpp: 1002 lines, grown past the 1001") or not any(
                "TPart::Long: no longer over its cap" in p for p in problems):
            print("self-test: a grown or a mended breach of the allow-list was not reported:",
                  problems)
            return 1
    print("self-test: a planted class over 60 member functions, files over 800 (UI) and 1,000 "
          "lines and functions over 150 lines are reported; the allow-list accepts a breach at "
          "its figure and reports one that grew and one that was mended")
    return 0


def run_check(root):
    problems, accepted = check(root, os.path.join(root, ALLOW_FILE))
    for line in accepted:
        print("allowed:", line)
    for line in problems:
        print(line)
    if problems:
        print(f"{len(problems)} breach(es) of the size caps")
        return 1
    print(f"sizes: no class under UI/ over {CLASS_CAP} member functions, no file under UI/ over "
          f"{UI_FILE_CAP} lines, no product file over {FILE_CAP} lines, no function over "
          f"{FUNCTION_CAP} lines" + (f" ({len(accepted)} allowed for now)" if accepted else ""))
    return 0


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folders", nargs="*", default=["UI"])
    parser.add_argument("--top", type=int, default=5)
    parser.add_argument("--check", action="store_true", help="hold the tree to the caps")
    parser.add_argument("--self-test", action="store_true", help="plant breaches, see them caught")
    args = parser.parse_args()
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    if args.self_test:
        return self_test()
    if args.check:
        return run_check(root)
    files = source_files(".", args.folders)
    classes = []
    lines = []
    functions = []
    for path in files:
        lines.append((len(path.read_text(encoding="utf-8", errors="replace").splitlines()), path))
        classes.extend((n, name, path) for name, n in classes_of(path))
        functions.extend((n, name, path) for name, n in functions_of(path))
    classes.sort(key=lambda t: (-t[0], t[1]))
    lines.sort(key=lambda t: (-t[0], str(t[1])))
    functions.sort(key=lambda t: (-t[0], t[1]))
    print(f"{len(classes)} classes in {len(files)} files")
    print("member functions per class:")
    for n, name, path in classes[:args.top]:
        print(f"  {n:4d}  {name}  ({path})")
    print("lines per file:")
    for n, path in lines[:args.top]:
        print(f"  {n:5d}  {path}")
    print("lines per function:")
    for n, name, path in functions[:args.top]:
        print(f"  {n:5d}  {name}  ({path})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
