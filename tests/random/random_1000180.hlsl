cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    d = array[(a / (d | 1)) & 3];
    b = (uint(max(int(d), int(d))) + uniforms[a & 3].w);
    [branch] if ((firstbithigh(uniforms[2].z)) < (uniforms[2].z % (b | 2))) { continue; }
    [branch] if ((((c ^ 16777215u) ^ b) & 1) == 0) { b += uint(max(int((d << (4159014853u & 31))), int(min(d, d)))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  } }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    v ^= (texels.Load(int3(u & 7, uniforms[1].z & 7, 0)).z | (firstbithigh(i0)));
  } }
  d ^= uint(max(int(uint(int(image.SampleLevel(nearest, (float2(c & 7, b & 7) + 0.5) / 8.0, 0).y))), int(((id & 7) < 1 ? d : d))));
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    d = c;
    { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
      [branch] if ((d >= d ? v : d) >= i0) { v = uniforms[3].z; break; }
      [branch] if (((uint(abs(int(b)))) & 3) != (b & 3)) { continue; }
      [branch] if ((b & 3) != (((id & 7) < 6 ? c : b) & 3)) {
        [branch] if ((((v | v) ^ (uniforms[3].z * i0)) & 1) == 0) { b += id; continue; }
        a += ((id & 7) < 1 ? (firstbitlow(b)) : ((d & 3) != (a & 3) ? c : c));
      } else {
        u ^= uniforms[0].z;
      }
      [branch] if (d >= (int(d) < int(a) ? d : a)) { { uint t = a; a = b; b = t; } continue; }
    } }
    [forcecase] switch (uint(min(int(c), int(3366710307u))) & 7) {
    case 4: {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        [branch] if (((a >> (b & 31)) & 3) != (uint(max(int(c), int(1824022877u))) & 3)) { continue; }
      } }
      break;
    }
    case 1: {
      { uint t = a; a = d; d = t; }
      break;
    }
    case 7: {
      a ^= (id + 1405557463u);
      break;
    }
    case 2: {
      [branch] if (int(b) >= int((a / (b | 1)))) { v ^= u; break; }
      break;
    }
    default: {
      [branch] if (((array[d & 3] ^ (int(id) < int(d) ? u : b)) & 1) == 0) { break; }
      break;
    }
    case 6: {
      [branch] if ((id & 7) < 4) { break; }
      break;
    }
    }
  } }
  [branch] if ((((u >> (65u & 31)) ^ (-uniforms[3].z)) & 1) == 0) { u = (uint(int(image.SampleLevel(nearest, (float2(v & 7, u & 7) + 0.5) / 8.0, 0).y)) & uniforms[1].z); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
