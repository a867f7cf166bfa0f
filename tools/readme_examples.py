#!/usr/bin/env python3
"""Runs the examples of the READMEs and compares what they print with what the READMEs show.

    readme_examples.py [--build BUILD] [--write] README.md...

An example is a `console` block: each line that starts with "$ " is a command, run from the top of the tree, and the
lines up to the next command are what it prints, on either stream. The tools of `build/release/bin/` in a command are
taken from BUILD/bin (build/release unless told). A line of "..." stands for any number of lines. Times ("37 us")
need not match. With --write, each example's output is written into its README in place of what it showed: the lines
before the first "..." and after the last are refreshed, those between must still be found, and a line that differs
only in its times keeps them.
"""
import argparse
import re
import shlex
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
TOOLS = "build/release/bin/"
ELISION = "..."
TIME = re.compile(r"\b\d+ us\b")


def masked(line):
    return TIME.sub("N us", line)


class Example:
    """One command of a console block: the index of its line in the README and the lines that it shows."""

    def __init__(self, line, command):
        self.line = line
        self.command = command
        self.shown = []


def examples_of(lines):
    examples, inside = [], False
    for index, line in enumerate(lines):
        if line.startswith("```"):
            inside = line.strip() == "```console"
        elif inside and line.startswith("$ "):
            examples.append(Example(index, line[2:]))
        elif inside and examples:
            examples[-1].shown.append(line)
    return examples


def run(command, build):
    arguments = [word.replace(TOOLS, f"{build}/bin/", 1) for word in shlex.split(command)]
    result = subprocess.run(arguments, cwd=ROOT, capture_output=True, text=True, timeout=300)
    return (result.stdout + result.stderr).splitlines()


def segments(shown):
    """The shown lines as the runs between elisions."""
    runs = [[]]
    for line in shown:
        if line == ELISION:
            runs.append([])
        else:
            runs[-1].append(line)
    return runs


def find(run, lines, start):
    for at in range(start, len(lines) - len(run) + 1):
        if all(masked(a) == masked(b) for a, b in zip(run, lines[at:at + len(run)])):
            return at
    return None


def matches(shown, printed):
    runs = segments(shown)
    if len(runs) == 1:
        return len(runs[0]) == len(printed) and find(runs[0], printed, 0) == 0
    head, tail = runs[0], runs[-1]
    if find(head, printed[:len(head)], 0) != 0 or len(head) + len(tail) > len(printed):
        return False
    if tail and find(tail, printed, len(printed) - len(tail)) != len(printed) - len(tail):
        return False
    at = len(head)
    for middle in runs[1:-1]:
        found = find(middle, printed[:len(printed) - len(tail)], at)
        if found is None:
            return False
        at = found + len(middle)
    return True


def keep_times(old, new):
    return old if masked(old) == masked(new) else new


def refreshed(shown, printed):
    """The shown lines with the head and tail taken from what was printed, or None where a middle run is gone."""
    runs = segments(shown)
    if len(runs) == 1:
        return [keep_times(old, new) for old, new in zip(shown + [""] * len(printed), printed)]
    head, tail = runs[0], runs[-1]
    new_head = [keep_times(old, new) for old, new in zip(head, printed)]
    new_tail = [keep_times(old, new) for old, new in zip(tail, printed[len(printed) - len(tail):])]
    result, at = new_head, len(head)
    for middle in runs[1:-1]:
        found = find(middle, printed[:len(printed) - len(tail)], at)
        if found is None:
            return None
        result += [ELISION] + middle
        at = found + len(middle)
    return result + [ELISION] + new_tail


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=str(ROOT / "build/release"))
    parser.add_argument("--write", action="store_true")
    parser.add_argument("readmes", nargs="+", type=Path)
    options = parser.parse_args()
    failed = 0
    for readme in options.readmes:
        lines = readme.read_text().split("\n")
        # Written from the last example up, so that the lines of those above keep their places.
        for example in reversed(examples_of(lines)):
            printed = run(example.command, options.build)
            if matches(example.shown, printed):
                continue
            if options.write:
                new = refreshed(example.shown, printed)
                if new is not None:
                    first = example.line + 1
                    lines[first:first + len(example.shown)] = new
                    print(f"{readme}:{example.line + 1}: refreshed {example.command}")
                    continue
            failed += 1
            print(f"{readme}:{example.line + 1}: {example.command} printed:", *printed, sep="\n", file=sys.stderr)
        if options.write:
            readme.write_text("\n".join(lines))
    if failed:
        print(f"{failed} examples differ" + ("" if options.write else "; --write refreshes them"), file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
