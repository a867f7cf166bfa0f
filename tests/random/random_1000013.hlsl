cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [forcecase] switch (min(i0, 987867685u) & 7) {
    case 1: {
      [branch] if (int((-u)) >= int(uniforms[3].z)) {
        b += u;
        u += ((uint(abs(int(i0)))) >> (uint(max(int(u), int(1844622510u))) & 31));
        c += ((d / (b | 1)) - d);
        [branch] if (int(uint(int(a) >> (a & 31))) < int(min(b, 1557517328u))) { break; }
      } else {
        u += (max(u, 2037437055u) % (v | 2));
        v += ((~u) ^ (v >> (v & 31)));
      }
      v = u;
      break;
    }
    case 0:
    case 4: {
      b += (c + uint(max(int(b), int(65u))));
      [forcecase] switch ((a ^ 16u) & 7) {
      case 5: {
        u += u;
        break;
      }
      case 3: {
        [branch] if (((b ^ (i0 / (a | 1))) & 1) == 0) { c ^= ((b >= c ? a : id) & 3394557594u); break; }
        break;
      }
      }
      break;
    }
    }
    c ^= (~(b / (c | 1)));
  } }
  [branch] if (int((b + 4294967280u)) < int((a - v))) {
    b += a;
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        d ^= (max(id, 2u) / (2668326906u | 1));
        b ^= ((d & 2u) & 0u);
      } }
      [branch] if ((v / (991079098u | 1)) >= (uniforms[3].z | i0)) {
        b = ((i0 * i0) | (id & 30092998u));
      } else {
        a = (((array[a & 3] ^ (d ^ id)) & 1) == 0 ? (~b) : (v << (c & 31)));
        [branch] if (((max(u, 1283984154u) ^ uniforms[1].z) & 1) == 0) { break; }
        b ^= (((id & 7) < 2 ? a : a) * (int(c) < int(id) ? a : uniforms[3].z));
      }
    } }
  } else {
    [branch] if (((min(uniforms[1].z, 641u) ^ array[b & 3]) & 1) == 0) { u = u; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if (int((a - d)) < int((~id))) {
      v = uint(int(max(v, 798573920u)) >> (662589221u & 31));
      d = min(u, (c & id));
      d += max((int(c) < int(a) ? a : u), (reversebits(b)));
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        c += a;
        b = ((uniforms[1].z & 1846434407u) >> (i0 & 31));
        v += ((uniforms[2].z * 4153108776u) / (2753864325u | 1));
        b ^= ((~a) - (firstbithigh(a)));
      } }
    }
    b = (uint(min(int(uniforms[0].z), int(uniforms[1].z))) << (uint(max(int(c), int(2244528806u))) & 31));
  }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if (i0 < uint(int(uniforms[2].z) >> (u & 31))) {
      [branch] if ((id & 7) < 5) {
        c += ((int(id) >= int(uniforms[0].z) ? c : b) + (reversebits(d)));
      } else {
        array[(b / (a | 1)) & 3] = ((b << (b & 31)) << ((u * 1148300074u) & 31));
        d = ((b & d) | uint(int(b) >> (2075426987u & 31)));
        b ^= d;
        { uint t = d; d = c; c = t; }
      }
      [forcecase] switch (i0 & 7) {
      case 3:
      case 2: {
        d += d;
        v ^= v;
        break;
      }
      case 4: {
        a += (int((int(a) >= int(b) ? d : c)) >= int((a >> (u & 31))) ? (v * c) : (firstbitlow(c)));
        [branch] if (v >= c) { b ^= uint(min(int(((id & 7) < 1 ? b : c)), int((b ^ id)))); break; }
        break;
      }
      case 0: {
        v ^= (firstbithigh(i0));
        break;
      }
      case 6: {
        d = ((countbits(d)) % ((int(id) < int(a) ? d : b) | 2));
        break;
      }
      default: {
        array[(reversebits(d)) & 3] = b;
        a += (a * 65u);
        break;
      }
      }
    } else {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        b = (id & max(a, 3051847992u));
      } }
      [branch] if (int((a / (c | 1))) < int((b << (a & 31)))) { break; }
      a ^= (uint(max(int(d), int(3230537801u))) | (v - a));
      [branch] if ((v ^ 5u) < (-u)) { c = (((d % (1121466139u | 2)) & 3) != ((uint(abs(int(a)))) & 3) ? (id - 1281374293u) : (c / (a | 1))); break; }
    }
    b += uint(min(int((v << (b & 31))), int(a)));
    [branch] if ((uniforms[1].z >> (1254642183u & 31)) < uint(max(int(u), int(i0)))) {
      c ^= (~c);
      [branch] if ((((u & uniforms[0].z) ^ (i0 % (7u | 2))) & 1) == 0) {
        a = (id % ((firstbithigh(c)) | 2));
        v ^= (i0 | min(u, 1u));
      }
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        [branch] if ((uniforms[uniforms[2].z & 3].w & 3) != ((reversebits(u)) & 3)) { v = (i0 & (i0 / (3226580399u | 1))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } }
      [branch] if ((id & 7) < 5) {
        d += uint(max(int((a & d)), int((a % (1u | 2)))));
        c = ((c ^ d) >> (3u & 31));
      }
    }
  } }
  [branch] if (v >= (d ^ 31u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  d += array[((c & 3) != (c & 3) ? a : uniforms[0].z) & 3];
  [branch] if ((a - id) < (b & d)) {
    array[a & 3] = (d % ((c & 921629193u) | 2));
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 18) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 11) % 42];
  result[id] = r;
}
