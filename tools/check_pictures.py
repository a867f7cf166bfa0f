#!/usr/bin/env python3
"""Checks the pictures that `qorhost run --png FOLDER` wrote against the targets that their jobs expect.

    tools/check_pictures.py build/demo tests/jobs/lit_sphere.json tests/jobs/triangle.json

For each job, FOLDER holds a picture named after it (lit_sphere.png). Its red, green and blue must be those of the
job's expected target within the job's tolerance; the picture has no alpha. Prints one line a job, and exits with 1
when a picture is missing or differs.
"""

import argparse
import json
import struct
import sys
import zlib
from pathlib import Path

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
PNG_RGB = 2
RGB_CHANNELS = 3
# The formats of a target whose texels are the picture's channels as they stand, with the size of a texel.
DIRECT_FORMATS = {"R8G8B8A8_UNORM": 4}


class Mismatch(Exception):
    pass


def paeth(left, up, up_left):
    estimate = left + up - up_left
    distances = (abs(estimate - left), abs(estimate - up), abs(estimate - up_left))
    return (left, up, up_left)[distances.index(min(distances))]


def unfilter(rows, width, bytes_per_pixel):
    stride = width * bytes_per_pixel
    previous = bytearray(stride)
    pixels = bytearray()
    for at in range(0, len(rows), stride + 1):
        kind, line = rows[at], bytearray(rows[at + 1:at + 1 + stride])
        for i in range(stride):
            left = line[i - bytes_per_pixel] if i >= bytes_per_pixel else 0
            up_left = previous[i - bytes_per_pixel] if i >= bytes_per_pixel else 0
            predictor = {0: lambda: 0, 1: lambda: left, 2: lambda: previous[i], 3: lambda: (left + previous[i]) // 2,
                         4: lambda: paeth(left, previous[i], up_left)}.get(kind)
            if predictor is None:
                raise Mismatch(f"unknown row filter {kind}")
            line[i] = (line[i] + predictor()) & 0xFF
        pixels += line
        previous = line
    return pixels


def read_png(path):
    """(width, height, RGB bytes) of an 8-bit RGB picture without interlacing, the kind that qorhost writes."""
    data = path.read_bytes()
    if not data.startswith(PNG_SIGNATURE):
        raise Mismatch("not a PNG file")
    at, header, compressed = len(PNG_SIGNATURE), None, bytearray()
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        at += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            compressed += body
        elif kind == b"IEND":
            break
    if header is None:
        raise Mismatch("no header")
    width, height, depth, colour, _, _, interlace = header
    if (depth, colour, interlace) != (8, PNG_RGB, 0):
        raise Mismatch(f"depth {depth}, colour type {colour}, interlace {interlace}: not a picture of qorhost's")
    rows = zlib.decompress(bytes(compressed))
    if len(rows) != height * (width * RGB_CHANNELS + 1):
        raise Mismatch("the rows do not fill the picture")
    return width, height, unfilter(rows, width, RGB_CHANNELS)


def expected_bytes(data):
    """The bytes that a job's data record gives, as the job reader puts them together."""
    words = bytes(4 * data.get("words", 0))
    u32 = b"".join(struct.pack("<I", value) for value in data.get("u32", []))
    f32 = b"".join(struct.pack("<f", value) for value in data.get("f32", []))
    return words + u32 + f32 + bytes(data.get("u8", []))


def check(folder, job_path):
    job = json.loads(job_path.read_text())
    target, expect = job.get("target"), job.get("expect", {}).get("target")
    if target is None or expect is None:
        raise Mismatch("the job expects no target")
    texel_size = DIRECT_FORMATS.get(target["format"])
    if texel_size is None:
        raise Mismatch(f"a target of format {target['format']} is not compared")
    width, height = target["size"]
    texels = expected_bytes(expect)
    if len(texels) != width * height * texel_size:
        raise Mismatch(f"the job expects {len(texels)} bytes of a {width} x {height} target")
    picture = folder / job_path.with_suffix(".png").name
    if not picture.is_file():
        raise Mismatch(f"{picture} is missing")
    picture_width, picture_height, pixels = read_png(picture)
    if (picture_width, picture_height) != (width, height):
        raise Mismatch(f"{picture} is {picture_width} x {picture_height}, not {width} x {height}")
    tolerance = expect.get("tolerance", 0)
    worst = 0
    for texel in range(width * height):
        for channel in range(RGB_CHANNELS):
            difference = abs(pixels[texel * RGB_CHANNELS + channel] - texels[texel * texel_size + channel])
            if difference > tolerance:
                x, y = texel % width, texel // width
                raise Mismatch(f"({x}, {y}) channel {channel} is {difference} away, past the tolerance {tolerance}")
            worst = max(worst, difference)
    return f"{width} x {height}, at most {worst} away"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder", type=Path, help="where the pictures are")
    parser.add_argument("jobs", type=Path, nargs="+", help="the jobs that drew them")
    arguments = parser.parse_args()
    failed = 0
    for job in arguments.jobs:
        try:
            print(f"PASS {job}: {check(arguments.folder, job)}")
        except (Mismatch, OSError, ValueError, KeyError) as error:
            print(f"FAIL {job}: {error}")
            failed += 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
