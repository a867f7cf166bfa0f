// Many half-precision results alive at once, each read only as a half, so that two can share a register; and some
// widened only to be stored through a typed buffer.
StructuredBuffer<float4> source : register(t0);
RWBuffer<float4> typed : register(u0);
RWStructuredBuffer<float4> result : register(u1);

[numthreads(64, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  const min16float4 a = (min16float4)source[id], b = (min16float4)source[(id + 7) & 63];
  const min16float4 e = exp2(a * (min16float)0.25), l = log2(abs(b) + (min16float)1);
  const min16float4 r = rcp(abs(a) + (min16float)0.5), s = sqrt(abs(b));
  const min16float4 f = floor(a * (min16float)3), c = ceil(b * (min16float)2);
  typed[id] = float4(e + l);
  result[2 * id] = float4(max(e, l) * min(r, s));
  result[2 * id + 1] = float4((f + c) * (e - l) + exp2(f) - rcp(c + (min16float)9));
}
