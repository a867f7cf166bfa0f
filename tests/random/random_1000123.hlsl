cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { precise uint t = uniforms[3].z; d ^= t; }
  { precise uint t = (~c); b = t; }
  d += array[(id + id) & 3];
  { precise uint t = (uint(abs(int((id >> (d & 31)))))); a = t; }
  [branch] if (((int(c) >= int(id) ? b : a) & 3) != (uint(min(int(c), int(2u))) & 3)) {
    [branch] if (b < uint(max(int(d), int(u)))) {
      { precise uint t = uint(int(b) >> (641u & 31)); c ^= t; }
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        a = uint(max(int((id / (1170723443u | 1))), int(764232249u)));
        [branch] if (int(a) >= int(uniforms[d & 3].w)) { c += id; continue; }
      } }
      c ^= texels.Load(int3((id | c) & 7, uint(int(b) >> (id & 31)) & 7, 0)).z;
      c ^= (~(d & 255u));
    }
  } else {
    b = a;
    v += v;
    { uint t = b; b = a; a = t; }
  }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if (int((b << (32u & 31))) >= int((countbits(id)))) {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        b = (~((c & 3) != (id & 3) ? uniforms[3].z : i1));
        { precise uint t = ((id ^ a) | (d ^ c)); d += t; }
        [branch] if (int(u) >= int((b & a))) { break; }
      } }
      [branch] if (int(uint(min(int(d), int(4189908727u)))) < int((b | id))) {
        [branch] if ((id & 7) < 3) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        b += ((-d) | 16777215u);
      }
      { precise uint t = (max(b, 1807427495u) & (uniforms[3].z << (d & 31))); c += t; }
      a = ((id * u) / ((i0 / (3u | 1)) | 1));
    } else {
      [branch] if ((a * a) >= (b % (4233322496u | 2))) { continue; }
      b ^= (reversebits(d));
      d ^= uint(min(int((d ^ uniforms[1].z)), int((int(c) < int(b) ? id : uniforms[1].z))));
      array[d & 3] = (min(a, 979297330u) | array[b & 3]);
    }
    [forcecase] switch ((b * c) & 7) {
    case 2:
    default:
    case 0: {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        { precise uint t = (array[a & 3] - uint(max(int(id), int(1381569286u)))); a = t; }
      } }
      [branch] if ((id & 7) < 1) { { precise uint t = d; a = t; } break; }
      break;
    }
    }
    { precise uint t = array[(id & c) & 3]; a += t; }
    [branch] if ((uint(max(int(d), int(d))) & 3) != (uint(max(int(id), int(d))) & 3)) { continue; }
  } }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if (((uint(max(int(i0), int(1561759202u))) ^ (i0 % (1u | 2))) & 1) == 0) { break; }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
