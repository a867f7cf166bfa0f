// Integer and bit instructions on extreme values, and on shift counts and field widths of 0, 31 and 32.
// Each pair of edges is tried per lane, with one operand uniform, with both uniform, and with one constant.
#define COUNT 8
static const uint kEdges[COUNT] = {0, 1, 7, 31, 32, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
cbuffer Constants : register(b0) { uint uniformEdges[COUNT]; };
StructuredBuffer<uint> laneEdges : register(t0);
struct Results { uint4 values[7]; };
RWStructuredBuffer<Results> results : register(u1);

void Evaluate(uint at, uint a, uint b, bool constant) {
  uint divisor = constant && b == 0 ? 641 : b;  // HLSL refuses a constant divisor of zero
  uint width = b & 31, offset = a & 31, pattern = a * 0x9E3779B9 + 0x85EBCA6B, mask = (1u << width) - 1 << offset;
  int sa = a, sb = b;
  Results r;
  r.values[0] = uint4(a + b, a - b, a * b, mad(a, b, pattern));
  r.values[1] = uint4(a / divisor, a % divisor, sa / int(divisor), sa % int(divisor));
  r.values[2] = uint4(a << b, a >> b, sa >> b, (a & b) + (a | ~b) * 3 + (a ^ b) * 5);
  r.values[3] = uint4(min(a, b), max(a, b), min(sa, sb), max(sa, -sb));
  r.values[4] = uint4(countbits(b) | firstbitlow(b) << 8, firstbithigh(b), firstbithigh(sb), reversebits(b));
  r.values[5] = uint4(pattern >> offset & (1u << width) - 1, int(pattern << 7) >> 12, pattern << offset & mask | b & ~mask,
                      dot(uint4(a < b, sa >= sb, a == b, sa < sb), uint4(1, 2, 4, 8)) + 16 * (a >= b) + 32 * (a != b));
  r.values[6] = uint4(asuint(float(b)), asuint(float(sb)), a ? b : pattern, abs(sb));
  results[at] = r;
}

#include "edges_run.hlsli"

uint ps(float4 position : SV_Position) : SV_Target {
  Run(uint(position.y) * COUNT + uint(position.x));
  return 1;
}
