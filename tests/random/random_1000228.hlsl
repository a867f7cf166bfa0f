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
  b += (a + uint(max(int(a), int(1646852801u))));
  [branch] if ((((u ^ uniforms[2].z) ^ uint(max(int(v), int(u)))) & 1) == 0) {
    u += uniforms[2].z;
    array[max(u, c) & 3] = (((id & 7) < 1 ? a : id) << (b & 31));
    array[(firstbitlow(c)) & 3] = ((-uniforms[3].z) - ((id & 7) < 3 ? id : b));
  } else {
    [branch] if ((((-a) ^ array[v & 3]) & 1) == 0) {
      { uint old; InterlockedMax(slots[id], uint(int(b) >> (b & 31)), old); c ^= old; }
    } else {
      a = max((d - c), 1299961505u);
      { uint old; InterlockedExchange(slots[id], (-b), old); a ^= old; }
    }
    u += ((uniforms[3].z >> (uniforms[0].z & 31)) * min(uniforms[3].z, u));
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      a ^= texels.Load(int3((id << (0u & 31)) & 7, (~a) & 7, 0)).x;
      [branch] if (uniforms[3].z < (-b)) { continue; }
      [branch] if ((d & 3) != (uniforms[c & 3].w & 3)) {
        [branch] if ((id & 7) < 1) { break; }
        array[uint(int(c) >> (1865983754u & 31)) & 3] = id;
        c = ((int(d) >= int(d) ? a : c) - min(c, id));
        [branch] if (int(u) < int((i0 < uniforms[0].z ? v : u))) { u = uniforms[3].z; break; }
      }
    } }
  }
  [branch] if (((v ^ (countbits(u))) & 1) == 0) {
    array[a & 3] = (uint(abs(int((d * 1348353010u)))));
  } else {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      d += min(array[i0 & 3], 2801848760u);
      u = ((u >> (i0 & 31)) < max(i0, v) ? (u % (u | 2)) : uint(min(int(i0), int(2u))));
      [branch] if (uint(max(int(v), int(u))) < (i0 & 298561065u)) {
        { uint t = c; c = b; b = t; }
        c ^= (array[a & 3] / (1463481642u | 1));
        array[a & 3] = a;
      }
      { uint old; InterlockedCompareExchange(slots[id], (a | 872496958u), (uint(abs(int(c)))), old); d ^= old; }
    } }
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        d += min(uint(int(v) >> (b & 31)), 2035258841u);
        d ^= c;
        u = uniforms[v & 3].w;
      } }
      array[a & 3] = id;
      [branch] if ((uniforms[1].z * i0) >= (uniforms[1].z % (3491849744u | 2))) {
        d ^= d;
        d = a;
        u += ((u & v) * uniforms[2].z);
      } else {
        c = uint(max(int((a - id)), int(v)));
        [branch] if ((((~v) ^ min(u, i0)) & 1) == 0) { b = (uint(abs(int(d)))); continue; }
        v = (~min(u, uniforms[0].z));
        b ^= array[c & 3];
      }
    } }
  }
  u ^= uniforms[2].z;
  a = ((b / (c | 1)) ^ 2056855253u);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
