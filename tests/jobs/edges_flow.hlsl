// Fused and dot-product float instructions, double moves, and flow control whose selectors and conditions are extreme
// values. Each pair of edges is tried per lane, with one operand uniform, with both uniform, and with one constant.
#define COUNT 8
static const uint kEdges[COUNT] = {0, 0x80000000, 0x3DCCCCCD, 0xBFC00000, 0x4F32D05E, 0x7F800000, 0xFF800000, 0xFFFFFFFF};
cbuffer Constants : register(b0) { uint uniformEdges[COUNT]; };
StructuredBuffer<uint> laneEdges : register(t0);
struct Results { uint4 values[4]; };
RWStructuredBuffer<Results> results : register(u1);
RWStructuredBuffer<float4> dots : register(u2);  // whose sums may be rounded at each step or at the end

// Any NaN is as good as another.
uint4 Bits(float4 x) { return (asuint(x) & 0x7FFFFFFF) > 0x7F800000 ? 0x7FC00000 : asuint(x); }
float4 Finite(float4 x) { return Bits(x) == 0x7FC00000 ? -77 : clamp(x, -1e30, 1e30); }
uint2 Bits(double x) {
  uint2 bits;
  asuint(x, bits.x, bits.y);
  return (bits.y & 0x7FFFFFFF) > 0x7FF00000 ? uint2(0, 0x7FF80000) : bits;
}

// Every arm is taken by some pair; the edges are also labels.
uint Select(uint selector, uint a) {
  uint r = 0;
  [forcecase] switch (selector) {
    case 0: r = 1; break;
    case 0x80000000: r = 2; break;
    case 0x7F800000: r = a + 3; break;
    case 0xFFFFFFFF: r = a ^ 4; break;
    case 0x3DCCCCCD:
    case 0xBFC00000: r = 5; break;
    default: r = selector >> 28; break;
  }
  return r;
}

// Counts with continue and break on the bits of the operands.
uint Walk(uint a, uint b) {
  uint steps = 0;
  [loop] for (uint bit = 0; bit < 32; ++bit) {
    [branch] if ((a >> bit & 1) == 0) continue;
    [branch] if (b << bit == 0x80000000) break;
    [branch] if (b >> bit & 1) steps += 2; else steps += 1;
  }
  return steps;
}

uint Early(uint a, uint b) {
  [branch] if (a == b) return 7;
  [branch] if (int(a) < int(b)) return a - b;
  return b;
}

void Evaluate(uint at, uint aBits, uint bBits, bool constant) {
  float a = asfloat(aBits), b = asfloat(bBits);
  precise float4 fused = float4(mad(a, b, a), mad(-a, b, 0.5), mad(a, a, -b), saturate(mad(a, b, b)));
  precise float4 products = float4(dot(float2(a, b), float2(b, 2)), dot(float3(a, b, 1), float3(3, a, b)),
                                dot(float4(a, b, a, -1), float4(b, b, 0.25, a)), dot(float2(a, 1), float2(a, a)));
  double d = asdouble(aBits, bBits);
  Results r;
  r.values[0] = Bits(fused);
  r.values[1] = uint4(Bits(-d), Bits(abs(d)));
  r.values[2] = uint4(Select(aBits, bBits), Select(bBits, aBits), Walk(aBits, bBits), Early(aBits, bBits));
  r.values[3] = uint4(aBits < bBits ? aBits : bBits, a < b ? 1 : a > b ? 2 : 3, constant, at);
  results[at] = r;
  dots[at] = Finite(products);
}

#include "edges_run.hlsli"

uint ps(float4 position : SV_Position) : SV_Target {
  uint id = uint(position.y) * COUNT + uint(position.x);
  [branch] if (laneEdges[id % COUNT] == 0x7F800000 && id / COUNT == 3) discard;
  Run(id);
  return id;
}
