#!/usr/bin/env python3
"""Runs every job of the folders at two settings and compares what the software GPU counted.

    compare_stats.py [--chip FAMILY:REVISION] [--base NAME=VALUE]... [--new NAME=VALUE]... FOLDER...
    compare_stats.py --base CompilerLevel=0 tests/jobs        # what the optimisations buy
    compare_stats.py --new CompilerDisable=NAME tests/jobs    # what one option buys, as a loss

It prints the sums of each setting, the ratios new / base of cycles, code bytes and registers, and the jobs whose
cycles rise by more than 5%. A job that fails at either setting is named and left out of the sums. The checked build's
qorhost is used unless --qorhost names another.
"""
import argparse
import re
import subprocess
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
STATS = re.compile(r"stats (?P<job>.+?): (?P<instructions>\d+) instructions, (?P<cycles>\d+) cycles, "
                   r"(?P<stalls>\d+) stall cycles, (?P<code>\d+) code bytes, (?P<vgprs>\d+) vector registers, "
                   r"(?P<sgprs>\d+) scalar registers, (?P<scratch>\d+) scratch bytes, "
                   r"(?P<waves>\d+) waves per SIMD$")
FIELDS = {"instructions": "instructions", "cycles": "cycles", "stalls": "stall cycles", "code": "code bytes",
          "vgprs": "vector registers", "sgprs": "scalar registers", "scratch": "scratch bytes",
          "waves": "waves per SIMD"}
RATIOS = ["cycles", "code", "vgprs", "sgprs"]
RISE = 1.05


def run(qorhost, chip, settings, jobs):
    """The statistics of each job that passed, and the names of those that failed."""
    command = [str(qorhost), "run", "--stats", "--chip", chip]
    for setting in settings:
        command += ["--set", setting]
    output = subprocess.run(command + jobs, capture_output=True, text=True).stdout
    stats, failed = {}, []
    for line in output.splitlines():
        if line.startswith("FAIL "):
            failed.append(line[5:].split(":")[0])
        elif match := STATS.match(line):
            stats[match["job"]] = {field: int(match[field]) for field in FIELDS}
    for job in failed:
        stats.pop(job, None)
    return stats, failed


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("folders", nargs="+", type=Path)
    parser.add_argument("--chip", default="130:20")
    parser.add_argument("--base", action="append", default=[], metavar="NAME=VALUE")
    parser.add_argument("--new", action="append", default=[], metavar="NAME=VALUE")
    parser.add_argument("--qorhost", type=Path, default=ROOT / "build/check/bin/qorhost")
    options = parser.parse_args()

    jobs = sorted(str(job) for folder in options.folders for job in folder.glob("*.json"))
    if not jobs:
        sys.exit("no jobs in " + " ".join(map(str, options.folders)))
    base, baseFailed = run(options.qorhost, options.chip, options.base, jobs)
    new, newFailed = run(options.qorhost, options.chip, options.new, jobs)
    for name, failed in (("base", baseFailed), ("new", newFailed)):
        for job in failed:
            print(f"FAIL at {name}: {job}")
    common = sorted(base.keys() & new.keys())
    if not common:
        sys.exit("no job ran at both settings")

    sums = {name: {field: sum(stats[job][field] for job in common) for field in FIELDS}
            for name, stats in (("base", base), ("new", new))}
    print(f"{len(common)} jobs, chip {options.chip}; base: {' '.join(options.base) or 'defaults'}, "
          f"new: {' '.join(options.new) or 'defaults'}")
    print(f"{'':18}{'base':>14}{'new':>14}{'new / base':>12}")
    for field, label in FIELDS.items():
        a, b = sums["base"][field], sums["new"][field]
        ratio = f"{b / a:.3f}" if a else "-"
        print(f"{label:18}{a:>14}{b:>14}{ratio:>12}")

    rises = [(new[job]["cycles"] / base[job]["cycles"], job) for job in common
             if base[job]["cycles"] and new[job]["cycles"] > RISE * base[job]["cycles"]]
    print(f"{len(rises)} jobs whose cycles rise by more than {round(100 * (RISE - 1))}%")
    for ratio, job in sorted(rises, reverse=True):
        print(f"  {ratio:.3f} {job}: {base[job]['cycles']} -> {new[job]['cycles']} cycles")
    return 1 if baseFailed or newFailed else 0


if __name__ == "__main__":
    sys.exit(main())
