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
  [branch] if (((min(d, 31u) ^ (v / (a | 1))) & 1) == 0) {
    [branch] if (int(u) >= int(u)) {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        d += id;
        [branch] if ((id & 7) < 6) { c = ((firstbithigh(uniforms[2].z)) - 3883127579u); break; }
        u = (uniforms[i0 & 3].w * uint(max(int(uniforms[3].z), int(uniforms[0].z))));
        b ^= (int((c | c)) >= int((v % (2u | 2))) ? (d - id) : (id | b));
      } }
      [branch] if (int((firstbithigh(v))) >= int(uniforms[3].z)) {
        a = a;
        a = uint(max(int(b), int(2u)));
        v += ((v | v) & (v << (u & 31)));
        u ^= ((reversebits(u)) & 5u);
      } else {
        { uint old; InterlockedXor(slots[id], d, old); b ^= old; }
        a ^= ((b & id) | uint(max(int(u), int(3u))));
        v ^= uniforms[(int(uniforms[1].z) >= int(u) ? v : v) & 3].w;
        c = (~id);
      }
      { uint t = b; b = a; a = t; }
    }
  } else {
    a += ((id & 7) < 1 ? (firstbitlow(b)) : ((d & 3) != (a & 3) ? c : c));
    array[(id >> (b & 31)) & 3] = (min(b, u) * d);
    c ^= (int((v << (a & 31))) >= int((c * id)) ? min(d, a) : (firstbitlow(a)));
  }
  a += d;
  [branch] if ((firstbithigh(b)) < (id - a)) {
    u ^= (uniforms[3].z >> (0u & 31));
    c += (v + 3006210237u);
    v ^= u;
  }
  [forcecase] switch ((uint(abs(int(v)))) & 7) {
  case 7: {
    [branch] if (int(array[c & 3]) < int((d / (3714170989u | 1)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if (int(uint(min(int(b), int(285388930u)))) >= int((-c))) { a = (texels.Load(int3(b & 7, c & 7, 0)).y >> ((firstbithigh(b)) & 31)); break; }
      [branch] if (int((id << (uniforms[2].z & 31))) < int((c / (5u | 1)))) { break; }
      b += uint(max(int(uint(max(int(a), int(1632091342u)))), int(b)));
    } }
    break;
  }
  case 6:
  default: {
    a = ((firstbitlow(uniforms[2].z)) & 877229068u);
    u ^= u;
    break;
  }
  case 1: {
    [branch] if ((v & 3) != (uint(max(int(v), int(u))) & 3)) {
      v += (int((-u)) < int((((uniforms[3].z ^ u) & 1) == 0 ? v : u)) ? u : (u << (255u & 31)));
    }
    break;
  }
  case 0: {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      { uint t = d; d = c; c = t; }
    } }
    array[max(b, d) & 3] = c;
    break;
  }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
