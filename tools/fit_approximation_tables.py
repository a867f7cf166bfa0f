#!/usr/bin/env python3
"""Writes the coefficient tables of the transcendental unit's model, and the bits of 2/pi.

Each function is approximated by one cubic c0 + c1 t + c2 t^2 + c3 t^3 per interval of its argument's leading bits, t
running over [0, 1) inside the interval. The cubic is fitted by least squares at Chebyshev nodes; its coefficients are
stored as magnitudes in fixed point (the unit applies the signs), at the scale that the known entries of the hardware's
tables show. Those known entries are kept as they are, and the fit must agree with them, which checks both the
functions and the scales.

    tools/fit_approximation_tables.py [OUT_DIR]   (by default compiler/machine/isa/evaluate)
    tools/fit_approximation_tables.py --check     fails when the files in the tree are not what it would write
    tools/fit_approximation_tables.py --verbose   also prints each known entry beside the fitted one
"""

import math
import pathlib
import sys

NODES = 64


def cubic_fit(function):
    """Least-squares cubic in t over [0, 1] at Chebyshev nodes, solved with exact rationals for stability."""
    from fractions import Fraction

    ts = [0.5 - 0.5 * math.cos(math.pi * (k + 0.5) / NODES) for k in range(NODES)]
    ys = [function(t) for t in ts]
    matrix = [[Fraction(sum(t ** (i + j) for t in ts)) for j in range(4)] for i in range(4)]
    vector = [Fraction(sum(y * t ** i for t, y in zip(ts, ys))) for i in range(4)]
    for column in range(4):
        pivot = matrix[column][column]
        for row in range(column + 1, 4):
            factor = matrix[row][column] / pivot
            for k in range(column, 4):
                matrix[row][k] -= factor * matrix[column][k]
            vector[row] -= factor * vector[column]
    coefficients = [Fraction(0)] * 4
    for row in reversed(range(4)):
        rest = sum(matrix[row][k] * coefficients[k] for k in range(row + 1, 4))
        coefficients[row] = (vector[row] - rest) / matrix[row][row]
    return [float(c) for c in coefficients]


# Each family: its entries as functions of t, whether c0 keeps only the fraction of the value (the unit drops the
# integer bit), and the entries known from the hardware, by coefficient and index.
def rcp(i):
    return lambda t: 2 / (1 + (i + t) / 32)


def rsq(i):
    if i < 32:  # An even exponent field.
        return lambda t: math.sqrt(2 / (1 + (i + t) / 32))
    return lambda t: 2 / math.sqrt(1 + (i - 32 + t) / 32)


def sqrt(i):
    if i < 16:
        return lambda t: math.sqrt(2 * (1 + (i + t) / 16))
    return lambda t: math.sqrt(1 + (i - 16 + t) / 16)


def log2(i):
    return lambda t: math.log2(1 + (i + t) / 32)


def exp2(i):
    return lambda t: 2 ** ((i + t) / 32)


def sincos(i):
    # Angles in octants of a turn: the rising half is the sine, the falling half the cosine, of pi/4 (i + t) / 16.
    if i < 16:
        return lambda t: math.sin(math.pi / 4 * (i + t) / 16)
    return lambda t: math.cos(math.pi / 4 * (i - 16 + t) / 16)


FAMILIES = {
    "Rcp": (rcp, 32, True, {0: {0: 0, 1: 31520830, 2: 29606851}, 1: {0: 2097138, 1: 1971966},
                            2: {0: 65462, 1: 59693}, 3: {0: 1925, 1: 1705}}),
    "Rsq": (rsq, 64, True, {0: {0: 13898700, 1: 13174182, 2: 12481868, 32: 0}, 1: {0: 741452, 1: 708007},
                            2: {0: 17363, 1: 16078}, 3: {0: 428, 1: 385}}),
    "Sqrt": (sqrt, 32, True, {0: {0: 13898700, 1: 15359137, 2: 16777216}, 1: {0: 2965809, 1: 2877259},
                              2: {0: 46276, 1: 42260}, 3: {0: 670, 1: 578}}),
    "Log2": (log2, 32, False, {0: {0: 15, 1: 47667832, 2: 93912517}, 1: {0: 12102179, 1: 11735450},
                               2: {0: 12095174, 1: 11373622}, 3: {0: 1925858, 1: 1758439}}),
    "Exp2": (exp2, 32, True, {0: {0: 0, 1: 5877971, 2: 11884653}, 1: {0: 5814541, 1: 5941862},
                              2: {0: 8060268, 1: 8236765}, 3: {0: 29, 1: 29}}),
    "SinCos": (sincos, 32, False, {0: {0: 0, 1: 1646437, 2: 3288909}, 1: {0: 823550, 1: 822558},
                                   2: {0: 0, 1: 1984}, 3: {0: 661, 1: 660}}),
}

# How far a fitted c1, c2 or c3 may lie from a known one, relative to it (c3 holds few bits).
TOLERANCE = {1: 2e-3, 2: 5e-3, 3: 0.05}


def fit_family(name, entry, count, fraction_only, known):
    fits = [cubic_fit(entry(i)) for i in range(count)]
    values = [[abs(f[0] - (1 if fraction_only and f[0] >= 1 else 0)) if j == 0 else abs(f[j]) for f in fits]
              for j in range(4)]
    tables, failures, report = [], [], []
    for j in range(4):
        # The scale: the power of two that best maps the fitted value onto the largest known entry.
        index = max((i for i in known[j] if values[j][i] > 1e-12), key=lambda i: known[j][i])
        scale = round(math.log2(known[j][index] / values[j][index]))
        fitted = [round(v * 2 ** scale) for v in values[j]]
        modulus = 2 ** scale if fraction_only and j == 0 else None
        for i, expected in known[j].items():
            difference = abs(fitted[i] - expected)
            if modulus:  # A fraction of 1.0 is the same as one of 0.
                difference = min(difference % modulus, modulus - difference % modulus)
            # c0 is checked against the function's value, the others against the coefficients themselves.
            allowed = 2 ** (scale - 24) if j == 0 else TOLERANCE[j] * expected
            if difference > max(allowed, 2):
                failures.append(f"{name} c{j}[{i}]: fitted {fitted[i]}, known {expected}")
            report.append(f"{name} c{j}[{i}]: fitted {fitted[i]}, known {expected}, scale 2^{scale}")
        table = [known[j].get(i, fitted[i]) for i in range(count)]
        if fraction_only and j == 0:
            table = [v % 2 ** scale for v in table]
        tables.append(table)
    if "--verbose" in sys.argv:
        print("\n".join(report))
    return tables, failures


def two_over_pi_words(count):
    """The fraction bits of 2/pi, from pi by Machin's formula in integers."""
    def arctan_inverse(x, bits):
        total = term = (1 << bits) // x
        n, sign = 1, -1
        while term:
            term //= x * x
            total += sign * (term // (2 * n + 1))
            sign, n = -sign, n + 1
        return total

    bits = 32 * count
    guard = bits + 64
    pi = 4 * (4 * arctan_inverse(5, guard) - arctan_inverse(239, guard))
    fraction = ((2 << guard) << bits) // pi
    words = [(fraction >> (bits - 32 * (i + 1))) & 0xFFFFFFFF for i in range(count)]
    assert words[0] == 0xA2F9836E, "2/pi begins 0.A2F9836E in hexadecimal"
    return words


def format_table(name, values):
    lines = [f"constexpr u32 {name}[] = {{"]
    for start in range(0, len(values), 8):
        lines.append("    " + " ".join(f"{v}," for v in values[start:start + 8]))
    lines.append("};")
    return "\n".join(lines)


def main():
    arguments = [a for a in sys.argv[1:] if not a.startswith("--")]
    out = pathlib.Path(arguments[0] if arguments else pathlib.Path(__file__).parent.parent / "compiler/machine/isa/evaluate")
    header = "// Generated by tools/fit_approximation_tables.py; edit the script, not this file.\n"
    parts = [header, '#include "compiler/machine/isa/evaluate/approximation.h"\n', "namespace qor::sc {", "namespace {", "",
             "// clang-format off", ""]
    definitions = []
    all_failures = []
    for name, (entry, count, fraction_only, known) in FAMILIES.items():
        tables, failures = fit_family(name, entry, count, fraction_only, known)
        all_failures += failures
        for j, table in enumerate(tables):
            parts.append(format_table(f"k{name}C{j}", table))
            parts.append("")
        definitions.append(f"const SCApproxTables k{name}Tables{{k{name}C0, k{name}C1, k{name}C2, k{name}C3}};")
    if all_failures:
        sys.exit("the fit disagrees with the known entries:\n" + "\n".join(all_failures))
    parts += ["// clang-format on", "", "}  // namespace", ""] + definitions + ["", "}  // namespace qor::sc", ""]

    words = two_over_pi_words(37)
    lines = [header.rstrip() + " The first 1184 fraction bits of 2/pi, 32 to a word."]
    for start in range(0, len(words), 6):
        lines.append(" ".join(f"0x{w:08X}," for w in words[start:start + 6]))
    files = {"approximation_tables.cpp": "\n".join(parts), "two_over_pi.inc": "\n".join(lines) + "\n"}

    if "--check" in sys.argv:
        stale = [name for name, text in files.items() if not (out / name).exists() or (out / name).read_text() != text]
        if stale:
            sys.exit("not what tools/fit_approximation_tables.py writes: " + ", ".join(stale))
        return
    for name, text in files.items():
        (out / name).write_text(text)

if __name__ == "__main__":
    main()
