cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    v += uniforms[(i0 ^ v) & 3].w;
    [forcecase] switch (uint(int(u) >> (i0 & 31)) & 7) {
    case 3:
    case 2:
    case 4: {
      [branch] if ((max(v, 162875379u) & 3) != (u & 3)) { break; }
      break;
    }
    case 1: {
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        d ^= (int((b | 2021335091u)) < int((id << (3696949232u & 31))) ? (i0 & 750918256u) : (id - c));
        u ^= uint(min(int((v >= uniforms[1].z ? v : uniforms[1].z)), int(4141679894u)));
        [branch] if ((id & 7) < 6) { a = (reversebits(c)); continue; }
        u ^= ((uniforms[2].z < uniforms[2].z ? v : u) >= uint(max(int(i1), int(i1))) ? (v - 3079686900u) : uniforms[u & 3].w);
      } }
      array[uniforms[3].z & 3] = source[(int(c) >= int(v) ? id : d) % 42].w;
      break;
    }
    case 5:
    default: {
      d += ((i0 - b) / ((countbits(a)) | 1));
      break;
    }
    }
    [branch] if (typed[i0 & 63] >= (firstbithigh(u))) { break; }
    [branch] if ((((~id) ^ (id < u ? id : id)) & 1) == 0) {
      b ^= uint(max(int(array[c & 3]), int(raw.Load((c & 63) * 4))));
    }
  } }
  [branch] if ((id & 7) < 6) {
    v += uint(max(int((v | 65535u)), int(65u)));
  }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if (max(u, c) >= (~d)) { break; }
    c = ((a - 2200330166u) << ((id % (d | 2)) & 31));
  } }
  b += uint(max(int((-c)), int(3148657269u)));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
