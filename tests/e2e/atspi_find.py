#!/usr/bin/python3
# Looks through the accessibility tree of every application on the AT-SPI bus for an object
# whose name matches the pattern; prints the first such name and succeeds, or fails silently.
#   atspi_find.py PATTERN
import re
import sys

import pyatspi

MAX_DEPTH = 30


def find(node, pattern, depth=0):
    if node is None or depth > MAX_DEPTH:
        return None
    name = node.name or ""
    if pattern.search(name):
        return name
    for index in range(node.childCount):
        found = find(node.getChildAtIndex(index), pattern, depth + 1)
        if found:
            return found
    return None


def main():
    pattern = re.compile(sys.argv[1])
    for app in pyatspi.Registry.getDesktop(0):
        found = find(app, pattern)
        if found:
            print(found)
            return 0
    return 1


sys.exit(main())
