// Double instructions and conversions on signed zeros, infinities, NaN and values beyond the integers.
// Each pair of edges is tried per lane, with one operand uniform, with both uniform, and with one constant.
#define COUNT 8
static const uint2 kEdges[COUNT] = {uint2(0, 0), uint2(0, 0x80000000), uint2(0x9999999A, 0x3FB99999), uint2(0, 0xC0040000),
                                    uint2(0xC0000000, 0x41E65A0B), uint2(0, 0x7FF00000), uint2(0, 0xFFF00000), uint2(0, 0x7FF80000)};
cbuffer Constants : register(b0) { uint2 uniformEdges[COUNT]; };
StructuredBuffer<uint2> laneEdges : register(t0);
struct Exact { uint4 values[5]; };
RWStructuredBuffer<Exact> exact : register(u1);
RWStructuredBuffer<float4> near : register(u2);

// Any NaN is as good as another, and so is either zero out of a minimum or maximum.
uint2 Bits(double x) {
  uint2 bits;
  asuint(x, bits.x, bits.y);
  return (bits.y & 0x7FFFFFFF) > 0x7FF00000 ? uint2(0, 0x7FF80000) : bits;
}
uint2 BitsAnyZero(double x) { return all(Bits(x) == uint2(0, 0x80000000)) ? 0 : Bits(x); }
float4 Finite(float4 x) { return (asuint(x) & 0x7FFFFFFF) > 0x7F800000 ? -77 : clamp(x, -1e30, 1e30); }

void Evaluate(uint at, uint2 aBits, uint2 bBits, bool constant) {
  double a = asdouble(aBits.x, aBits.y), b = asdouble(bBits.x, bBits.y);
  precise double sum = a + b, product = a * -b, low = min(a, b), high = max(a, b);
  precise bool4 order = bool4(a < b, a >= b, a == b, a != b);
  precise float4 rounded = float4(a / b, rcp(a), fma(a, b, 0.75L), a);
  Exact e;
  e.values[0] = uint4(Bits(sum), Bits(product));
  e.values[1] = uint4(BitsAnyZero(low), BitsAnyZero(high));
  e.values[2] = uint4(Bits(aBits.y >> 31 ? b : abs(a)), Bits(asfloat(aBits.y)));
  e.values[3] = uint4(Bits(double(int(aBits.y))), Bits(double(aBits.y)));
  e.values[4] = uint4(int(a), uint(a), dot(uint4(order), uint4(1, 2, 4, 8)), 0);
  exact[at] = e;
  near[at] = Finite(rounded);
}

#define EDGE uint2
#include "edges_run.hlsli"

uint ps(float4 position : SV_Position) : SV_Target {
  Run(uint(position.y) * COUNT + uint(position.x));
  return 1;
}
