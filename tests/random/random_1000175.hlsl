cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  c ^= (uint(min(int(c), int(id))) % (1u | 2));
  b ^= ((a % (241346146u | 2)) / ((((id ^ b) & 1) == 0 ? id : d) | 1));
  b += ((b << (3151693895u & 31)) | c);
  { precise uint t = uniforms[(image.SampleLevel(nearest, (float2(d & 7, c & 7) + 0.5) / 8.0, 0).y < asfloat(b) ? d : 2147483648u) & 3].w; b += t; }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    c ^= d;
  } }
  { precise uint t = id; d = t; }
  [branch] if (int((v + u)) < int(u)) {
    a = min((d << (32u & 31)), (a | a));
    [branch] if (((v + v) & 3) != (v & 3)) {
      [branch] if ((id & 7) < 1) {
        b += array[(d & 2047432810u) & 3];
        a += (a % (c | 2));
      } else {
        [branch] if (((uniforms[3].z & 3) != (u & 3) ? c : d) >= (d | d)) { b += min(d, (v / (u | 1))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      { precise uint t = d; c += t; }
    } else {
      [branch] if (int(uint(int(image.SampleLevel(nearest, (float2(u & 7, uniforms[3].z & 7) + 0.5) / 8.0, 0).y))) < int((u >= v ? u : v))) {
        b ^= ((b >= id ? d : d) % ((d % (id | 2)) | 2));
        d += (min(d, a) % (641u | 2));
        array[d & 3] = (uint(max(int(d), int(c))) + uint(int(image.SampleLevel(nearest, (float2(c & 7, a & 7) + 0.5) / 8.0, 0).w)));
        b ^= ((d & 3365110802u) / (2147483648u | 1));
      }
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        d += d;
        d = min((-a), (int(b) < int(v) ? v : b));
        [branch] if ((a * id) < (~id)) { break; }
        [branch] if (i0 < a) { break; }
      } }
    }
  } else {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if (u >= uint(max(int(v), int(uniforms[3].z)))) { { precise uint t = uint(min(int((uniforms[2].z & 213929147u)), int(3835370234u))); a += t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        a += (b >> ((id / (3504597395u | 1)) & 31));
        { precise uint t = ((countbits(a)) | 61335202u); d += t; }
      } }
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        { precise uint t = ((-b) | 4294967280u); b = t; }
        c = d;
      } }
    } }
    [branch] if (v < (a * uniforms[2].z)) {
      { precise uint t = a; b = t; }
      { uint t = b; b = a; a = t; }
      d = c;
    }
    c = (uniforms[3].z << ((c * c) & 31));
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
