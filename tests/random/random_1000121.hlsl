// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  u = (uint(min(int(v), int(u))) ^ (uniforms[1].z - 32u));
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    [branch] if ((id & 7) < 4) {
      a = b;
      u += (uint(min(int(i0), int(uniforms[2].z))) - uint(int(v) >> (v & 31)));
    }
    [branch] if (int(uniforms[3].z) >= int(v)) {
      [branch] if (max(b, 16u) < a) { b = b; continue; }
    }
  } }
  v ^= ((((uniforms[2].z ^ u) & 1) == 0 ? v : uniforms[2].z) & (~v));
  [forcecase] switch ((c + 3783039574u) & 7) {
  case 7: {
    { uint t = a; a = d; d = t; }
    break;
  }
  default:
  case 1: {
    v ^= uniforms[(v >> (v & 31)) & 3].w;
    break;
  }
  }
  v ^= (reversebits(uniforms[uniforms[0].z & 3].w));
  u = uniforms[1].z;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  float positive = float(r.x & 0xFFFF) * 0.125 + 0.25, angle = float(int(r.y & 0x3FF) - 512) * 0.01;
  float power = float(int(r.z & 0xFF) - 128) * 0.0625, divisor = float(r.w & 0xFF) + 1.0;
  approximate[id] = float4(positive / divisor + sqrt(positive), rsqrt(positive) + log2(positive),
                           exp2(power), sin(angle) + cos(angle));
  result[id] = r;
}
