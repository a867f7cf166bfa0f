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
  [branch] if (((e1 ^ (b + 2869381821u)) & 1) == 0) {
    a += ((b < a ? e16 : e7) ^ e17);
    { precise uint t = ((e16 & 2147483648u) / (uint(int(e0) >> (64u & 31)) | 1)); a ^= t; }
    { precise uint t = uint(min(int((e15 >= e8 ? e13 : e11)), int(e18))); e11 = t; }
  } else {
    { precise uint t = (countbits((firstbithigh(e18)))); e2 ^= t; }
    e12 += ((e19 + e1) - uniforms[e12 & 3].w);
  }
  e16 += ((e0 << (16u & 31)) / (891104125u | 1));
  e9 = e16;
  e10 ^= (array[e6 & 3] ^ array[e8 & 3]);
  { uint t = e4; e4 = e13; e13 = t; }
  e18 += (uniforms[u & 3].w - uint(min(int(e6), int(e2))));
  e4 ^= (int(min(b, 3398661484u)) >= int((e6 + 32u)) ? (e16 >> (513661521u & 31)) : uint(max(int(v), int(e3))));
  [branch] if (uniforms[v & 3].w < (v * uniforms[3].z)) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if ((((-e7) ^ (u << (e4 & 31))) & 1) == 0) { break; }
  } }
  { precise uint t = (e19 + uint(max(int(e6), int(3u)))); e3 ^= t; }
  { precise uint t = (int((e19 + e17)) < int((d << (e5 & 31))) ? (e5 | 3501790098u) : (uniforms[1].z & uniforms[2].z)); e0 ^= t; }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if (((uint(max(int(uniforms[0].z), int(uniforms[0].z))) ^ (u + i0)) & 1) == 0) {
      [branch] if ((id & 7) < 3) {
        e15 = (((e0 ^ id) & 3) != (min(e17, e0) & 3) ? max(e6, 985934971u) : ((id & 7) < 1 ? e2 : a));
        array[(e13 ^ 16u) & 3] = ((countbits(e6)) + 643813684u);
      } else {
        { uint t = e16; e16 = e6; e6 = t; }
        e2 = (reversebits(uniforms[e9 & 3].w));
        e10 ^= uint(int(image.SampleLevel(nearest, (float2((((e19 ^ e4) & 1) == 0 ? id : e16) & 7, uint(min(int(e11), int(uniforms[0].z))) & 7) + 0.5) / 8.0, 0).y));
      }
      e7 ^= c;
    } else {
      [branch] if (int((e10 + e9)) >= int((firstbitlow(v)))) {
        e18 ^= array[uint(int(d) >> (c & 31)) & 3];
        { precise uint t = uint(int((-e1)) >> (uint(int((float(b & 0xFFFF) * 0.25))) & 31)); e15 += t; }
        [branch] if (((u ^ texels.Load(int3(uniforms[2].z & 7, uniforms[3].z & 7, 0)).x) & 1) == 0) { c += ((u - e2) * 250768205u); break; }
      }
      [branch] if (int(max(c, e14)) < int((id & e10))) { continue; }
    }
    [branch] if (int(v) >= int(texels.Load(int3(uniforms[0].z & 7, uniforms[3].z & 7, 0)).x)) { continue; }
  } }
  return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
