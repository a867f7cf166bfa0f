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
  u = uniforms[(countbits(uniforms[3].z)) & 3].w;
  [branch] if ((a >= b ? a : d) < uint(int(b) >> (c & 31))) {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        u = raw.Load(((i1 < i0 ? i0 : u) & 63) * 4);
      } }
      [branch] if ((countbits(d)) >= uint(int(b) >> (3459596657u & 31))) { b ^= (firstbitlow(uint(max(int(b), int(65535u))))); continue; }
      c += (max(c, 3u) < (id >> (3525193505u & 31)) ? (b >> (559596002u & 31)) : array[c & 3]);
    } }
    [branch] if (uniforms[2].z < v) {
      [branch] if (int((countbits(c))) >= int((id < a ? b : c))) { u ^= u; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      c += uint(max(int(uniforms[b & 3].w), int(min(d, v))));
      c += a;
    }
    [branch] if (((max(v, uniforms[3].z) ^ uint(min(int(uniforms[3].z), int(4224889306u)))) & 1) == 0) {
      c = (-b);
    } else {
      v = min(uniforms[1].z, (v << (u & 31)));
    }
    array[d & 3] = max((a * c), (reversebits(u)));
  } else {
    d ^= (a >> (uint(int(a) >> (id & 31)) & 31));
    array[(~v) & 3] = uint(int(image.SampleLevel(nearest, (float2((uint(abs(int(a)))) & 7, (uniforms[3].z % (c | 2)) & 7) + 0.5) / 8.0, 0).z));
  }
  a = ((id & 7) < 4 ? ((id & 3) != (c & 3) ? c : id) : uniforms[d & 3].w);
  u = ((int(v) >= int(v) ? u : uniforms[1].z) * (u % (uniforms[3].z | 2)));
  c = uint(int((d & uniforms[2].z)) >> (array[id & 3] & 31));
  c ^= (source[id % 42].w - typed[a & 63]);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 21) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 4) % 42];
  result[id] = r;
}
