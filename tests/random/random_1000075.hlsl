// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  a += (int((a << (c & 31))) < int(c) ? uint(int(c) >> (b & 31)) : (c % (id | 2)));
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
      b ^= ((uint(abs(int(c)))) ^ 150529430u);
      { [loop] for (uint i2 = 0; i2 < (uniforms[1].x & 3) + 1; ++i2) {
        v ^= ((v / (65u | 1)) & 1356081587u);
      } }
    } }
    [branch] if (uint(min(int(i0), int(i0))) >= (uint(abs(int(i0))))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  } }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    u ^= min((v << (2617983218u & 31)), 32u);
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      [branch] if (int((~c)) >= int((v + 65535u))) {
        a += uint(max(int(array[c & 3]), int(uint(min(int(c), int(3573672828u))))));
        { uint old; InterlockedAnd(slots[id], array[b & 3], old); d ^= old; }
        array[(b + 0u) & 3] = ((c << (884221236u & 31)) << (((d & 3) != (a & 3) ? i0 : a) & 31));
      } else {
        d += ((a | b) < uint(min(int(c), int(b))) ? (a % (d | 2)) : uint(min(int(id), int(3788802890u))));
        [branch] if (int(((id & 3) != (i1 & 3) ? d : c)) < int(d)) { u ^= (u | uniforms[uniforms[3].z & 3].w); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
    } }
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      { [loop] for (uint i2 = 0; i2 < (id & 3); ++i2) {
        u += ((v % (i0 | 2)) << (4160305898u & 31));
        u += (reversebits(i0));
        u += uniforms[(i1 ^ 1u) & 3].w;
      } }
      d = ((uniforms[2].z + d) >> ((uniforms[2].z - 1604639026u) & 31));
    } }
  } }
  [branch] if (int((u ^ u)) >= int((u + uniforms[1].z))) {
    d += c;
    [branch] if ((reversebits(id)) >= (id << (2099780828u & 31))) {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        b += (firstbithigh(uint(min(int(a), int(3u)))));
        [branch] if ((v << (i0 & 31)) >= max(v, 65535u)) { v += ((v - 7u) / (2983951815u | 1)); continue; }
        [branch] if (((c | a) & 3) != ((c & d) & 3)) { { uint t = a; a = d; d = t; } break; }
      } }
      { uint t = b; b = a; a = t; }
      { uint t = b; b = d; d = t; }
      [branch] if ((uniforms[1].z >> (934116193u & 31)) < (u % (v | 2))) {
        a = (v + max(c, 65535u));
        a = ((u % (b | 2)) * 824918884u);
      }
    } else {
      d ^= max((id < d ? a : c), (d & c));
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        array[(a < b ? a : d) & 3] = ((firstbitlow(c)) + (d < b ? b : c));
      } }
    }
  } else {
    u += ((((u - v) ^ (reversebits(v))) & 1) == 0 ? (v * u) : (v - 3530831118u));
    [forcecase] switch (a & 7) {
    default:
    case 0:
    case 6: {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        c ^= d;
      } }
      break;
    }
    }
    a += b;
    a = (countbits(min(b, c)));
  }
  array[(d * c) & 3] = uint(max(int(c), int((int(id) >= int(c) ? a : id))));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
