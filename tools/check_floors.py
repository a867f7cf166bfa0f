#!/usr/bin/env python3
"""Refuses an include that runs up a floor of a library.

    check_floors.py [--root DIR] [--current]

docs/architecture.md draws the floors of each library in a block that opens with ```floors LIBRARY, the roof first
and the ground last, one floor to a line. A floor names one or more folders of the library; a file belongs to the
longest folder that holds it, and the library's own top files stand above the roof. A file may include the headers
of its own folder and of the folders on lower floors; folders that share a floor include none of each other.

The includes that still run up a floor are listed in the block that opens with ```floor-exceptions, one to a line,
each with its reason: `FILE -> HEADER: reason`. The check fails on an upward include that the list does not name, on
a listed one that is gone, and on a folder of a library that no floor names.

--current prints the upward includes of today's tree in the form of the exception list, to start one from.
"""
import argparse
import re
import sys
from pathlib import Path

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
FLOORS = re.compile(r"^```floors\s+(\S+)\s*$")
EXCEPTIONS = re.compile(r"^```floor-exceptions\s*$")
EXCEPTION = re.compile(r"^(\S+)\s+->\s+(\S+):\s*(\S.*)$")
SOURCES = (".h", ".cpp", ".def", ".inc")


class Library:
    """A library's floors: each folder (relative to the source root) with the floor it stands on, 0 the ground."""

    def __init__(self, name, floors):
        self.name = name
        self.floorOf = {}
        for level, folders in enumerate(reversed(floors)):
            for folder in folders:
                if folder in self.floorOf:
                    raise SystemExit(f"floors of {name}: {folder} stands on two floors")
                self.floorOf[f"{name}/{folder}"] = level

    def folderOf(self, path):
        """The longest folder of the floors that holds PATH; None for the library's top files and for other
        libraries."""
        best = None
        for folder in self.floorOf:
            if path.startswith(folder + "/") and (best is None or len(folder) > len(best)):
                best = folder
        return best

    def holds(self, path):
        return path.startswith(self.name + "/")


def readDocument(path):
    """The libraries drawn in the document and the exceptions it names, as {(file, header): reason}."""
    libraries, exceptions = [], {}
    lines = path.read_text().splitlines()
    index = 0
    while index < len(lines):
        line = lines[index]
        floors, isExceptions = FLOORS.match(line), EXCEPTIONS.match(line)
        index += 1
        if not floors and not isExceptions:
            continue
        body = []
        while index < len(lines) and not lines[index].startswith("```"):
            body.append(lines[index])
            index += 1
        index += 1
        if floors:
            libraries.append(Library(floors[1], [entry.split() for entry in body if entry.strip()]))
            continue
        for entry in body:
            if not entry.strip():
                continue
            match = EXCEPTION.match(entry.strip())
            if not match:
                raise SystemExit(f"{path}: an exception is FILE -> HEADER: reason, not: {entry.strip()}")
            exceptions[(match[1], match[2])] = match[3]
    return libraries, exceptions


def upwardIncludes(root, library, problems):
    """Every include of the library's files that runs up a floor or across one, as (file, header)."""
    found = []
    for source in sorted((root / library.name).rglob("*")):
        if source.suffix not in SOURCES or not source.is_file():
            continue
        path = source.relative_to(root).as_posix()
        folder = library.folderOf(path)
        if folder is None:
            if source.parent != root / library.name:
                problems.append(f"{path}: no floor of {library.name} holds its folder")
            continue
        for line in source.read_text(errors="replace").splitlines():
            match = INCLUDE.match(line)
            if not match or not library.holds(match[1]):
                continue
            target = library.folderOf(match[1])
            if target == folder:
                continue
            if target is None or library.floorOf[target] >= library.floorOf[folder]:
                found.append((path, match[1]))
    return found


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", type=Path, default=Path(__file__).resolve().parent.parent)
    parser.add_argument("--current", action="store_true")
    options = parser.parse_args()

    libraries, exceptions = readDocument(options.root / "docs/architecture.md")
    if not libraries:
        sys.exit("docs/architecture.md draws no floors")
    problems, found = [], []
    for library in libraries:
        found += upwardIncludes(options.root, library, problems)
    if options.current:
        for path, header in found:
            print(f"{path} -> {header}: {exceptions.get((path, header), 'not yet moved')}")
        return
    for path, header in found:
        if (path, header) not in exceptions:
            problems.append(f"{path} includes {header}, which stands on its floor or above it")
    for path, header in sorted(set(exceptions) - set(found)):
        problems.append(f"the exception {path} -> {header} no longer happens: take it off the list")
    for problem in problems:
        print(problem)
    if problems:
        sys.exit(1)
    print(f"floors: {len(libraries)} libraries, {len(exceptions)} exceptions")


if __name__ == "__main__":
    main()
