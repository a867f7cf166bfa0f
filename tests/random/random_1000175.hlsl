cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    { uint t = c; c = d; d = t; }
  } }
  [branch] if ((((id & 2147483648u) ^ uniforms[0].z) & 1) == 0) {
    [forcecase] switch ((uniforms[0].z >> (3035682323u & 31)) & 7) {
    case 1: {
      u += (int((uniforms[2].z * v)) >= int((u % (u | 2))) ? (countbits(uniforms[1].z)) : (uniforms[2].z / (v | 1)));
      break;
    }
    case 5: {
      [branch] if ((((u & uniforms[2].z) ^ (v - 411503367u)) & 1) == 0) {
        c ^= d;
      } else {
        { precise uint t = d; a ^= t; }
        a ^= (firstbitlow((~a)));
        d = u;
      }
      break;
    }
    }
    d = ((b / (3u | 1)) | max(c, a));
  }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    { precise uint t = (max(id, id) >> ((b >> (1565380143u & 31)) & 31)); a += t; }
    { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
      [branch] if (int((v & a)) >= int(id)) {
        a += ((a - id) / ((b & 2516485655u) | 1));
        array[uint(min(int(c), int(a))) & 3] = array[(i0 & d) & 3];
      }
    } }
    a += min(d, 3673937087u);
  } }
  { precise uint t = v; d ^= t; }
  { uint t = d; d = a; a = t; }
  d = (int(c) >= int(((id & 7) < 4 ? id : a)) ? (d * 1239005558u) : v);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
