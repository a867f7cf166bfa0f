#!/usr/bin/env python3
"""Writes jobs made of random structured HLSL programs, with the results that dxbc_reference.py gives, and runs
campaigns of them against the driver.

    random_jobs.py [--count N] [--first SEED] FOLDER          write the jobs
    qorhost run --chip 130:20 FOLDER/*.json
    random_jobs.py --campaign [--count N] [--first SEED] [--chips 110:0,130:20] [--levels driver,0] [--workers 3] FOLDER
    random_jobs.py --reduce JOB.json --chip 130:20 [--set CompilerLevel=0]

The programs mix integer arithmetic, per-lane and uniform branches (some taken by a share of the lanes), loops with
break and continue bounded by constants and by memory, switches, early returns and local arrays; each also draws some
of FEATURES: float and double arithmetic, compares and conversions (which the reference computes exactly), raw, typed
and structured buffers, texture loads and point sampling, atomics that return their values, group-shared memory with
barriers, roots, reciprocals, logarithms, powers and angles (compared within APPROXIMATE_TOLERANCE), a vertex shader whose results reach the pixels as varyings, a geometry shader that changes them on the
way, and enough live values to spill. Every fourth
is a pixel shader, which may also discard. A seed always gives the same job.

A campaign writes the programs in batches, runs each on one chip of the list (the seed picks it) at every level (`driver`
is the driver's own options, a number is that `CompilerLevel`), keeps in FOLDER only the jobs that the driver gets
wrong, and prints what the programs drew (stages and instructions) and every difference. `--reduce` cuts a job that
fails on a chip down, dropping statements of its HLSL while it still fails there and the reference still takes it, and
writes the rest beside it as NAME_reduced.
"""
import argparse
import json
import random
import re
import shutil
import struct
import subprocess
import sys
from concurrent.futures import ProcessPoolExecutor
from pathlib import Path

TOOLS = Path(__file__).resolve().parent
sys.path.insert(0, str(TOOLS))
import dxbc_reference  # noqa: E402

WIDTH, HEIGHT = 7, 6  # more lanes than half a wave, fewer than a whole one
LANE_VARIABLES, UNIFORM_VARIABLES = ["a", "b", "c", "d"], ["u", "v"]
EDGES = [0, 1, 2, 3, 5, 7, 16, 31, 32, 64, 65, 255, 641, 0xFFFF, 0xFFFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFF0, 0xFFFFFFFF]

UNARY = ["~{}", "-{}", "countbits({})", "reversebits({})", "firstbitlow({})", "firstbithigh({})", "uint(abs(int({})))"]
BINARY = ["({} + {})", "({} - {})", "({} * {})", "({} & {})", "({} | {})", "({} ^ {})", "({} << ({} & 31))",
          "({} >> ({} & 31))", "uint(int({}) >> ({} & 31))", "min({}, {})", "max({}, {})", "uint(min(int({}), int({})))",
          "uint(max(int({}), int({})))", "({} / ({} | 1))", "({} % ({} | 2))"]
CONDITIONS = ["{} < {}", "{} >= {}", "int({}) < int({})", "int({}) >= int({})", "(({} ^ {}) & 1) == 0", "({} & 3) != ({} & 3)"]

# The share of the programs that may draw each feature; a program that may draws it in some of its expressions or
# statements. `shared` (group-shared memory with barriers) is for compute programs, `varyings` for pixel ones, whose
# vertex shader then runs a program of its own and hands its results over, and `geometry` for those with varyings: a
# geometry shader runs a third program and changes the values on their way, and `tessellation` sends them through
# a hull shader and a domain shader that run programs of their own; `large` keeps many values live at once;
# `approximate` gives a compute program's results to the operations that the GPU only approximates; `unoptimised`
# programs are compiled as the HLSL compiler does without optimisation, into DXBC that keeps every variable and step.
FEATURES = {"float": 0.45, "double": 0.15, "buffers": 0.4, "texture": 0.3, "atomics": 0.3, "shared": 0.35,
            "varyings": 0.4, "large": 0.06, "geometry": 0.4, "tessellation": 0.4, "approximate": 0.3,
            "unoptimised": 0.5}
# What the approximate operations may be off by, times max(1, |expected|): as the transcendentals job allows.
APPROXIMATE_TOLERANCE = 0.001
TEXTURE_SIDE = 8
BUFFER_WORDS = 64
SHARED_WORDS = WIDTH * HEIGHT
# The vectors that a large program keeps live at once: more words than the vector registers of a wave, so some must
# spill. Vectors, not single words, keep the HLSL compiler's own register allocation quick.
LARGE_VECTORS = 72

# Float operations that the reference computes exactly as 32-bit arithmetic does. A float leaves as an integer through
# a conversion or a compare, or as its bits once clamped (which also turns a NaN into a number).
# The fraction of a negative number is rounded, and that of a small one rounds up to 1, which the GPU keeps below 1.
FLOAT_UNARY = ["-{}", "abs({})", "floor({})", "ceil({})", "round({})", "trunc({})", "frac(abs({}))", "saturate({})"]
FLOAT_BINARY = ["({} + {})", "({} - {})", "({} * {})", "min({}, {})", "max({}, {})", "({} * {} + {})"]
FLOAT_COMPARES = ["<", "<=", ">", ">=", "==", "!="]
FLOAT_CONSTANTS = ["0.5", "-1.0", "3.25", "1e-3", "65536.0", "-0.0", "2.5e9", "1e30"]
DOUBLE_BINARY = ["({} + {})", "({} - {})", "({} * {})", "min({}, {})", "max({}, {})"]
ENTRY_POSITION = "float4(float2(vertex << 1 & 2, vertex & 2) * float2(2, -2) + float2(-1, 1), 0, 1)"


class Generator:
    def __init__(self, seed):
        self.random = random.Random(seed)
        self.seed = seed
        self.stage = "ps" if seed % 4 == 3 else "cs"
        self.allowed = {name for name, share in FEATURES.items() if self.random.random() < share}
        self.allowed -= {"shared", "approximate"} if self.stage == "ps" else {"varyings"}
        self.allowed -= set() if "varyings" in self.allowed else {"geometry", "tessellation"}
        self.drawn = set()  # the features that the program uses
        self.counters = []  # of the loops around the statement being written
        self.lanes = LANE_VARIABLES  # the per-lane variables of the function being written
        self.function = "Run"  # the function being written: Run, or that of an earlier stage
        self.precise = False  # whether the expression being written is that of a precise variable
        self.signed_zero_unknown = False  # whether the float expression being written may give either zero

    def may(self, feature, share):
        """Whether to draw the feature here, which the program must allow."""
        if feature not in self.allowed or self.random.random() >= share:
            return False
        if feature == "atomics" and self.function != "Run":
            return False
        self.drawn.add(feature)
        return True

    def value(self):
        return self.random.choice(EDGES) if self.random.random() < 0.4 else self.random.getrandbits(32)

    def variable(self, uniform):
        if uniform or self.random.random() < 0.15:
            return self.random.choice(UNIFORM_VARIABLES + self.counters + [f"uniforms[{self.random.randrange(4)}].z"])
        return self.random.choice(self.lanes + ["id"])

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
        if roll < 0.52 and (special := self.feature_expression(uniform, depth)):
            return special
        return self.random.choice(BINARY).format(operand(), f"{self.value()}u" if roll < 0.68 else operand())

    def feature_expression(self, uniform, depth):
        """An integer expression that reads memory or computes in floats or doubles, or None."""
        def operand():
            return self.expression(uniform, depth - 1)

        if self.precise and self.may("float", 0.5):
            return self.float_exit(uniform, depth)
        if self.precise and self.may("double", 0.3):
            return self.double_exit(uniform, depth)
        if self.may("buffers", 0.5):
            return self.random.choice([f"raw.Load(({operand()} & {BUFFER_WORDS - 1}) * 4)",
                                       f"typed[{operand()} & {BUFFER_WORDS - 1}]",
                                       f"source[{operand()} % {WIDTH * HEIGHT}].{self.random.choice('xyzw')}"])
        if self.may("texture", 0.5):
            x, y = operand(), operand()
            if self.random.random() < 0.5:
                return f"texels.Load(int3({x} & 7, {y} & 7, 0)).{self.random.choice('xyzw')}"
            return f"uint(int({self.sample(x, y)}))"
        return None

    def sample(self, x, y):
        return (f"image.SampleLevel(nearest, (float2({x} & 7, {y} & 7) + 0.5) / {TEXTURE_SIDE}.0, 0)."
                f"{self.random.choice('xyzw')}")

    def float_expression(self, uniform, depth):
        def operand():
            return self.float_expression(uniform, depth - 1)

        roll = self.random.random()
        if depth == 0 or roll < 0.3:
            leaf = self.random.random()
            integer = self.expression(uniform, 0)
            if leaf < 0.25:
                return f"float({integer})"
            if leaf < 0.45:
                return f"float(int({integer}))"
            if leaf < 0.6:
                return f"asfloat({integer})"
            if leaf < 0.75:
                return f"(float({integer} & 0xFFFF) * 0.25)"
            if leaf < 0.85 and "texture" in self.allowed:
                self.drawn.add("texture")
                return self.sample(integer, self.expression(uniform, 0))
            return self.random.choice(FLOAT_CONSTANTS)
        if roll < 0.5:
            unary = self.random.choice(FLOAT_UNARY)
            # Without optimisation the HLSL compiler writes abs(x) as max(-x, x), which may give either zero.
            self.signed_zero_unknown |= unary.startswith(("saturate", "abs", "frac"))
            return f"({unary.format(operand())})"
        binary = self.random.choice(FLOAT_BINARY)
        self.signed_zero_unknown |= binary.startswith(("min", "max"))
        return binary.format(*(operand() for _ in range(binary.count("{}"))))

    def float_exit(self, uniform, depth):
        """A float expression turned into an integer. Its bits leave only when it is neither a NaN, whose payload is
        not defined, nor made by a minimum or maximum, whose choice between -0 and +0 is not either."""
        self.signed_zero_unknown = False
        value = self.float_expression(uniform, depth - 1)
        roll = self.random.random()
        if self.signed_zero_unknown:
            roll *= 0.85
        if roll < 0.25:
            return f"uint({value})"
        if roll < 0.45:
            return f"uint(int({value}))"
        if roll < 0.7:
            other = self.float_expression(uniform, depth - 1)
            return f"({value} {self.random.choice(FLOAT_COMPARES)} {other} ? {self.expression(uniform, 0)} : {self.value()}u)"
        if roll < 0.8:
            other = self.float_expression(uniform, depth - 1)
            return f"uint({self.random.choice(['min', 'max'])}({value}, {other}))"
        if roll < 0.85:
            return f"uint(saturate({value}) * 255.0)"
        return f"asuint(clamp({value}, -1e30, 1e30))"

    def double_expression(self, uniform, depth):
        def operand():
            return self.double_expression(uniform, depth - 1)

        if depth == 0 or self.random.random() < 0.35:
            integer = self.expression(uniform, 0)
            return self.random.choice([f"double({integer})", f"double(int({integer}))",
                                       f"double(float(int({integer})))", "0.75", "-4294967296.5"])
        return self.random.choice(DOUBLE_BINARY).format(operand(), operand())

    def double_exit(self, uniform, depth):
        value = self.double_expression(uniform, depth - 1)
        roll = self.random.random()
        if roll < 0.3:
            return f"uint({value})"
        if roll < 0.55:
            return f"uint(int({value}))"
        if roll < 0.7:
            return f"uint(float({value}))"
        other = self.double_expression(uniform, depth - 1)
        return f"({value} {self.random.choice(FLOAT_COMPARES)} {other} ? {self.expression(uniform, 0)} : {self.value()}u)"

    def condition(self, uniform=None, depth=1):
        uniform = self.random.random() < 0.35 if uniform is None else uniform
        if not uniform and self.random.random() < 0.12:
            return f"(id & 7) < {self.random.randint(1, 6)}"  # a share of the lanes, and some of every wave
        return self.random.choice(CONDITIONS).format(self.expression(uniform, depth), self.expression(uniform, depth))

    def assignment(self):
        roll = self.random.random()
        if roll < 0.1:
            return [f"array[{self.expression(False, 1)} & 3] = {self.expression(False)};"]
        if roll < 0.17:
            return ["{{ uint t = {0}; {0} = {1}; {1} = t; }}".format(*self.random.sample(self.lanes, 2))]
        if roll < 0.25 and self.may("atomics", 0.6):
            return [self.atomic("slots[id]", self.random.choice(LANE_VARIABLES))]
        if roll < 0.4 and self.allowed & {"float", "double"}:
            # The shaders allow their float arithmetic to be refactored, which may change its results (a clamp
            # becomes a median, which treats a NaN otherwise); a precise value keeps the results that the reference
            # computes.
            self.precise = True
            kind = self.random.choice(sorted(self.allowed & {"float", "double"}))
            if self.random.random() < 0.3:
                value = self.expression(False)
            else:
                self.drawn.add(kind)
                value = self.float_exit(False, 3) if kind == "float" else self.double_exit(False, 3)
            self.precise = False
            target = self.random.choice(self.lanes)
            return [f"{{ precise uint t = {value}; {target} {self.random.choice(['=', '+=', '^='])} t; }}"]
        uniform = roll < 0.5
        target = self.random.choice(UNIFORM_VARIABLES if uniform else self.lanes)
        return [f"{target} {self.random.choice(['=', '+=', '^='])} {self.expression(uniform)};"]

    def atomic(self, address, target, operand=None):
        """An atomic operation on an address of its lane alone, so that the value that it returns is known."""
        operation = self.random.choice(["Add", "And", "Or", "Xor", "Min", "Max", "Exchange", "CompareExchange"])
        operand = operand or (lambda: self.expression(False, 1))
        operands = [operand()] + [operand()] * (operation == "CompareExchange")
        return f"{{ uint old; Interlocked{operation}({address}, {', '.join(operands)}, old); {target} ^= old; }}"

    def jump(self, in_switch):
        jumps = [f"return {self.result(early=True)};"] + ["discard;"] * (self.stage == "ps" and self.function == "Run")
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
        limits = ["3", "(uniforms[1].x & 3) + 1", "(id & 3)", "(source[id].x & 3) + 1"]
        if self.may("buffers", 0.5):
            limits = [f"(raw.Load((id & 15) * 4) & 3) + 1", f"(typed[uniforms[2].y & 15] & 3)"]
        limit = self.random.choice(limits)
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

    def result(self, early=False):
        # An early return of a large program gives few of its vectors: the HLSL compiler takes long over each return
        # that sums them all.
        vectors = range(LARGE_VECTORS) if self.lanes != LANE_VARIABLES else []
        vectors = sorted(self.random.sample(vectors, 2)) if early and vectors else vectors
        extra = "".join(f" + {2 * n + 1} * e{n}" for n in vectors)
        return f"uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]){extra}"

    def function_source(self, name):
        self.function = name
        lines = [f"uint4 {name}(uint id) {{",
                 "  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;",
                 "  uint u = uniforms[0].x, v = uniforms[0].y;",
                 "  uint array[4] = {a, v, id, 9};"]
        # Only the last stage's program is large: the HLSL compiler takes long over many values live through much
        # control flow, so a large program also nests less.
        large = "large" in self.allowed and name == "Run"
        self.lanes = LANE_VARIABLES + [f"e{n}.{c}" for n in range(LARGE_VECTORS) for c in "xyzw"] * large
        if large:
            self.drawn.add("large")
            # Each vector depends on the one before, so that none can be computed late from the buffer alone.
            lines += [f"  uint4 e{n} = source[(id + {n + 1}) % {WIDTH * HEIGHT}] * {2 * n + 3}u"
                      f" + {f'e{n - 1}.yzwx' if n else 'a'};" for n in range(LARGE_VECTORS)]
        lines += self.block(2 if large else 3, False, 7, 4) + [f"  return {self.result()};", "}", ""]
        self.lanes = LANE_VARIABLES
        return "\n".join(lines)

    def declarations(self):
        lines = ["cbuffer Constants : register(b0) { uint4 uniforms[4]; };",
                 "StructuredBuffer<uint4> source : register(t0);"]
        if "buffers" in self.allowed:
            lines += ["ByteAddressBuffer raw : register(t1);", "Buffer<uint> typed : register(t2);"]
        if "texture" in self.allowed:
            lines += ["Texture2D<uint4> texels : register(t3);", "Texture2D<float4> image : register(t4);",
                      "SamplerState nearest : register(s0);"]
        if "atomics" in self.allowed:
            lines += ["RWStructuredBuffer<uint> slots : register(u1);"]
        if "shared" in self.allowed:
            lines += [f"groupshared uint exchange[{SHARED_WORDS}];"]
        if "approximate" in self.allowed:
            lines += ["RWStructuredBuffer<float4> approximate : register(u2);"]
        return "\n".join(lines + ["", ""])

    def compute_entry(self):
        lines = [f"RWStructuredBuffer<uint4> result : register(u0);", f"[numthreads({WIDTH * HEIGHT}, 1, 1)]",
                 "void cs(uint id : SV_DispatchThreadID) {", "  uint4 r = Run(id);"]
        if self.may("shared", 1):
            # Each lane writes its own word and reads another's once all have written; the atomics' addresses are
            # a permutation of the lanes (5 is prime to their count), so that what each returns is known, and the
            # lanes meet again before they all reach one word.
            lines += ["  exchange[id] = r.x ^ r.z;", "  GroupMemoryBarrierWithGroupSync();",
                      f"  r.y += exchange[(id + {self.random.randint(1, SHARED_WORDS - 1)}) % {SHARED_WORDS}];",
                      "  GroupMemoryBarrierWithGroupSync();"]
            if "atomics" in self.allowed:
                lines += ["  " + self.atomic(f"exchange[id * 5 % {SHARED_WORDS}]", "r.z", lambda: f"r.{self.random.choice('xyw')}"),
                          "  GroupMemoryBarrierWithGroupSync();",
                          f"  InterlockedOr(exchange[{self.random.randrange(SHARED_WORDS)}], r.w & 0x11111111);"]
            lines += ["  GroupMemoryBarrierWithGroupSync();",
                      f"  r.w += exchange[(id + {self.random.randint(1, SHARED_WORDS - 1)}) % {SHARED_WORDS}];"]
        if self.may("approximate", 1):
            # Bounded inputs keep every result finite and away from the poles.
            lines += ["  float positive = float(r.x & 0xFFFF) * 0.125 + 0.25, angle = float(int(r.y & 0x3FF) - 512) * 0.01;",
                      "  float power = float(int(r.z & 0xFF) - 128) * 0.0625, divisor = float(r.w & 0xFF) + 1.0;",
                      "  approximate[id] = float4(positive / divisor + sqrt(positive), rsqrt(positive) + log2(positive),",
                      "                           exp2(power), sin(angle) + cos(angle));"]
        return "\n".join(lines + ["  result[id] = r;", "}", ""])

    def pixel_entry(self):
        pixel = f"uint(position.y) * {WIDTH} + uint(position.x)"
        if "varyings" not in self.allowed:
            return f"uint4 ps(float4 position : SV_Position) : SV_Target {{ return Run({pixel}); }}\n"
        self.drawn.add("varyings")
        # The values are flat, so every pixel gets those of the triangle's first vertex.
        vertex = "Control" if "tessellation" in self.allowed else "Varyings"
        return "\n".join([
            "struct Varyings { float4 position : SV_Position; nointerpolation uint4 values : VALUES; };",
            *["struct Control { float4 position : POSITION; uint4 values : VALUES; };"] * (vertex == "Control"),
            f"{vertex} vs(uint vertex : SV_VertexID) {{",
            f"  {vertex} output = {{{ENTRY_POSITION}, Prepare(vertex * 5 + 1)}};",
            "  return output;", "}",
            *self.tessellation_entries(),
            *self.geometry_entry(),
            "uint4 ps(Varyings input) : SV_Target {", "  float4 position = input.position;",
            f"  return Run({pixel}) ^ input.values.wzyx;", "}", ""])

    def tessellation_entries(self):
        if "tessellation" not in self.allowed:
            return []
        self.drawn.add("tessellation")
        # Factors of 1 leave the patch one triangle whose domain points are its corners, so that the positions come
        # out exact. The domain shader's values are the same at every point, whichever the tessellator puts first.
        return ["struct Patch { float edges[3] : SV_TessFactor; float inside : SV_InsideTessFactor; uint4 mixed : MIXED; };",
                "Patch Constants(InputPatch<Control, 3> points, uint patch : SV_PrimitiveID) {",
                "  Patch output = {{1, 1, 1}, 1, points[0].values + points[1].values.yzwx * 3u + (points[2].values ^ patch)};",
                "  return output;", "}",
                '[domain("tri")] [partitioning("integer")] [outputtopology("triangle_cw")] [outputcontrolpoints(3)]',
                '[patchconstantfunc("Constants")]',
                "Control hs(InputPatch<Control, 3> points, uint corner : SV_OutputControlPointID) {",
                "  Control output = points[corner];",
                f"  output.values ^= Hull((output.values.x + corner) % {WIDTH * HEIGHT});",
                "  return output;", "}",
                '[domain("tri")]',
                "Varyings ds(Patch patch, float3 weights : SV_DomainLocation, const OutputPatch<Control, 3> points) {",
                "  Varyings output;",
                "  output.position = points[0].position * weights.x + points[1].position * weights.y +",
                "                    points[2].position * weights.z;",
                f"  output.values = (points[1].values ^ patch.mixed) + Domain(patch.mixed.y % {WIDTH * HEIGHT});",
                "  return output;", "}"]

    def geometry_entry(self):
        if "geometry" not in self.allowed:
            return []
        self.drawn.add("geometry")
        # Each vertex's values change apart, but the pixels see only those of the first vertex of the triangle.
        return ["[maxvertexcount(3)]",
                "void gs(triangle Varyings input[3], inout TriangleStream<Varyings> stream) {",
                f"  uint4 change = Shape(input[{self.random.randrange(3)}].values.x % {WIDTH * HEIGHT});",
                "  [unroll] for (uint i = 0; i < 3; ++i) {",
                "    Varyings output = input[i];",
                f"    output.values = (output.values ^ change.yzwx) + i * {self.random.randint(1, 99)};",
                "    stream.Append(output);", "  }", "}"]

    def source(self):
        functions = self.function_source("Run")
        if self.stage == "ps" and "varyings" in self.allowed:
            functions += "\n" + self.function_source("Prepare")
        for feature, name in [("tessellation", "Hull"), ("tessellation", "Domain"), ("geometry", "Shape")]:
            if feature in self.allowed:
                functions += "\n" + self.function_source(name)
        entry = self.compute_entry() if self.stage == "cs" else self.pixel_entry()
        mark = UNOPTIMISED + "\n" if self.may("unoptimised", 1) else ""
        return mark + self.declarations() + functions + "\n" + entry

    def stages(self):
        """The stages whose programs this source holds."""
        if self.stage == "cs" or "varyings" not in self.allowed:
            return [self.stage]
        return ["vs", *["hs", "ds"] * ("tessellation" in self.allowed), *["gs"] * ("geometry" in self.allowed), "ps"]

    def profile(self, stage):
        return f"{stage}_5_{self.seed // 4 % 2}"

    def small_floats(self, count):
        return [float(dxbc_reference.f32(dxbc_reference.f32_word(self.random.uniform(-1e4, 1e4))))
                for _ in range(count)]

    def job(self, name):
        words = 4 * WIDTH * HEIGHT
        bindings = {"b0": {"kind": "constants", "u32": [self.value() for _ in range(16)]},
                    "t0": {"kind": "structured", "stride": 16, "u32": [self.value() for _ in range(words)]}}
        if "buffers" in self.allowed:
            bindings["t1"] = {"kind": "raw", "u32": [self.value() for _ in range(BUFFER_WORDS)]}
            bindings["t2"] = {"kind": "typed", "format": "R32_UINT", "u32": [self.value() for _ in range(BUFFER_WORDS)]}
        if "texture" in self.allowed:
            texels = 4 * TEXTURE_SIDE * TEXTURE_SIDE
            bindings["t3"] = {"kind": "texture2d", "format": "R32G32B32A32_UINT", "size": [TEXTURE_SIDE] * 2,
                              "u32": [self.value() for _ in range(texels)]}
            bindings["t4"] = {"kind": "texture2d", "format": "R32G32B32A32_FLOAT", "size": [TEXTURE_SIDE] * 2,
                              "f32": self.small_floats(texels)}
            bindings["s0"] = {"kind": "sampler", "filter": "point", "address": "clamp"}
        expect = {}
        if "atomics" in self.allowed:
            bindings["u1"] = {"kind": "structured", "stride": 4, "u32": [self.value() for _ in range(BUFFER_WORDS)]}
            expect["u1"] = {"u32": []}
        if "approximate" in self.allowed:
            bindings["u2"] = {"kind": "structured", "stride": 16, "words": words}
            expect["u2"] = {"f32": [], "tolerance": APPROXIMATE_TOLERANCE}
        if self.stage == "cs":
            bindings["u0"] = {"kind": "structured", "stride": 16, "words": words}
            return {"shaders": {"cs": f"{name}.cs.dxbc"}, "bindings": bindings, "dispatch": [1, 1, 1],
                    "expect": {"u0": {"u32": []}} | expect}
        shaders = {stage: f"{name}.{stage}.dxbc" for stage in self.stages()}
        draw = {"topology": "patch_list", "control_points": 3} if "tessellation" in self.allowed else {}
        return {"shaders": {"vs": "fullscreen.vs.dxbc"} | shaders, "bindings": bindings,
                "draw": draw | {"vertices": 3}, "target": {"format": "R32G32B32A32_UINT", "size": [WIDTH, HEIGHT]},
                "expect": {"target": {"u32": []}} | expect}


LISTING = re.compile(r"^// (\S+)\.(\w\w)\.dxbc$")
OPCODE = re.compile(r"^([a-z_][a-z0-9_]*)")


UNOPTIMISED = "// Compiled without optimisation."
CRASH = re.compile(r"^hlsl2dxbc: the HLSL compiler crashed on (\S+)$", re.MULTILINE)
# A program takes the HLSL compiler well under a second; one that takes this long has set it looping.
HLSL_SECONDS_PER_PROGRAM = 10


def run_hlsl_compiler(folder, arguments, unoptimised, seconds):
    """One run of the HLSL compiler over the arguments: its listing, and the argument it crashed on or None. None for
    the listing when the run takes longer than the seconds given (the compiler can loop for ever on a program)."""
    command = [TOOLS / "hlsl2dxbc"]
    for argument in arguments:
        command += ["-Od" if argument in unoptimised else "-O3", argument]
    try:
        done = subprocess.run(command, cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                              errors="replace", timeout=seconds)
    except subprocess.TimeoutExpired:
        return None, None
    crash = CRASH.search(done.stderr)
    return done.stdout, crash.group(1) if crash else None


def compile_sources(folder, names_and_profiles):
    """Compiles every program in one run of the HLSL compiler, or in one more after each program that crashes it; a
    run that hangs is done again a program at a time, and a program that hangs alone is left out. Returns the opcodes
    of each container's listing."""
    arguments, listing = [f"{name}.hlsl:{profile}" for name, profile in names_and_profiles], ""
    unoptimised = {argument for argument in arguments
                   if (folder / argument.partition(":")[0]).read_text().startswith(UNOPTIMISED)}
    while arguments:
        output, crashed = run_hlsl_compiler(folder, arguments, unoptimised, HLSL_SECONDS_PER_PROGRAM * len(arguments))
        if output is None:
            for argument in arguments:
                listing += run_hlsl_compiler(folder, [argument], unoptimised, HLSL_SECONDS_PER_PROGRAM)[0] or ""
            break
        listing += output
        arguments = arguments[arguments.index(crashed) + 1:] if crashed else []
    opcodes, current = {}, None
    for line in listing.splitlines():
        if match := LISTING.match(line):
            current = opcodes.setdefault(match.group(1), set())
        elif current is not None and (match := OPCODE.match(line)) and not re.match(r"^([a-z]s_\d_\d|dcl_)", line):
            current.add(re.sub(r"_sat$", "", match.group(1)))
    return opcodes


# The declarations of constant buffers, samplers and views, by opcode, with the class of the registers they declare.
BINDING_DECLARATIONS = {88: "t", 89: "b", 90: "s", 156: "u", 157: "u", 158: "u", 161: "t", 162: "t"}
EXTENDED = 1 << 31


def declared_registers(path):
    """The registers that a container's program declares, as {"t", 3}, ...: the HLSL compiler leaves out what the
    program never reads, and a job may bind only what is declared."""
    blob = path.read_bytes()
    words = struct.unpack(f"<{len(blob) // 4}I", blob)
    start = next(at // 4 + 2 for at in words[8:8 + words[7]] if blob[at:at + 4] in (b"SHDR", b"SHEX"))
    ranged = words[start] & 0xFF == 0x51
    registers = set()
    at, end = start + 2, start + words[start + 1]
    while at < end:
        token, opcode = words[at], words[at] & 0x7FF
        length = words[at + 1] if opcode == 53 else token >> 24 & 0x7F
        if opcode in BINDING_DECLARATIONS:
            operand = at
            while words[operand] & EXTENDED:
                operand += 1
            index = operand + 2
            while words[index - 1] & EXTENDED:
                index += 1
            first = words[index + ranged]
            last = min(words[index + 2] if ranged else first, first + 64)
            registers |= {(BINDING_DECLARATIONS[opcode], number) for number in range(first, last + 1)}
        at += max(length, 1)
    return registers


def drop_undeclared_bindings(job, folder):
    """The job without the bindings, and their expectations, that none of its shaders declares."""
    declared = set().union(*(declared_registers(folder / name) for name in job["shaders"].values()))
    kept = {name: binding for name, binding in job["bindings"].items() if (name[0], int(name[1:])) in declared}
    expect = {name: value for name, value in job["expect"].items() if name[0] != "u" or name in kept}
    return job | {"bindings": kept, "expect": expect}


def reference_takes(path):
    """Fills in the job's expectations; False when the interpreter refuses the program."""
    try:
        dxbc_reference.check_job(path, write=True)
        return True
    except Exception:
        return False


def write_batch(folder, seeds):
    """Writes the jobs of the seeds; returns {name: (generator, opcodes)} for those that the HLSL compiler and the
    interpreter both take."""
    generators = {f"random_{seed}": Generator(seed) for seed in seeds}
    for name, generator in generators.items():
        (folder / f"{name}.hlsl").write_text(generator.source())
        (folder / f"{name}.json").write_text(json.dumps(generator.job(name)))
    opcodes = compile_sources(folder, [(name, g.profile(stage)) for name, g in generators.items() for stage in g.stages()])
    written = {}
    for name, generator in generators.items():
        compiled = all((folder / f"{name}.{stage}.dxbc").exists() for stage in generator.stages())
        if compiled:
            job = drop_undeclared_bindings(json.loads((folder / f"{name}.json").read_text()), folder)
            (folder / f"{name}.json").write_text(json.dumps(job))
        if compiled and reference_takes(folder / f"{name}.json"):
            written[name] = (generator, opcodes.get(name, set()))
        else:
            remove_job(folder, name)
    return written


def remove_job(folder, name):
    for path in folder.glob(f"{name}.*"):
        path.unlink()


def level_settings(level):
    return [] if level == "driver" else ["--set", f"CompilerLevel={level}"]


def run_qorhost(qorhost, chip, settings, paths):
    """{path: None for a pass, else what went wrong}. A job that stops qorhost itself is run again alone."""
    command = [qorhost, "run", "--chip", chip, *settings]
    done = subprocess.run([*command, *map(str, paths)], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                          errors="replace")
    results = {}
    for line in done.stdout.splitlines():
        if line.startswith("PASS "):
            results[line[5:]] = None
        elif line.startswith("FAIL "):
            path, _, message = line[5:].partition(": ")
            results[path] = message or "failed"
    missing = [path for path in paths if str(path) not in results]
    if missing and len(paths) == 1:
        return {str(paths[0]): f"qorhost ended with status {done.returncode}: {done.stdout.strip()[-300:]}"}
    for path in missing:
        results |= run_qorhost(qorhost, chip, settings, [path])
    return results


def chip_of(name, chips):
    return chips[int(name.rsplit("_", 1)[1]) % len(chips)]


def campaign_batch(folder, seeds, chips, levels, qorhost):
    """Runs one batch; returns what it drew and its differences as (name, chip, level, message)."""
    written = write_batch(folder, seeds)
    differences = []
    for chip in chips:
        paths = [folder / f"{name}.json" for name in written if chip_of(name, chips) == chip]
        for level in levels if paths else []:
            for path, message in run_qorhost(qorhost, chip, level_settings(level), paths).items():
                if message is not None:
                    differences.append((Path(path).stem, chip, level, message))
    differing = {name for name, *_ in differences}
    for name in written:
        if name not in differing:
            remove_job(folder, name)
    drawn = [(sorted(generator.stages()), sorted(generator.drawn), sorted(opcodes))
             for generator, opcodes in written.values()]
    return len(seeds), drawn, differences


def print_counts(title, counter, programs):
    print(f"{title}:")
    line = ""
    for name, count in sorted(counter.items(), key=lambda item: (-item[1], item[0])):
        entry = f"{name} {count}"
        if len(line) + len(entry) > 110:
            print("  " + line.rstrip(", "))
            line = ""
        line += entry + ", "
    if line:
        print("  " + line.rstrip(", "))


def campaign(arguments):
    from collections import Counter
    from time import monotonic
    started = monotonic()
    chips, levels = arguments.chips.split(","), arguments.levels.split(",")
    seeds = list(range(arguments.first, arguments.first + arguments.count))
    batches = [seeds[i:i + arguments.batch] for i in range(0, len(seeds), arguments.batch)]
    stages, features, opcodes, differences, drawn_programs = Counter(), Counter(), Counter(), [], 0
    with ProcessPoolExecutor(arguments.workers) as pool:
        futures = [pool.submit(campaign_batch, arguments.folder, batch, chips, levels, arguments.qorhost)
                   for batch in batches]
        for future in futures:
            _, drawn, found = future.result()
            for program_stages, program_features, program_opcodes in drawn:
                stages["+".join(program_stages)] += 1
                features.update(program_features)
                opcodes.update(program_opcodes)
            drawn_programs += len(drawn)
            differences += found
            for name, chip, level, message in found:
                print(f"DIFFERENCE {name} chip {chip} level {level}: {message}", flush=True)
    seconds = monotonic() - started
    runs = drawn_programs * len(levels)
    print(f"{len(seeds)} programs (seeds {seeds[0]} to {seeds[-1]}), {drawn_programs} taken, "
          f"{len(seeds) - drawn_programs} refused by the HLSL compiler or the reference; chips {','.join(chips)}, "
          f"levels {','.join(levels)}: {runs} runs in {seconds:.0f} s ({drawn_programs / seconds:.2f} programs/s "
          f"with {arguments.workers} workers); {len(differences)} differences in "
          f"{len({d[0] for d in differences})} programs")
    print_counts("stages (programs)", stages, drawn_programs)
    print_counts("features (programs)", features, drawn_programs)
    print_counts("instructions (programs)", opcodes, drawn_programs)
    return 1 if differences else 0


def shader_profiles(job, folder):
    """The profile of each container of the job, read from its program's version token."""
    profiles = {}
    for stage, name in job["shaders"].items():
        data = (folder / name).read_bytes()
        at = max(data.find(b"SHEX"), data.find(b"SHDR"))
        version = int.from_bytes(data[at + 8:at + 12], "little")
        profiles[stage] = (name, f"{stage}_{version >> 4 & 15}_{version & 15}")
    return profiles


def block_ends(lines):
    """Each line that opens a block, to the line that closes it."""
    ends, open_lines = {}, []
    for number, line in enumerate(lines):
        for character in line:
            if character == "{":
                open_lines.append(number)
            elif character == "}" and open_lines:
                start = open_lines.pop()
                if start != number:
                    ends[start] = number
    return ends


def removals(lines):
    """Spans of lines that can go, the largest first: whole blocks, the else arms of ifs, and single statements."""
    ends, spans = block_ends(lines), []
    for start, end in ends.items():
        if lines[start].strip().startswith("} else {"):
            spans.append((start, end - 1))
        else:
            spans.append((start, end))
    # Single statements, and blocks that open and close on one line, go one at a time. A barrier stays: without it,
    # what a lane reads of group-shared memory depends on the order of the lanes.
    spans += [(n, n) for n, line in enumerate(lines)
              if line.startswith("  ") and "Barrier" not in line
              and (line.rstrip().endswith(";") or (line.strip().startswith("{") and line.rstrip().endswith("}")))]
    return sorted(set(spans), key=lambda span: (span[0] - span[1], span[0]))


def reduce_job(arguments):
    job_path = arguments.reduce.resolve()
    folder, name = job_path.parent, job_path.stem
    job = json.loads(job_path.read_text())
    profiles = shader_profiles(job, folder)
    own = {stage: entry for stage, entry in profiles.items() if entry[0].startswith(name + ".")}
    reduced = f"{name}_reduced"
    source_lines = (folder / f"{name}.hlsl").read_text().splitlines()
    qorhost = arguments.qorhost

    def still_fails(lines):
        (folder / f"{reduced}.hlsl").write_text("\n".join(lines) + "\n")
        for stage in own:
            (folder / f"{reduced}.{stage}.dxbc").unlink(missing_ok=True)
        compile_sources(folder, [(reduced, profile) for _, profile in own.values()])
        if not all((folder / f"{reduced}.{stage}.dxbc").exists() for stage in own):
            return False
        shaders = {stage: f"{reduced}.{stage}.dxbc" if stage in own else entry[0] for stage, entry in profiles.items()}
        (folder / f"{reduced}.json").write_text(json.dumps(drop_undeclared_bindings(job | {"shaders": shaders}, folder)))
        if not reference_takes(folder / f"{reduced}.json"):
            return False
        path = folder / f"{reduced}.json"
        return run_qorhost(qorhost, arguments.chip, arguments.settings, [path])[str(path)] is not None

    lines = source_lines
    if not still_fails(lines):
        sys.exit(f"{job_path} does not fail on chip {arguments.chip} with {' '.join(arguments.settings) or 'no settings'}")
    changed = True
    while changed:
        changed = False
        for start, end in removals(lines):
            candidate = lines[:start] + lines[end + 1:]
            if still_fails(candidate):
                lines, changed = candidate, True
                print(f"{len(lines)} lines", flush=True)
                break
    still_fails(lines)
    print(f"{folder / reduced}.json: {len(source_lines)} lines cut to {len(lines)}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("folder", type=Path, nargs="?")
    parser.add_argument("--count", type=int, default=100)
    parser.add_argument("--first", type=int, default=0, metavar="SEED")
    parser.add_argument("--workers", type=int, default=3)
    parser.add_argument("--batch", type=int, default=20, help="programs that one run of the HLSL compiler takes")
    parser.add_argument("--campaign", action="store_true")
    parser.add_argument("--chips", default="110:0,120:20,125:1,130:20,135:1")
    parser.add_argument("--levels", default="driver,0")
    parser.add_argument("--qorhost", type=Path, default=TOOLS.parent / "build/release/bin/qorhost")
    parser.add_argument("--reduce", type=Path, metavar="JOB")
    parser.add_argument("--chip", default="120:20")
    parser.add_argument("--set", dest="settings", action="append", default=[], metavar="NAME=VALUE")
    arguments = parser.parse_args()
    arguments.settings = [word for setting in arguments.settings for word in ("--set", setting)]
    arguments.qorhost = arguments.qorhost.resolve()

    if arguments.reduce:
        return reduce_job(arguments)
    if not arguments.folder:
        parser.error("a FOLDER is needed")
    arguments.folder = arguments.folder.resolve()
    arguments.folder.mkdir(parents=True, exist_ok=True)
    shutil.copy(TOOLS.parent / "tests/jobs/fullscreen.vs.dxbc", arguments.folder)
    if arguments.campaign:
        return campaign(arguments)
    seeds = range(arguments.first, arguments.first + arguments.count)
    batches = [seeds[i:i + arguments.batch] for i in range(0, len(seeds), arguments.batch)]
    with ProcessPoolExecutor(arguments.workers) as pool:
        written = sum(len(batch) for batch in pool.map(write_batch, [arguments.folder] * len(batches), batches))
    print(f"{written} jobs written to {arguments.folder}, {len(seeds) - written} programs refused")


if __name__ == "__main__":
    sys.exit(main())
