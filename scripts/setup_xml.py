#!/usr/bin/env python3
"""Reads and sets parameters of a setup file in the XML form Tarvo reads (setup/machine.xml):
the element "root", one element per group, one per parameter holding its value as text with the
attributes "valid" and "empty". Names are matched without case, as Tarvo matches them.

    setup_xml.py get FILE GROUP/PARAM                  the value; nothing when the file holds
                                                       none (missing, not valid or empty)
    setup_xml.py set FILE GROUP/PARAM VALUE [...]      sets each parameter (valid, not empty),
                                                       adding the groups it lacks; the file is
                                                       replaced at once, every other value kept
"""
import os
import sys
import xml.etree.ElementTree as ElementTree


def child(element, name, create=False):
    for candidate in element:
        if candidate.tag.lower() == name.lower():
            return candidate
    if not create:
        return None
    added = ElementTree.SubElement(element, name)
    added.tail = "\n"
    return added


def find(root, path, create=False):
    element = root
    for name in path.strip("/").split("/"):
        if element is None:
            return None
        element = child(element, name, create)
    return element


def read(path):
    if not os.path.exists(path):
        return ElementTree.ElementTree(ElementTree.Element("root"))
    tree = ElementTree.parse(path)
    if tree.getroot().tag.lower() != "root":
        sys.exit(f"setup_xml.py: {path} is not a setup file")
    return tree


def main(argv):
    if len(argv) >= 4 and argv[1] == "get":
        element = find(read(argv[2]).getroot(), argv[3])
        if element is not None and element.get("valid", "") == "yes" and \
                element.get("empty", "") != "yes":
            print((element.text or "").strip())
        return 0
    if len(argv) >= 5 and argv[1] == "set" and len(argv) % 2 == 1:
        path = argv[2]
        tree = read(path)
        for i in range(3, len(argv), 2):
            element = find(tree.getroot(), argv[i], create=True)
            element.text = argv[i + 1]
            element.set("valid", "yes")
            element.set("empty", "no")
        temporary = path + ".tmp"
        with open(temporary, "w", encoding="utf-8") as out:
            out.write('<?xml version="1.0"?>\n')
            out.write(ElementTree.tostring(tree.getroot(), encoding="unicode") + "\n")
        os.replace(temporary, path)
        return 0
    sys.exit(__doc__)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
