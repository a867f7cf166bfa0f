#!/usr/bin/env python3
"""Compiles the blit library's built-in programs (driver/blit/programs/*.hlsl) and writes their DXBC token streams
into driver/blit/programs/programs.inc. Needs tools/hlsl2dxbc; the build only reads the result.

A source with lines "// Variant NAME: KEY=VALUE ..." is compiled once for each, with those macros defined, into the
program NAME; one without is the program named after its file.

    tools/make_blit_programs.py
"""
import pathlib
import re
import struct
import subprocess
import sys
import tempfile

ROOT = pathlib.Path(__file__).resolve().parent.parent
PROGRAMS = ROOT / "driver/blit/programs"
VERTEX = {"rect_positions", "rect_coords", "single_rect", "explicit_vertices"}


def Profile(name):
    if name.endswith("_cs"):
        return "cs_5_0"
    return "vs_5_0" if name in VERTEX else "ps_5_0"


def ShaderTokens(container):
    """The tokens of the container's program chunk."""
    count = struct.unpack_from("<I", container, 28)[0]
    for i in range(count):
        offset = struct.unpack_from("<I", container, 32 + 4 * i)[0]
        tag, size = struct.unpack_from("<4sI", container, offset)
        if tag in (b"SHEX", b"SHDR"):
            body = container[offset + 8:offset + 8 + size]
            return struct.unpack("<%dI" % (size // 4), body)
    sys.exit("no program chunk")


def Variants(source):
    """(program name, macro lines) for each program that the source makes."""
    text = source.read_text()
    found = re.findall(r"^// Variant (\w+): (.*)$", text, re.MULTILINE)
    if not found:
        return [("".join(part.capitalize() for part in source.stem.split("_")), "")]
    return [(name, "".join("#define %s %s\n" % tuple(d.split("=")) for d in defines.split())) for name, defines in found]


def main():
    lines = ["// Written by tools/make_blit_programs.py from the .hlsl files beside it. Do not edit.",
             "// clang-format off"]
    with tempfile.TemporaryDirectory() as scratch:
        for source in sorted(PROGRAMS.glob("*.hlsl")):
            name, profile = source.stem, Profile(source.stem)
            for program, macros in Variants(source):
                copy = pathlib.Path(scratch) / source.name
                copy.write_text(macros + source.read_text())
                subprocess.run([str(ROOT / "tools/hlsl2dxbc"), "%s:%s" % (copy.name, profile)], cwd=scratch,
                               check=True, stdout=subprocess.DEVNULL)
                tokens = ShaderTokens((pathlib.Path(scratch) / ("%s.%s.dxbc" % (name, profile[:2]))).read_bytes())
                words = ", ".join("0x%08X" % t for t in tokens)
                lines.append("QOR_BLIT_PROGRAM(%s, %s, {%s})" % (program, profile[:2].upper(), words))
    lines.append("// clang-format on")
    (PROGRAMS / "programs.inc").write_text("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
