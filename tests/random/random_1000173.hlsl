cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (int((u >> (16777215u & 31))) < int(v)) {
    b = ((id & 7) < 1 ? (a % (c | 2)) : (id + 2414010345u));
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      [branch] if (int(a) < int((c | u))) {
        a = ((id & 7) < 3 ? (~d) : (id | v));
        b += ((c + id) >> (0u & 31));
      } else {
        d ^= uint(max(int(uint(int(image.SampleLevel(nearest, (float2(d & 7, c & 7) + 0.5) / 8.0, 0).x))), int(a)));
        u = ((uniforms[2].z < uniforms[0].z ? v : v) << (1244190124u & 31));
        [branch] if (int(uint(int(b) >> (d & 31))) >= int((u / (b | 1)))) { continue; }
        [branch] if (((a ^ (u / (2975880993u | 1))) & 1) == 0) { c ^= (reversebits((firstbithigh(b)))); continue; }
      }
      [branch] if (int((c - v)) < int((((id ^ d) & 1) == 0 ? b : b))) { continue; }
    } }
    u = ((reversebits(u)) - (v - 255u));
    array[uint(int(image.SampleLevel(nearest, (float2(c & 7, v & 7) + 0.5) / 8.0, 0).w)) & 3] = ((b - b) % (1002322845u | 2));
  } else {
    b = a;
    [branch] if (int((c & c)) < int(uint(min(int(id), int(d))))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if ((max(id, 1833195065u) & 3) != (u & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  }
  b = uint(min(int(id), int(569303939u)));
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    u += ((~v) >> (16777215u & 31));
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      { [loop] for (uint i2 = 0; i2 < (source[id].x & 3) + 1; ++i2) {
        [branch] if ((((u - 1476501474u) ^ (i0 * 1462874913u)) & 1) == 0) { break; }
        [branch] if (a >= (firstbithigh(c))) { break; }
        [branch] if (int(uint(int(d) >> (d & 31))) < int((c + b))) { v += ((i1 + i2) & (i2 << (v & 31))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } }
      { [loop] for (uint i2 = 0; i2 < (id & 3); ++i2) {
        d ^= (((((d & 3) != (uniforms[3].z & 3) ? b : a) ^ (id | c)) & 1) == 0 ? (b & 3u) : min(c, i0));
        c = d;
        [branch] if (max(id, 32u) < b) { array[id & 3] = ((int(d) >= int(c) ? d : i0) / ((v + a) | 1)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if (uint(int(image.SampleLevel(nearest, (float2(v & 7, u & 7) + 0.5) / 8.0, 0).y)) >= typed[uniforms[1].z & 63]) { break; }
      } }
      u = ((int(u) >= int(v) ? v : u) % ((int(u) >= int(u) ? v : i1) | 2));
      c = (((a % (b | 2)) & 3) != ((reversebits(a)) & 3) ? (b % (3765010608u | 2)) : b);
    } }
    b = ((uint(abs(int(uniforms[3].z)))) % ((b << (16777215u & 31)) | 2));
    b += uint(max(int((a < a ? v : b)), int(array[d & 3])));
  } }
  [branch] if (int(b) >= int(a)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { uint t = d; d = c; c = t; }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    c = (d >> (typed[d & 63] & 31));
    { uint t = a; a = d; d = t; }
  } }
  a += uint(min(int(a), int((b >= d ? id : c))));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
