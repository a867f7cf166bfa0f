cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((id % (64u | 2)) < array[d & 3]) { { uint t = a; a = d; d = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  b = ((u & 3) != ((c >= d ? c : a) & 3) ? (a << (v & 31)) : min(b, a));
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    [branch] if ((array[a & 3] & 3) != ((countbits(d)) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if (int((id >> (id & 31))) >= int((a % (c | 2)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if (int(((b & 3) != (id & 3) ? d : c)) >= int((c & 7u))) { break; }
  } }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if (min(a, c) < i0) { u ^= (uint(abs(int(uniforms[u & 3].w)))); continue; }
    [forcecase] switch (u & 7) {
    case 4: {
      [branch] if (((uniforms[v & 3].w ^ (uniforms[3].z & 1226676943u)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      b = d;
      break;
    }
    case 0: {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        a += i1;
        a ^= a;
        a = ((a << (d & 31)) | uint(min(int(b), int(2u))));
      } }
      break;
    }
    case 7: {
      b = uint(min(int((b & id)), int(uint(max(int(v), int(d))))));
      break;
    }
    case 2: {
      [branch] if (d < uniforms[b & 3].w) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if (raw.Load((d & 63) * 4) < (u & v)) { u += uniforms[2].z; break; }
      break;
    }
    }
  } }
  [branch] if ((id & 7) < 3) { u ^= uniforms[u & 3].w; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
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
