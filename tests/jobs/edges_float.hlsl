// Float instructions and conversions on signed zeros, infinities, NaN and values beyond the integers.
// Each pair of edges is tried per lane, with one operand uniform, with both uniform, and with one constant.
#define COUNT 9
static const uint kEdges[COUNT] = {0, 0x80000000, 0x3DCCCCCD, 0xBFC00000, 0x40200000, 0x4F32D05E, 0x7F800000, 0xFF800000, 0x7FC00000};
cbuffer Constants : register(b0) { uint uniformEdges[COUNT]; };
StructuredBuffer<uint> laneEdges : register(t0);
struct Exact { uint4 values[4]; };
struct Near { float4 values[2]; };
RWStructuredBuffer<Exact> exact : register(u1);
RWStructuredBuffer<Near> near : register(u2);

// Any NaN is as good as another, and so is either zero out of a minimum or maximum.
uint4 Bits(float4 x) { return (asuint(x) & 0x7FFFFFFF) > 0x7F800000 ? 0x7FC00000 : asuint(x); }
uint4 BitsAnyZero(float4 x) { return Bits(x) == 0x80000000 ? 0 : Bits(x); }
float4 Finite(float4 x) { return Bits(x) == 0x7FC00000 ? -77 : clamp(x, -1e30, 1e30); }

void Evaluate(uint at, uint aBits, uint bBits, bool constant) {
  float a = asfloat(aBits), b = asfloat(bBits);
  precise float4 arithmetic = float4(a + b, a * b, -abs(a) - b, a - b);
  precise float4 bounds = float4(min(a, b), max(a, b), saturate(a * b), frac(a));
  precise bool4 order = bool4(a < b, a >= b, a == b, a != b);
  precise float4 quotients = float4(a / b, rcp(a), sqrt(a), rsqrt(a));
  float angle = abs(a) < 100 ? a : 1;
  Exact e;
  e.values[0] = Bits(arithmetic);
  e.values[1] = BitsAnyZero(bounds);
  e.values[2] = Bits(float4(round(a), floor(a), ceil(a), trunc(a)));
  e.values[3] = uint4(int(a), uint(a), dot(uint4(order), uint4(1, 2, 4, 8)), Bits(f16tof32(f32tof16(a))).x);
  exact[at] = e;
  Near n;
  n.values[0] = Finite(quotients);
  n.values[1] = Finite(float4(exp2(a), log2(a), sin(angle), cos(angle)));
  near[at] = n;
}

#include "edges_run.hlsli"

uint ps(float4 position : SV_Position) : SV_Target {
  Run(uint(position.y) * COUNT + uint(position.x));
  return 1;
}
