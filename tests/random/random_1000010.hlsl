cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { precise uint t = uint(int(asfloat(c))); b ^= t; }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    a ^= (~b);
    { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
      array[uniforms[id & 3].w & 3] = (uint(min(int(id), int(i1))) % (574356095u | 2));
      { precise uint t = i0; b = t; }
      [branch] if (((min(id, 65535u) ^ (d - a)) & 1) == 0) { { precise uint t = (a ^ (u & d)); b ^= t; } continue; }
    } }
    [branch] if (uint(min(int(uniforms[1].z), int(u))) >= uniforms[i0 & 3].w) { { precise uint t = (int(uint(min(int(d), int(c)))) >= int((b & 1555720626u)) ? uint(int(id) >> (3825626816u & 31)) : uint(int(float(int(b))))); d ^= t; } continue; }
    [branch] if ((((v | 2733464216u) ^ (u / (3112130475u | 1))) & 1) == 0) {
      c = (int((b | 3u)) >= int((c & u)) ? (i0 + a) : (a << (id & 31)));
    } else {
      d ^= ((id & 7) < 4 ? (firstbitlow(i0)) : (uint(abs(int(d)))));
      [branch] if (int((c & b)) >= int(id)) {
        b ^= array[(((b ^ c) & 1) == 0 ? c : b) & 3];
        b ^= (firstbitlow(uniforms[c & 3].w));
        [branch] if (int(c) < int((~b))) { c = ((d + d) + 1267382557u); break; }
      } else {
        d = uint(int((b << (3532065646u & 31))) >> ((c ^ v) & 31));
      }
      [branch] if (int(d) < int(b)) {
        array[(c >> (d & 31)) & 3] = ((c ^ 16u) / (65535u | 1));
        { precise uint t = ((id ^ i0) & array[a & 3]); a ^= t; }
        d += uint(int((v / (1356081344u | 1))) >> (1633551454u & 31));
      } else {
        b ^= ((b & a) % ((b & 700451967u) | 2));
      }
    }
  } }
  [branch] if ((firstbitlow(u)) < (c >> (1842312239u & 31))) { d += ((c << (641u & 31)) | (a | 4294967295u)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  a = (uint(max(int(id), int(0u))) ^ uint(min(int(d), int(3u))));
  c += ((id & 7) < 3 ? max(v, 2125927388u) : min(uniforms[3].z, d));
  [branch] if (((((v ^ v) & 1) == 0 ? b : a) & 3) != ((b << (a & 31)) & 3)) {
    a ^= (d ^ 2981032937u);
    c += (uniforms[d & 3].w ^ uint(int(b) >> (id & 31)));
  } else {
    a ^= ((id | 16u) ^ array[d & 3]);
    [branch] if (b >= (reversebits(c))) {
      [branch] if (uint(max(int(d), int(51280628u))) < d) {
        { uint t = c; c = d; d = t; }
        b ^= (uint(abs(int((a >> (uniforms[0].z & 31))))));
      } else {
        d = (uint(min(int(a), int(d))) % ((d * 1030223708u) | 2));
        v += uint(max(int(u), int(1365539414u)));
        d = ((uint(abs(int(a)))) << (2456199457u & 31));
        a += min(uint(min(int(b), int(id))), max(u, d));
      }
    } else {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if (int(min(b, 255u)) < int(min(d, c))) { { uint t = a; a = c; c = t; } continue; }
        { precise uint t = c; d ^= t; }
      } }
      v += (uniforms[2].z << ((v + uniforms[0].z) & 31));
      [branch] if ((u & 3) != ((uniforms[1].z << (uniforms[2].z & 31)) & 3)) {
        d ^= ((int(a) >= int(d) ? d : id) % (min(id, id) | 2));
      }
    }
    array[(b >> (2172626859u & 31)) & 3] = (uint(max(int(id), int(b))) - min(id, 16777215u));
  }
  { precise uint t = max((-b), (id / (u | 1))); c += t; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
