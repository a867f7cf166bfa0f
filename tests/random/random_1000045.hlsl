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
  v = uniforms[3].z;
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if ((id & 7) < 2) {
      [branch] if (int(min(d, 2587620235u)) < int(min(d, c))) {
        [branch] if (uint(int(b) >> (c & 31)) < (b >= d ? b : id)) { u += uint(min(int(uint(max(int(u), int(v)))), int(4294967295u))); break; }
        b += (((d >> (c & 31)) & 3) != ((i0 / (a | 1)) & 3) ? (u + 1018015639u) : v);
      }
      [branch] if ((c / (c | 1)) < (i0 - b)) { break; }
    }
    [branch] if (i0 >= texels.Load(int3(i0 & 7, i0 & 7, 0)).w) { a ^= ((d % (id | 2)) % ((uint(abs(int(b)))) | 2)); continue; }
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      [branch] if (((uint(int(image.SampleLevel(nearest, (float2(i1 & 7, uniforms[3].z & 7) + 0.5) / 8.0, 0).z)) ^ min(u, uniforms[0].z)) & 1) == 0) { v = (uniforms[i0 & 3].w * max(v, i1)); continue; }
      [branch] if (int(uniforms[v & 3].w) >= int((((uniforms[2].z ^ i1) & 1) == 0 ? i0 : u))) {
        array[b & 3] = ((a >> (b & 31)) * (uint(abs(int(d)))));
        v ^= (int(uniforms[1].z) < int((u << (uniforms[0].z & 31))) ? (uint(abs(int(i1)))) : u);
        [branch] if (int(d) < int(c)) { continue; }
      } else {
        [branch] if (int(uniforms[i1 & 3].w) < int(v)) { continue; }
        d = (uint(max(int(d), int(id))) >= max(d, a) ? (c + c) : (a & 5u));
        u ^= ((i1 < uniforms[0].z ? u : i0) / (16u | 1));
      }
      [branch] if ((u & 3) != ((uniforms[3].z + i1) & 3)) { continue; }
    } }
  } }
  v = uniforms[(countbits(uniforms[0].z)) & 3].w;
  a = (b % ((a ^ b) | 2));
  c += uint(min(int((u & c)), int(216627853u)));
  c += (b < (id >= a ? v : id) ? max(id, 2u) : min(id, id));
  v = v;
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
  r.w += exchange[(id + 23) % 42];
  result[id] = r;
}
