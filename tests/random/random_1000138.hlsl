cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if (int(uint(max(int(u), int(uniforms[1].z)))) < int(texels.Load(int3(u & 7, u & 7, 0)).w)) { break; }
    [branch] if (d >= c) {
      v = v;
      [branch] if (int((b & a)) < int(texels.Load(int3(c & 7, d & 7, 0)).w)) { b ^= uniforms[(id * c) & 3].w; break; }
      [branch] if (int(max(v, c)) < int((id | b))) {
        d = ((id % (u | 2)) >> ((b + b) & 31));
        [branch] if (c < (id + a)) { a = (countbits((id << (c & 31)))); continue; }
        u = min((countbits(i0)), uniforms[1].z);
        [branch] if ((uniforms[1].z & 3) != (u & 3)) { c = ((a - c) & uint(int(d) >> (id & 31))); break; }
      } else {
        array[(u * c) & 3] = a;
        [branch] if ((uint(int(image.SampleLevel(nearest, (float2(u & 7, i0 & 7) + 0.5) / 8.0, 0).z)) & 3) != ((-v) & 3)) { break; }
      }
      v = i0;
    }
    c = c;
  } }
  { uint t = d; d = a; a = t; }
  a ^= b;
  { precise uint t = d; b = t; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 3) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 5) % 42];
  result[id] = r;
}
