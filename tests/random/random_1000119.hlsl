cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (((u << (u & 31)) & 3) != ((uniforms[1].z >> (uniforms[1].z & 31)) & 3)) {
    c = b;
    b = ((d * uniforms[1].z) & (int(d) < int(c) ? a : a));
    [branch] if (int((uniforms[1].z * uniforms[0].z)) >= int((u * v))) {
      b ^= (max(d, 3104495980u) / (504298189u | 1));
      b = (uniforms[d & 3].w | (id & id));
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        [branch] if (int((v * a)) < int(max(c, b))) { discard; }
        { uint t = a; a = b; b = t; }
      } }
      [branch] if (((u ^ (-uniforms[0].z)) & 1) == 0) {
        a ^= ((a * d) >> (31u & 31));
        array[(int(id) < int(d) ? d : u) & 3] = (((id ^ (~d)) & 1) == 0 ? (uint(abs(int(a)))) : array[id & 3]);
        u ^= ((uniforms[2].z + v) / (2352599272u | 1));
        a += uniforms[2].z;
      } else {
        a += uint(int((c * 4294967280u)) >> (v & 31));
        { uint t = a; a = c; c = t; }
      }
    } else {
      d = (b ^ uint(min(int(id), int(v))));
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if (int(d) < int((a >> (1599398305u & 31)))) { continue; }
        v = i0;
        c = (min(d, id) % ((id % (3785163728u | 2)) | 2));
      } }
    }
  } else {
    { uint t = d; d = c; c = t; }
    a += (uint(max(int(id), int(3u))) + (c | 4294967295u));
    array[c & 3] = uint(int(uint(max(int(b), int(b)))) >> ((d * a) & 31));
  }
  b ^= (int(uniforms[c & 3].w) >= int((v / (2147483648u | 1))) ? (firstbitlow(a)) : id);
  a += (uint(max(int(id), int(c))) + min(b, 4294967295u));
  [branch] if ((c ^ id) < a) {
    v = v;
    d ^= b;
    c ^= a;
    [branch] if (int(a) < int((d & 2184614075u))) {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        c += (array[id & 3] & a);
        v += ((u - 1427925385u) + (v << (u & 31)));
      } }
      a = (c & d);
      [branch] if (((id / (u | 1)) & 3) != (b & 3)) {
        [branch] if ((a & u) >= uint(max(int(v), int(1u)))) { array[uint(int(c) >> (id & 31)) & 3] = min(a, 5u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        v += u;
      }
      b += array[(uint(abs(int(id)))) & 3];
    } else {
      c ^= ((u / (d | 1)) - (b & 3669062740u));
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        u = (uniforms[2].z + (i0 + 2611319259u));
        array[(d / (b | 1)) & 3] = (~(~c));
        c ^= ((reversebits(d)) * 4101498040u);
        v = ((i0 + i0) << ((u - i0) & 31));
      } }
      u ^= u;
      a ^= array[(id / (uniforms[0].z | 1)) & 3];
    }
  } else {
    [branch] if ((int(v) < int(v) ? uniforms[0].z : v) < v) {
      [branch] if (((uint(min(int(c), int(v))) ^ (((a ^ id) & 1) == 0 ? a : b)) & 1) == 0) {
        u ^= uniforms[0].z;
        a = min(uint(min(int(c), int(64u))), 2142836748u);
        a ^= u;
      }
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        [branch] if ((id & 7) < 4) { d = uint(max(int((firstbithigh(c))), int((reversebits(b))))); discard; }
        a ^= (reversebits((uniforms[3].z | v)));
      } }
    }
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      array[uniforms[a & 3].w & 3] = (firstbithigh(id));
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        c = (int((c + id)) < int((i0 - 255u)) ? id : (i0 & b));
        v ^= ((u << (u & 31)) << (3166063920u & 31));
        b ^= id;
        d ^= b;
      } }
      c += (i0 * uint(min(int(a), int(d))));
      [branch] if ((uint(min(int(a), int(a))) & 3) != (max(i0, 4026925272u) & 3)) {
        u += (uniforms[1].z | (((i0 ^ uniforms[3].z) & 1) == 0 ? u : i0));
        u += uint(int(u) >> ((u - 2521304805u) & 31));
        a = ((d | i0) + (a + d));
      } else {
        c += (d << (32u & 31));
        v ^= max(i0, (((u ^ uniforms[1].z) & 1) == 0 ? i0 : uniforms[1].z));
        v += min((u & u), (i0 | 4294967295u));
        [branch] if ((i0 ^ c) < (u | 1286237032u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
    } }
    { uint t = b; b = a; a = t; }
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if (int((uint(abs(int(id))))) < int((a + 64u))) {
        array[(~a) & 3] = (min(b, c) % (a | 2));
        b ^= array[max(d, b) & 3];
        u += (max(i0, uniforms[2].z) | 479104409u);
        [branch] if ((uniforms[1].z & 3) != (b & 3)) { break; }
      } else {
        d = (d % ((id + a) | 2));
        u += (uint(max(int(u), int(v))) - (firstbitlow(u)));
      }
      [branch] if ((id ^ 519405755u) >= a) { discard; }
      [branch] if ((b & 3) != ((b * a) & 3)) {
        v = ((-uniforms[1].z) | 2461737964u);
        a ^= (reversebits(d));
        b = uint(max(int(id), int(5u)));
      }
    } }
  }
  d ^= ((uniforms[3].z >> (5u & 31)) << ((firstbitlow(id)) & 31));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
