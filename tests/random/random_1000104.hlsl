cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  uint e0 = source[(id + 1) % 42].x * 3u;
  uint e1 = source[(id + 2) % 42].y * 5u;
  uint e2 = source[(id + 3) % 42].z * 7u;
  uint e3 = source[(id + 4) % 42].w * 9u;
  uint e4 = source[(id + 5) % 42].x * 11u;
  uint e5 = source[(id + 6) % 42].y * 13u;
  uint e6 = source[(id + 7) % 42].z * 15u;
  uint e7 = source[(id + 8) % 42].w * 17u;
  uint e8 = source[(id + 9) % 42].x * 19u;
  uint e9 = source[(id + 10) % 42].y * 21u;
  uint e10 = source[(id + 11) % 42].z * 23u;
  uint e11 = source[(id + 12) % 42].w * 25u;
  uint e12 = source[(id + 13) % 42].x * 27u;
  uint e13 = source[(id + 14) % 42].y * 29u;
  uint e14 = source[(id + 15) % 42].z * 31u;
  uint e15 = source[(id + 16) % 42].w * 33u;
  uint e16 = source[(id + 17) % 42].x * 35u;
  uint e17 = source[(id + 18) % 42].y * 37u;
  uint e18 = source[(id + 19) % 42].z * 39u;
  uint e19 = source[(id + 20) % 42].w * 41u;
  e17 ^= uint(max(int(array[e16 & 3]), int(uint(int(e7) >> (e11 & 31)))));
  { precise uint t = (~(reversebits(e1))); e18 ^= t; }
  e19 ^= min(array[uniforms[3].z & 3], (uint(abs(int(e19)))));
  [branch] if ((v + 2746808823u) >= (firstbithigh(uniforms[1].z))) {
    { uint t = e8; e8 = e10; e10 = t; }
    { precise uint t = max((e10 ^ 1265589824u), (b | 5u)); e15 += t; }
    array[(d / (e19 | 1)) & 3] = (max(v, c) < max(v, 2910077371u) ? (e19 / (1831601262u | 1)) : uniforms[e16 & 3].w);
  } else {
    v += uniforms[(u << (uniforms[1].z & 31)) & 3].w;
    v += u;
    array[e14 & 3] = (int(uint(max(int(id), int(e12)))) < int(uint(min(int(e14), int(236987930u)))) ? (e14 + 116909645u) : a);
  }
  e13 += (int((e18 * 450791756u)) >= int(uint(int(image.SampleLevel(nearest, (float2(e16 & 7, a & 7) + 0.5) / 8.0, 0).x))) ? (e13 + 255u) : (uint(abs(int(b)))));
  e10 += uint(int((e2 | e10)) >> ((uint(abs(int(uniforms[1].z)))) & 31));
  { precise uint t = (~e14); e12 ^= t; }
  e5 = ((v < uniforms[2].z ? e8 : e7) - 64u);
  v += (-texels.Load(int3(v & 7, v & 7, 0)).w);
  { uint t = e19; e19 = e7; e7 = t; }
  [branch] if ((uniforms[uniforms[2].z & 3].w & 3) != ((((u ^ u) & 1) == 0 ? u : u) & 3)) {
    { precise uint t = ((b % (e2 | 2)) * array[v & 3]); e7 += t; }
    array[(v / (e0 | 1)) & 3] = uniforms[1].z;
    v += u;
  }
  e19 = e16;
  e6 ^= e8;
  e1 = e5;
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    { precise uint t = ((e0 / (e3 | 1)) - (~e14)); e5 ^= t; }
    { precise uint t = ((v << (0u & 31)) * 5u); e18 += t; }
    [branch] if (v < (~u)) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if ((uint(int(e11) >> (e9 & 31)) & 3) != (max(e9, e19) & 3)) { continue; }
  } }
  return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
