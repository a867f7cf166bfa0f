// Arithmetic on 16-bit floats, for the chips that have it: each operation that has a 16-bit form, once.
StructuredBuffer<float4> source : register(t0);
RWStructuredBuffer<float4> result : register(u0);

[numthreads(4, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  const min16float4 a = (min16float4)source[2 * id], b = (min16float4)source[2 * id + 1];
  const uint first = 12 * id;
  result[first + 0] = a + b;
  result[first + 1] = a * b;
  result[first + 2] = mad(a, b, a);
  result[first + 3] = a / b;
  result[first + 4] = min(a, b) - max(a, b);
  result[first + 5] = float4(dot(a.xyz, b.xyz), dot(a, b), 0, 0);
  result[first + 6] = (a < b ? a : b) + (a >= b ? b : a) + (a == b ? 1 : 0) + (a != b ? 2 : 0);
  result[first + 7] = exp2(a) + log2(b);
  result[first + 8] = rcp(b) + rsqrt(b);
  result[first + 9] = sqrt(b) + frac(a);
  result[first + 10] = round(a) + floor(b) + ceil(a) + trunc(b);
  result[first + 11] = (min16float4)((min16int4)a * (min16int4)b) + (min16float4)((min16uint4)b);
}
