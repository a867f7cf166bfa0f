cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  d ^= (min(b, 65535u) + (b ^ d));
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
      c ^= (uint(abs(int((countbits(id))))));
      { [loop] for (uint i2 = 0; i2 < (id & 3); ++i2) {
        { uint t = d; d = c; c = t; }
        [branch] if (((uniforms[3].z ^ (int(i0) < int(uniforms[0].z) ? u : i2)) & 1) == 0) { break; }
        [branch] if ((uint(min(int(id), int(id))) & 3) != (b & 3)) { array[(a - c) & 3] = uniforms[(a | i1) & 3].w; continue; }
        array[uniforms[a & 3].w & 3] = uniforms[(c >> (d & 31)) & 3].w;
      } }
      { [loop] for (uint i2 = 0; i2 < (id & 3); ++i2) {
        b += c;
        a = uniforms[array[a & 3] & 3].w;
      } }
    } }
  } }
  array[(b | 578149484u) & 3] = a;
  [branch] if ((uniforms[1].z & 3) != ((firstbithigh(v)) & 3)) {
    [branch] if (v >= u) { { precise uint t = (int((d % (d | 2))) >= int(max(b, d)) ? (u | b) : c); a += t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if (((uniforms[i0 & 3].w ^ (uniforms[0].z - u)) & 1) == 0) {
        c += (max(b, 2147483647u) % (4055628217u | 2));
        [branch] if ((id & 7) < 2) { continue; }
        { precise uint t = uint((float(a) + -1.0)); a ^= t; }
      }
      [branch] if (array[i0 & 3] < uniforms[1].z) { discard; }
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        d += texels.Load(int3((firstbithigh(a)) & 7, (int(id) >= int(a) ? a : id) & 7, 0)).z;
      } }
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        c = (uint(int(image.SampleLevel(nearest, (float2(a & 7, a & 7) + 0.5) / 8.0, 0).z)) + 3406917179u);
        c += uint(min(int(min(c, c)), int((a + a))));
      } }
    } }
  } else {
    d ^= ((d >= id ? b : a) | (b << (65u & 31)));
    a += (((c & 3) != (d & 3) ? d : a) & (c / (v | 1)));
    { uint t = d; d = c; c = t; }
  }
  [branch] if (int(max(d, 65535u)) < int((-id))) {
    v += (texels.Load(int3(u & 7, uniforms[1].z & 7, 0)).z * uint(int(u) >> (1391565366u & 31)));
    b += uint(int(uint(int(image.SampleLevel(nearest, (float2(v & 7, a & 7) + 0.5) / 8.0, 0).w))) >> (1u & 31));
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      b = id;
      v += ((v % (v | 2)) >> (u & 31));
      c = array[(d + 547253519u) & 3];
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        { uint t = c; c = d; d = t; }
        [branch] if ((i0 < v ? u : i0) < uint(max(int(uniforms[3].z), int(v)))) { continue; }
        d = (uint(min(int(v), int(a))) << (16u & 31));
      } }
    } }
  } else {
    u += uint(int(u) >> (255u & 31));
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if ((id & 7) < 5) {
        [branch] if ((u * v) < (uniforms[3].z >> (255u & 31))) { break; }
      }
      u += ((i0 + v) | (v / (uniforms[3].z | 1)));
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        a ^= uint(min(int(uint(int(d) >> (1993282542u & 31))), int(2323246424u)));
        array[uniforms[i0 & 3].w & 3] = ((b << (i0 & 31)) * (d - 2147483648u));
        a += (firstbitlow((a % (d | 2))));
        [branch] if ((u & 3) != ((i1 / (4294967295u | 1)) & 3)) { continue; }
      } }
    } }
    [branch] if (((uniforms[u & 3].w ^ (v / (4038685793u | 1))) & 1) == 0) {
      d = (uniforms[b & 3].w * (u >> (c & 31)));
    } else {
      [branch] if ((id << (d & 31)) < (firstbithigh(id))) {
        c += (firstbitlow((countbits(d))));
        v = v;
        a ^= (uint(abs(int(max(d, id)))));
        { uint t = a; a = b; b = t; }
      } else {
        b = array[max(a, b) & 3];
        d ^= (reversebits(uint(int(a) >> (d & 31))));
      }
      { precise uint t = uint(int(b) >> ((c / (id | 1)) & 31)); b = t; }
      array[(id * 641u) & 3] = ((b + b) | uint(int(d) >> (31u & 31)));
    }
  }
  array[(b + b) & 3] = uniforms[(a << (id & 31)) & 3].w;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
