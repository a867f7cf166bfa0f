#!/usr/bin/env python3
"""Writes jobs made of random structured HLSL programs, with the results that dxbc_reference.py gives.

    random_jobs.py [--count N] [--first SEED] FOLDER
    qorhost run --chip 130:20 FOLDER/*.json

The programs mix integer arithmetic, per-lane and uniform branches, loops with break and continue, switches, early
returns and local arrays. Every fourth is a pixel shader, which may also discard. A seed always gives the same job.
"""
import argparse
import json
import random
import shutil
import subprocess
import sys
from concurrent.futures import ProcessPoolExecutor
from pathlib import Path

TOOLS = Path(__file__).resolve().parent
WIDTH, HEIGHT = 7, 6  # more lanes than half a wave, fewer than a whole one
LANE_VARIABLES, UNIFORM_VARIABLES = ["a", "b", "c", "d"], ["u", "v"]
EDGES = [0, 1, 2, 3, 5, 7, 16, 31, 32, 64, 65, 255, 641, 0xFFFF, 0xFFFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFF0, 0xFFFFFFFF]

UNARY = ["~{}", "-{}", "countbits({})", "reversebits({})", "firstbitlow({})", "firstbithigh({})", "uint(abs(int({})))"]
BINARY = ["({} + {})", "({} - {})", "({} * {})", "({} & {})", "({} | {})", "({} ^ {})", "({} << ({} & 31))",
          "({} >> ({} & 31))", "uint(int({}) >> ({} & 31))", "min({}, {})", "max({}, {})", "uint(min(int({}), int({})))",
          "uint(max(int({}), int({})))", "({} / ({} | 1))", "({} % ({} | 2))"]
CONDITIONS = ["{} < {}", "{} >= {}", "int({}) < int({})", "int({}) >= int({})", "(({} ^ {}) & 1) == 0", "({} & 3) != ({} & 3)"]

PROLOGUE = """cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
"""
RESULT = "uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3])"
ENTRIES = {
    "cs": f"""RWStructuredBuffer<uint4> result : register(u0);
[numthreads({WIDTH * HEIGHT}, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {{ result[id] = Run(id); }}
""",
    "ps": f"uint4 ps(float4 position : SV_Position) : SV_Target {{ return Run(uint(position.y) * {WIDTH} + uint(position.x)); }}\n",
}


class Generator:
    def __init__(self, seed):
        self.random = random.Random(seed)
        self.stage = "ps" if seed % 4 == 3 else "cs"
        self.counters = []  # of the loops around the statement being written

    def value(self):
        return self.random.choice(EDGES) if self.random.random() < 0.4 else self.random.getrandbits(32)

    def variable(self, uniform):
        if uniform or self.random.random() < 0.15:
            return self.random.choice(UNIFORM_VARIABLES + self.counters + [f"uniforms[{self.random.randrange(4)}].z"])
        return self.random.choice(LANE_VARIABLES + ["id"])

    def expression(self, uniform, depth=2):
        def operand():
            return self.expression(uniform, depth - 1)

        roll = self.random.random()
        if depth == 0 or roll < 0.2:
            return self.variable(uniform)
        if roll < 0.3:
            return f"({self.random.choice(UNARY).format(operand())})"
        if roll < 0.37:
            return f"uniforms[{operand()} & 3].w" if uniform or roll < 0.32 else f"array[{operand()} & 3]"
        if roll < 0.44:
            return f"({self.condition(uniform, depth - 1)} ? {operand()} : {operand()})"
        return self.random.choice(BINARY).format(operand(), f"{self.value()}u" if roll < 0.65 else operand())

    def condition(self, uniform=None, depth=1):
        uniform = self.random.random() < 0.35 if uniform is None else uniform
        return self.random.choice(CONDITIONS).format(self.expression(uniform, depth), self.expression(uniform, depth))

    def assignment(self):
        roll = self.random.random()
        if roll < 0.1:
            return [f"array[{self.expression(False, 1)} & 3] = {self.expression(False)};"]
        if roll < 0.17:
            return ["{{ uint t = {0}; {0} = {1}; {1} = t; }}".format(*self.random.sample(LANE_VARIABLES, 2))]
        uniform = roll < 0.35
        target = self.random.choice(UNIFORM_VARIABLES if uniform else LANE_VARIABLES)
        return [f"{target} {self.random.choice(['=', '+=', '^='])} {self.expression(uniform)};"]

    def jump(self, in_switch):
        jumps = [f"return {RESULT};"] + ["discard;"] * (self.stage == "ps")
        if self.counters:
            jumps += ["break;"] * 3 + ["continue;"] * 3 * (not in_switch)  # HLSL has no continue inside a switch
        before = self.assignment() if self.random.random() < 0.5 else []
        return [f"[branch] if ({self.condition()}) {{ {' '.join(before + [self.random.choice(jumps)])} }}"]

    def branch(self, depth, in_switch):
        lines = [f"[branch] if ({self.condition()}) {{", *self.block(depth, in_switch)]
        if self.random.random() < 0.6:
            lines += ["} else {", *self.block(depth, in_switch)]
        return lines + ["}"]

    def loop(self, depth):
        counter = f"i{len(self.counters)}"
        limit = self.random.choice(["3", "(uniforms[1].x & 3) + 1", "(id & 3)", "(source[id].x & 3) + 1"])
        self.counters.append(counter)
        body = self.block(depth, False)
        self.counters.pop()
        return [f"{{ [loop] for (uint {counter} = 0; {counter} < {limit}; ++{counter}) {{", *body, "} }"]

    def switch(self, depth):
        labels = [f"case {n}:" for n in self.random.sample(range(8), self.random.randint(2, 5))]
        if self.random.random() < 0.7:
            labels.insert(self.random.randint(0, len(labels)), "default:")
        lines = [f"[forcecase] switch ({self.expression(self.random.random() < 0.4, 1)} & 7) {{"]
        for label in labels:
            shares_next_arm = label != labels[-1] and self.random.random() < 0.25
            lines += [label] if shares_next_arm else [label + " {", *self.block(depth, True, 2), "  break;", "}"]
        return lines + ["}"]

    def statement(self, depth, in_switch):
        roll = self.random.random()
        if roll < (0.25 if self.counters else 0.06):
            return self.jump(in_switch)
        if depth == 0 or roll < 0.6:
            return self.assignment()
        if roll < 0.78:
            return self.branch(depth - 1, in_switch)
        return self.loop(depth - 1) if roll < 0.93 else self.switch(depth - 1)

    def block(self, depth, in_switch, most=4, least=1):
        return ["  " + line for _ in range(self.random.randint(least, most)) for line in self.statement(depth, in_switch)]

    def source(self):
        return PROLOGUE + "\n".join(self.block(3, False, 7, 4)) + f"\n  return {RESULT};\n}}\n\n" + ENTRIES[self.stage]

    def job(self, name):
        words = 4 * WIDTH * HEIGHT
        bindings = {"b0": {"kind": "constants", "u32": [self.value() for _ in range(16)]},
                    "t0": {"kind": "structured", "stride": 16, "u32": [self.value() for _ in range(words)]}}
        if self.stage == "cs":
            bindings["u0"] = {"kind": "structured", "stride": 16, "words": words}
            return {"shaders": {"cs": f"{name}.cs.dxbc"}, "bindings": bindings, "dispatch": [1, 1, 1],
                    "expect": {"u0": {"u32": []}}}
        return {"shaders": {"vs": "fullscreen.vs.dxbc", "ps": f"{name}.ps.dxbc"}, "bindings": bindings,
                "draw": {"vertices": 3}, "target": {"format": "R32G32B32A32_UINT", "size": [WIDTH, HEIGHT]},
                "expect": {"target": {"u32": []}}}


def write_job(folder, seed):
    """False when the HLSL compiler or the interpreter refuses the program."""
    name, generator = f"random_{seed}", Generator(seed)
    (folder / f"{name}.hlsl").write_text(generator.source())
    (folder / f"{name}.json").write_text(json.dumps(generator.job(name)))
    for command in ([TOOLS / "hlsl2dxbc", f"{name}.hlsl:{generator.stage}_5_{seed // 4 % 2}"],
                    [sys.executable, TOOLS / "dxbc_reference.py", "--write", f"{name}.json"]):
        if subprocess.run(command, cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode != 0:
            (folder / f"{name}.json").unlink()
            return False
    return True


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("folder", type=Path)
    parser.add_argument("--count", type=int, default=100)
    parser.add_argument("--first", type=int, default=0, metavar="SEED")
    parser.add_argument("--processes", type=int)
    arguments = parser.parse_args()

    arguments.folder.mkdir(parents=True, exist_ok=True)
    shutil.copy(TOOLS.parent / "tests/jobs/fullscreen.vs.dxbc", arguments.folder)
    seeds = range(arguments.first, arguments.first + arguments.count)
    with ProcessPoolExecutor(arguments.processes) as pool:
        written = sum(pool.map(write_job, [arguments.folder] * len(seeds), seeds))
    print(f"{written} jobs written to {arguments.folder}, {len(seeds) - written} programs refused")


if __name__ == "__main__":
    main()
