#!/usr/bin/env python3
"""Writes a copy of a DXBC container with some instructions changed into others of the same operands, for jobs of
instructions that the HLSL compiler never emits.

    patch_dxbc.py IN.dxbc OUT.dxbc [--rename FROM=TO]... [--conditional-returns] [--call-markers] [--unbounded-views]

--rename changes every instruction FROM into TO (udiv=umul, imad=umad); the two must take operands alike.
--conditional-returns makes each `if` whose body is a lone `ret` one `retc` of the same test, and two `nop`s.
--call-markers makes each `xor` of `l(0xCA1100KK)` a `call labelKK` and four `nop`s: the HLSL compiler
keeps only the calls of a [call] switch that no subroutine encloses, so subroutines that call subroutines are made this
way.
--unbounded-views makes every range of shader resource views that a model-5.1 program declares end nowhere
(`T0[0:*]`), which the HLSL compiler does only under a switch that hlsl2dxbc does not pass.
The container's checksum is left as it was: the driver does not read it.
"""
import argparse
import struct
import sys

OPCODES = {"if": 31, "endif": 21, "ret": 62, "retc": 63, "nop": 58, "udiv": 78, "umul": 81, "umad": 82, "imad": 35,
           "uaddc": 132, "usubb": 133, "imul": 38, "xor": 87, "call": 4}
PROGRAM_CHUNKS = (b"SHDR", b"SHEX")
CUSTOM_DATA = 53
CALL_MARKER = 0xCA110000
IMMEDIATE32_SCALAR = 0x4001
LABEL_OPERAND = 0x10A000
RESOURCE_OPERAND = 7
UNBOUNDED = 0xFFFFFFFF


def opcode(token): return token & 0x7FF


def length(tokens, at):
    return tokens[at + 1] if opcode(tokens[at]) == CUSTOM_DATA else tokens[at] >> 24 & 0x7F


def instructions(tokens):
    at = 2  # after the version and length tokens
    while at < len(tokens):
        yield at
        at += max(length(tokens, at), 1)


def call_marker(tokens, at):
    """The label that an `xor` of the marker asks to call, or None."""
    if opcode(tokens[at]) != OPCODES["xor"] or length(tokens, at) != 7 or tokens[at + 5] != IMMEDIATE32_SCALAR:
        return None
    value = tokens[at + 6]
    return value & 0xFFFF if value & 0xFFFF0000 == CALL_MARKER else None


def declares_view_range(tokens, at):
    """Whether the declaration holds a range of views whose three indices follow its operand token."""
    operand = tokens[at + 1] if length(tokens, at) >= 5 else 0
    is_declaration = opcode(tokens[at]) in (88, 161, 162)  # typed, raw and structured views
    return is_declaration and operand >> 12 & 0xFF == RESOURCE_OPERAND and operand >> 20 & 3 == 3 and not operand >> 31


def patch(tokens, renames, conditional_returns, call_markers=False, unbounded_views=False):
    changed = 0
    for at in instructions(tokens):
        if unbounded_views and declares_view_range(tokens, at):
            tokens[at + 4] = UNBOUNDED
            changed += 1
            continue
        label = call_marker(tokens, at) if call_markers else None
        if label is not None:
            tokens[at:at + 7] = [3 << 24 | OPCODES["call"], LABEL_OPERAND, label] + [1 << 24 | OPCODES["nop"]] * 4
            changed += 1
            continue
        name = next((n for n, o in OPCODES.items() if o == opcode(tokens[at])), None)
        if name in renames:
            tokens[at] = tokens[at] & ~0x7FF | OPCODES[renames[name]]
            changed += 1
        if conditional_returns and name == "if":
            ret = at + length(tokens, at)
            end = ret + 1
            if end < len(tokens) and opcode(tokens[ret]) == OPCODES["ret"] and opcode(tokens[end]) == OPCODES["endif"]:
                tokens[at] = tokens[at] & ~0x7FF | OPCODES["retc"]  # keeps the test's sense
                tokens[ret] = tokens[end] = 1 << 24 | OPCODES["nop"]
                changed += 1
    return changed


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("input")
    parser.add_argument("output")
    parser.add_argument("--rename", action="append", default=[], metavar="FROM=TO")
    parser.add_argument("--conditional-returns", action="store_true")
    parser.add_argument("--call-markers", action="store_true")
    parser.add_argument("--unbounded-views", action="store_true")
    arguments = parser.parse_args()
    renames = dict(pair.split("=") for pair in arguments.rename)
    if any(name not in OPCODES for pair in renames.items() for name in pair):
        sys.exit(f"known instructions: {' '.join(OPCODES)}")

    container = bytearray(open(arguments.input, "rb").read())
    chunk_count = struct.unpack_from("<I", container, 28)[0]
    changed = 0
    for offset in struct.unpack_from(f"<{chunk_count}I", container, 32):
        if bytes(container[offset:offset + 4]) not in PROGRAM_CHUNKS:
            continue
        size = struct.unpack_from("<I", container, offset + 4)[0]
        tokens = list(struct.unpack_from(f"<{size // 4}I", container, offset + 8))
        changed += patch(tokens, renames, arguments.conditional_returns, arguments.call_markers,
                         arguments.unbounded_views)
        struct.pack_into(f"<{len(tokens)}I", container, offset + 8, *tokens)
    open(arguments.output, "wb").write(container)
    print(f"{changed} instructions changed")


if __name__ == "__main__":
    main()
