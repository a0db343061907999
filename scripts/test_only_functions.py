#!/usr/bin/env python3
"""Lists the product's functions whose only callers are tests.

A product function is one defined in a C++ source of a product folder: out of line
("Class::Name(...)" or a free "Name(...)" at the start of a line of a .cpp file, with a body), or
inside a class body of a header (an indented "type Name(...) {" line, named after the last class
or struct opened above it).
Its name is looked up as a whole word in every product source and header: an occurrence that is
neither a definition nor a declaration (a type before the name, or a member-function line of a
header that ends in ";" or opens a body) counts as a use. A function with no use in the product
and at least one occurrence under tests/, bench/ or fuzz/ is listed, with the files of the tests
that name it.

Limits: names are matched by their spelling, not resolved. A function that shares its name with
another one the product calls (an override reached through its base, an overload, a same-named
member of another class) counts as used, so the list can miss functions; a name that the product
reaches only through a pointer to it, a macro or a text (a table of handlers that names it
without a call, Qt's string-based connections) counts as used too, since any mention is a use.
Free functions and templates defined in headers, and class-body definitions whose head spans
lines, are not looked at. Constructors, destructors and operators are left out.

    test_only_functions.py                 the list, then the count
    test_only_functions.py --count         only the count
    test_only_functions.py --out-of-line   only the functions defined in .cpp files (the class
                                           bodies' accessors, mostly test seams, left out)
"""

import os
import re
import sys
from collections import defaultdict

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PRODUCT = ["src", "UI", "Comm", "Misc", "errors", "platform", "server", "restore", "language"]
TESTS = ["tests", "bench", "fuzz"]
SOURCE = (".cpp", ".cc", ".h", ".hpp")

DEFINITION = re.compile(
    r"^(?:[\w:<>,\*&\s]+?[\s\*&])?((?:\w+::)*)(~?\w+)\s*\(([^;]*)$")
KEYWORDS = {"if", "for", "while", "switch", "return", "catch", "sizeof", "defined", "static_assert",
            "decltype", "alignof", "operator", "TEST", "TEST_F", "TEST_P", "INSTANTIATE_TEST_SUITE_P"}


def files_under(folders):
    for folder in folders:
        base = os.path.join(ROOT, folder)
        for dirpath, _, names in os.walk(base):
            for name in names:
                if name.endswith(SOURCE):
                    yield os.path.join(dirpath, name)


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read().splitlines()


def definitions(path, lines):
    """(qualified name, name, line index) of the out-of-line definitions of a source."""
    found = []
    for i, line in enumerate(lines):
        if not line or line[0] in " \t#/}{" or line.startswith("namespace"):
            continue
        m = DEFINITION.match(line)
        if not m:
            continue
        scope, name = m.group(1), m.group(2)
        if name in KEYWORDS or name.startswith("~") or name.isupper():
            continue
        # A definition has a body: "{" on this line or after the parameter lines.
        body = False
        for j in range(i, min(i + 12, len(lines))):
            text = lines[j].split("//")[0]
            if text.rstrip().endswith(";") and "{" not in text:
                break
            if "{" in text:
                body = True
                break
        if not body:
            continue
        qualified = scope + name
        if scope and scope[:-2].split("::")[-1] == name:
            continue  # a constructor
        found.append((qualified, name, i))
    return found


INLINE = re.compile(
    r"^\s+(?:(?:virtual|static|inline|constexpr|explicit|\[\[nodiscard\]\])\s+)*"
    r"[\w:<>,\*&]+(?:\s+[\w:<>,\*&]+)*[\s\*&]+(\w+)\s*\([^;]*\)\s*(?:const\s*)?"
    r"(?:noexcept\s*)?(?:override\s*)?\{")
CLASS = re.compile(r"^\s*(?:class|struct)\s+(?:\[\[\w+\]\]\s+)?(\w+)\b[^;]*$")


def inline_definitions(lines):
    """(qualified name, name, line index) of the member functions defined in class bodies."""
    found = []
    owner = ""
    for i, line in enumerate(lines):
        c = CLASS.match(line)
        if c:
            owner = c.group(1)
            continue
        m = INLINE.match(line)
        if not m or m.group(1) in KEYWORDS or m.group(1) == owner:
            continue
        found.append(((owner + "::" if owner else "") + m.group(1), m.group(1), i))
    return found


def is_declaration(line, name):
    """A line that declares or defines the name rather than using it."""
    m = re.search(r"\b" + re.escape(name) + r"\s*\(", line)
    if not m:
        return False
    before = line[: m.start()].rstrip()
    # A qualified name is a declaration only with a type before its qualifier.
    before = re.sub(r"(?:\b\w+(?:<[^<>]*>)?::)+$", "", before).rstrip()
    if not before or before.endswith(("(", ",", "=", "!", "&&", "||", "return", ".", "->", "?", ":",
                                      "{", ";")):
        return False
    # A type right before the name.
    return re.search(r"[\w>\*&]$", before) is not None and not re.search(
        r"\b(return|throw|case|else|new|delete|co_return)$", before)


def main():
    count_only = "--count" in sys.argv[1:]
    out_of_line = "--out-of-line" in sys.argv[1:]
    product = {p: read(p) for p in files_under(PRODUCT)}
    tests = {p: read(p) for p in files_under(TESTS)}

    defined = defaultdict(list)  # name -> [(qualified, path, line)]
    for path, lines in product.items():
        if path.endswith((".cpp", ".cc")):
            for qualified, name, i in definitions(path, lines):
                defined[name].append((qualified, path, i))
        elif not out_of_line:
            for qualified, name, i in inline_definitions(lines):
                defined[name].append((qualified, path, i))

    used = set()
    word = re.compile(r"\b(\w+)\b")
    for path, lines in product.items():
        for i, line in enumerate(lines):
            code = line.split("//")[0]
            for m in word.finditer(code):
                name = m.group(1)
                if name in defined and name not in used and not is_declaration(code, name):
                    used.add(name)

    in_tests = defaultdict(set)
    for path, lines in tests.items():
        for line in lines:
            for m in word.finditer(line.split("//")[0]):
                if m.group(1) in defined:
                    in_tests[m.group(1)].add(os.path.relpath(path, ROOT))

    listed = sorted(
        (qualified, os.path.relpath(path, ROOT), i + 1, name)
        for name, places in defined.items()
        if name not in used and name in in_tests
        for qualified, path, i in places)
    if not count_only:
        for qualified, path, line, name in listed:
            callers = sorted(in_tests[name])
            more = f" (+{len(callers) - 2})" if len(callers) > 2 else ""
            print(f"{qualified}  {path}:{line}  tests: {', '.join(callers[:2])}{more}")
    print(f"{len(listed)} product functions whose only callers are tests")


if __name__ == "__main__":
    main()
