cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((uint(min(int(id), int(2591693870u))) & 3) != ((c * b) & 3)) {
    array[(~c) & 3] = uint(int(uniforms[b & 3].w) >> (255u & 31));
    [branch] if (((uint(int(a) >> (1833786833u & 31)) ^ (a % (d | 2))) & 1) == 0) {
      c += ((uniforms[2].z * d) - a);
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        array[(int(d) >= int(b) ? d : d) & 3] = (max(id, b) & (((id ^ c) & 1) == 0 ? id : a));
        { precise uint t = array[(v << (u & 31)) & 3]; a = t; }
        { precise uint t = a; b = t; }
      } }
    } else {
      b ^= u;
      [branch] if (u < (v | u)) {
        { precise uint t = (int((d % (d | 2))) >= int(max(b, d)) ? (u | b) : c); a += t; }
        { uint t = a; a = c; c = t; }
        { precise uint t = uint(-0.0); a ^= t; }
        a ^= ((id << (65u & 31)) << ((a % (4294967295u | 2)) & 31));
      }
      u += ((v << (v & 31)) << (969749170u & 31));
    }
  }
  [branch] if (uint(min(int(u), int(u))) >= (u & v)) { array[(-id) & 3] = (uint(int(image.SampleLevel(nearest, (float2(id & 7, d & 7) + 0.5) / 8.0, 0).x)) % (a | 2)); discard; }
  { precise uint t = ((a - id) - uint(int(float(id)))); c ^= t; }
  [branch] if (uint(int(id) >> (b & 31)) >= uint(min(int(v), int(c)))) {
    { precise uint t = min(((v & 3) != (uniforms[0].z & 3) ? a : c), d); d += t; }
    b = d;
    [branch] if ((array[id & 3] & 3) != ((b - 65u) & 3)) {
      [forcecase] switch (uint(max(int(uniforms[3].z), int(v))) & 7) {
      case 7: {
        a = b;
        [branch] if (int(((c & 3) != (d & 3) ? d : a)) < int((reversebits(uniforms[1].z)))) { b = min(array[c & 3], 2345069363u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      default: {
        c += b;
        { precise uint t = ((-c) / (d | 1)); d = t; }
        break;
      }
      case 4: {
        d += uint(min(int((b + d)), int((v / (1882289125u | 1)))));
        break;
      }
      }
      { precise uint t = (uint(min(int(b), int(a))) % (min(c, 2u) | 2)); c = t; }
      a ^= (((id & 7) < 1 ? c : id) + (a & d));
      { precise uint t = ((u ^ id) % ((b << (d & 31)) | 2)); d = t; }
    } else {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        [branch] if (array[uniforms[1].z & 3] >= min(b, b)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        a += (uint(max(int(id), int(3300055393u))) % (uint(min(int(a), int(c))) | 2));
        [branch] if (min(v, u) < uniforms[i0 & 3].w) { break; }
        u += ((i0 + v) | (v / (uniforms[3].z | 1)));
      } }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        a ^= uint(min(int(uint(int(d) >> (1993282542u & 31))), int(2323246424u)));
        array[uniforms[i0 & 3].w & 3] = ((b << (i0 & 31)) * (d - 2147483648u));
        a += (firstbitlow((a % (d | 2))));
        [branch] if ((u & 3) != ((uniforms[2].z / (4294967295u | 1)) & 3)) { continue; }
      } }
      [branch] if (((uniforms[u & 3].w ^ (v / (4038685793u | 1))) & 1) == 0) {
        d = (uniforms[b & 3].w * (u >> (c & 31)));
      } else {
        a += c;
        { precise uint t = ((firstbithigh(id)) << (((id & 7) < 5 ? id : b) & 31)); d ^= t; }
        b = (uint(int(a) >> (2556734726u & 31)) ^ uint(max(int(d), int(id))));
      }
      { precise uint t = uniforms[(c / (id | 1)) & 3].w; b = t; }
    }
  } else {
    { precise uint t = ((id & d) / (uint(int(a) >> (d & 31)) | 1)); d += t; }
  }
  b = ((c / (id | 1)) * a);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
