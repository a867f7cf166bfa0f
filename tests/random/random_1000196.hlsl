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
  c = a;
  array[((u & 3) != (b & 3) ? d : id) & 3] = uint(int(image.SampleLevel(nearest, (float2(id & 7, (id ^ a) & 7) + 0.5) / 8.0, 0).z));
  u ^= u;
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    array[(int(a) < int(d) ? v : a) & 3] = uint(min(int(uint(max(int(id), int(b)))), int(((id & 3) != (d & 3) ? d : b))));
    c += uniforms[0].z;
    [branch] if (int(min(id, 1933242052u)) >= int((a >> (id & 31)))) {
      [branch] if (int((uniforms[2].z | 2586843122u)) < int(id)) {
        c += a;
        [branch] if ((b & 3) != ((uint(abs(int(d)))) & 3)) { v = uint(int((i0 - u)) >> ((u & u) & 31)); continue; }
        [branch] if (((((id & 7) < 3 ? a : id) ^ uint(int(image.SampleLevel(nearest, (float2(c & 7, b & 7) + 0.5) / 8.0, 0).x))) & 1) == 0) { continue; }
      } else {
        [branch] if ((i0 & 3) != (u & 3)) { a ^= array[(uint(abs(int(c)))) & 3]; continue; }
        u += ((i0 % (i0 | 2)) | (i0 | uniforms[3].z));
        d = c;
      }
      a = u;
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        { uint t = a; a = d; d = t; }
        b = id;
        c ^= uint(min(int((a ^ d)), int(d)));
      } }
    } else {
      [branch] if ((((c % (b | 2)) ^ (reversebits(id))) & 1) == 0) { continue; }
    }
    [branch] if ((((countbits(a)) ^ array[b & 3]) & 1) == 0) {
      d = d;
      u ^= ((i0 ^ 32u) % (max(u, uniforms[2].z) | 2));
      [branch] if ((v ^ u) < (i0 + 238707762u)) { array[(c - 632413828u) & 3] = (min(id, 914920102u) % (id | 2)); continue; }
      c ^= (d >> (2708884370u & 31));
    } else {
      [branch] if (int(((u & 3) != (v & 3) ? i0 : v)) < int(uint(int(v) >> (1438638713u & 31)))) {
        array[max(v, b) & 3] = uint(int((c - c)) >> (2330557512u & 31));
        [branch] if (uint(int(image.SampleLevel(nearest, (float2(b & 7, v & 7) + 0.5) / 8.0, 0).z)) < d) { v += u; continue; }
      } else {
        [branch] if (max(i0, a) < a) { break; }
      }
      v += uint(int((reversebits(u))) >> (2252777931u & 31));
      [branch] if ((((a + c) ^ (d % (2022502178u | 2))) & 1) == 0) { break; }
    }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 8) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 21) % 42];
  result[id] = r;
}
