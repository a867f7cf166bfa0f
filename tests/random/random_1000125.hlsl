// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  v ^= max(u, 1136097735u);
  v ^= v;
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    [branch] if (int(uint(int(b) >> (c & 31))) >= int((id / (c | 1)))) { break; }
    [branch] if ((int(u) < int(u) ? v : uniforms[3].z) < (i0 ^ u)) {
      [branch] if (int((b & 2147483648u)) < int((firstbitlow(c)))) { continue; }
      [branch] if (int(raw.Load((id & 63) * 4)) < int((b - id))) { d ^= (uint(abs(int(id)))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
    array[uint(max(int(d), int(b))) & 3] = typed[(a & id) & 63];
  } }
  u = (reversebits(uint(int(u) >> (64u & 31))));
  c += min((uint(abs(int(c)))), 877415565u);
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if (source[u % 42].y >= uniforms[3].z) {
      [branch] if ((a / (c | 1)) >= a) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      a = (uint(abs(int((id / (16u | 1))))));
      v = (uint(max(int(u), int(uniforms[1].z))) & max(v, i0));
    } else {
      array[((id & 7) < 2 ? d : b) & 3] = texels.Load(int3(uint(max(int(id), int(b))) & 7, (b << (a & 31)) & 7, 0)).w;
      b = id;
      [branch] if (b < a) {
        a = ((id & 7) < 4 ? ((id & 3) != (c & 3) ? c : id) : uniforms[d & 3].w);
        [branch] if ((a >> (65535u & 31)) >= id) { b = ((c < a ? b : c) * (id & 2407278482u)); break; }
        v ^= uniforms[(i0 ^ uniforms[0].z) & 3].w;
      }
      [forcecase] switch (id & 7) {
      case 4: {
        v ^= v;
        a ^= uniforms[uniforms[i0 & 3].w & 3].w;
        break;
      }
      case 2: {
        b = texels.Load(int3(uniforms[1].z & 7, min(d, v) & 7, 0)).w;
        [branch] if ((c & 3) != ((c + c) & 3)) { c ^= (firstbithigh((c | 124904141u))); break; }
        break;
      }
      }
    }
    u += (source[i0 % 42].x % (0u | 2));
    v ^= source[(firstbithigh(u)) % 42].y;
    [branch] if (uniforms[3].z < uint(max(int(i0), int(2848559811u)))) { continue; }
  } }
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    [branch] if (((v ^ uint(int(v) >> (0u & 31))) & 1) == 0) { array[raw.Load((id & 63) * 4) & 3] = ((d * v) / (min(d, uniforms[0].z) | 1)); continue; }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 25) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 7) % 42];
  result[id] = r;
}
