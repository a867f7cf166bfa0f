cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((uniforms[b & 3].w & 3) != ((int(id) >= int(b) ? v : c) & 3)) { a = (max(a, 2656429156u) << ((((a ^ a) & 1) == 0 ? d : id) & 31)); discard; }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if (int((d ^ 2u)) >= int((d + u))) {
      [branch] if (((max(uniforms[2].z, i0) ^ (uniforms[1].z << (2147483647u & 31))) & 1) == 0) {
        c ^= uniforms[(~d) & 3].w;
        [branch] if ((((b >> (uniforms[3].z & 31)) ^ b) & 1) == 0) { v = ((v + v) | 1567222849u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        array[(c * c) & 3] = (a + uint(int(image.SampleLevel(nearest, (float2(d & 7, d & 7) + 0.5) / 8.0, 0).x)));
        b ^= (texels.Load(int3(a & 7, id & 7, 0)).z >= ((id & 3) != (b & 3) ? c : id) ? d : a);
      }
      [forcecase] switch (uint(int(i0) >> (u & 31)) & 7) {
      case 2: {
        d ^= min((a / (16u | 1)), (i0 | d));
        break;
      }
      default: {
        [branch] if (int(id) >= int((a % (3119033705u | 2)))) { v ^= min(uint(int(uniforms[1].z) >> (i0 & 31)), i0); break; }
        [branch] if ((v & 3) != (uniforms[i0 & 3].w & 3)) { break; }
        break;
      }
      case 6: {
        [branch] if ((((c & 1983975102u) ^ a) & 1) == 0) { discard; }
        c += (a % (2147483647u | 2));
        break;
      }
      }
      [branch] if ((firstbithigh(d)) < (firstbitlow(a))) { u += uint(int((v << (1347790029u & 31))) >> (uint(min(int(u), int(u))) & 31)); break; }
      [branch] if (((id ^ (a >> (1236772263u & 31))) & 1) == 0) { u = ((i0 << (65u & 31)) | 2147483648u); discard; }
    } else {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        u += texels.Load(int3(uint(int(uniforms[3].z) >> (uniforms[3].z & 31)) & 7, uint(max(int(uniforms[1].z), int(i0))) & 7, 0)).z;
        a ^= b;
        array[(d + 1744799928u) & 3] = uint(min(int(u), int(1825320875u)));
      } }
      [branch] if ((id & 7) < 2) { discard; }
      u = (uint(int(u) >> (u & 31)) + uniforms[3].z);
    }
    { uint t = d; d = c; c = t; }
  } }
  [branch] if (min(uniforms[3].z, uniforms[1].z) < min(uniforms[0].z, uniforms[3].z)) {
    [branch] if (u >= (countbits(uniforms[3].z))) {
      array[(d ^ 16777215u) & 3] = b;
      a = (reversebits(b));
      v += uniforms[0].z;
      b += (int(uint(max(int(v), int(31u)))) >= int(array[a & 3]) ? max(d, v) : uint(int(id) >> (b & 31)));
    } else {
      [branch] if (((v / (255u | 1)) & 3) != (u & 3)) { discard; }
      [forcecase] switch (uniforms[uniforms[1].z & 3].w & 7) {
      case 0:
      case 5: {
        { uint t = b; b = c; c = t; }
        c = (c / (1u | 1));
        break;
      }
      }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        u += (uint(min(int(u), int(u))) | uniforms[2].z);
        [branch] if (int(min(b, id)) >= int((c < b ? b : id))) { continue; }
      } }
    }
  }
  c ^= id;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
