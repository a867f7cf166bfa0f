cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { uint t = a; a = b; b = t; }
  v = uint(int(u) >> ((v + v) & 31));
  c ^= id;
  v += ((int(uniforms[0].z) >= int(u) ? v : uniforms[0].z) << (2147483647u & 31));
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    b = ((b & 1754202311u) % (1576621665u | 2));
    [branch] if (int((u >> (i0 & 31))) >= int(uint(int(i0) >> (422972466u & 31)))) {
      a ^= ((a & 3) != ((u * id) & 3) ? uint(min(int(u), int(2147483647u))) : c);
      [forcecase] switch ((i0 < v ? v : uniforms[0].z) & 7) {
      case 2: {
        v = (min(uniforms[1].z, 3358512479u) * 3782821735u);
        d ^= (((id << (c & 31)) & 3) != (d & 3) ? (id * 4294967295u) : a);
        break;
      }
      case 7: {
        c += uint(int((d | 156427421u)) >> (id & 31));
        break;
      }
      }
      [branch] if (int((id * 2218000558u)) < int((firstbithigh(u)))) { continue; }
    } else {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        [branch] if ((uint(max(int(c), int(id))) & 3) != (min(i0, b) & 3)) { break; }
        u ^= u;
      } }
      [forcecase] switch (i0 & 7) {
      case 5: {
        array[(uint(abs(int(b)))) & 3] = uint(max(int((~id)), int((id << (d & 31)))));
        u = (firstbitlow((uniforms[0].z - 2419719202u)));
        break;
      }
      case 2:
      case 1: {
        u = (uint(min(int(u), int(v))) ^ (v / (65u | 1)));
        [branch] if ((id & 7) < 2) { v += max((uniforms[1].z % (u | 2)), 641u); break; }
        break;
      }
      case 7: {
        v += uniforms[(u >> (u & 31)) & 3].w;
        { uint t = c; c = b; b = t; }
        break;
      }
      default: {
        c += ((d ^ 2719874794u) % ((countbits(v)) | 2));
        c ^= uint(int((c / (v | 1))) >> (2u & 31));
        break;
      }
      }
      [branch] if ((((u / (c | 1)) ^ (c & 2147483648u)) & 1) == 0) {
        v ^= uint(int((u + 1524496112u)) >> (u & 31));
        [branch] if (int(min(uniforms[3].z, 4283542474u)) >= int((v % (u | 2)))) { break; }
        b += id;
      }
      [branch] if ((id & 7) < 3) {
        a = (uint(min(int(c), int(a))) % ((d / (4294967295u | 1)) | 2));
        v = uniforms[2].z;
        [branch] if (i0 < (v / (1544267797u | 1))) { d ^= (b & 641u); break; }
      }
    }
    [branch] if ((c ^ 2464468128u) >= max(c, 0u)) { { uint t = d; d = c; c = t; } continue; }
    b = (uint(int(b) >> (1018131566u & 31)) / (uint(int(b) >> (0u & 31)) | 1));
  } }
  [branch] if ((c & 3) != (max(a, a) & 3)) {
    [branch] if (id < (a * a)) {
      v += uniforms[(u & uniforms[0].z) & 3].w;
      [branch] if ((b & 3) != (d & 3)) {
        v += max(max(u, u), max(u, 3037584895u));
        b += (uint(min(int(c), int(b))) % ((u % (b | 2)) | 2));
      } else {
        u += (((v - v) & 3) != (uint(max(int(v), int(2607638816u))) & 3) ? uint(int(uniforms[1].z) >> (1u & 31)) : (uniforms[1].z << (0u & 31)));
        { uint t = b; b = d; d = t; }
      }
      b ^= ((d ^ 3u) + (c >> (b & 31)));
    } else {
      [branch] if (int(uniforms[uniforms[1].z & 3].w) < int(uniforms[2].z)) {
        b ^= array[(c % (b | 2)) & 3];
        d = ((id % (d | 2)) / (3353571099u | 1));
        [branch] if ((id % (b | 2)) < b) { v = u; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      array[(b / (1136027890u | 1)) & 3] = min((~id), (firstbitlow(a)));
      v = (v >> (min(u, u) & 31));
    }
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [branch] if (min(a, 439757211u) >= (c - 2147483647u)) {
        [branch] if (((id & 7) < 1 ? c : a) < uint(min(int(d), int(b)))) { u ^= i0; break; }
        c ^= (uint(max(int(b), int(b))) - (id < c ? a : c));
        { uint t = a; a = c; c = t; }
      } else {
        d = c;
        [branch] if ((d ^ 1259315991u) < (a & d)) { continue; }
        [branch] if ((id & 7) < 2) { continue; }
      }
      [branch] if ((i0 | 7u) < (v % (2737716817u | 2))) { break; }
      [branch] if (((b / (810072079u | 1)) & 3) != ((countbits(c)) & 3)) {
        c += c;
      } else {
        [branch] if ((u | v) < max(v, 4294967280u)) { continue; }
      }
      b ^= (-(c ^ d));
    } }
    c = ((reversebits(id)) & 1481046793u);
  } else {
    [branch] if (int(b) >= int(a)) {
      a ^= (countbits((c % (233510906u | 2))));
      [branch] if (uint(max(int(v), int(uniforms[0].z))) < (u & 1751024618u)) { array[(c & 4294967295u) & 3] = ((b % (4294967280u | 2)) >= (b | a) ? (id & u) : (int(c) >= int(a) ? b : b)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if ((id & 7) < 4) {
        v += uniforms[(uniforms[1].z & 1821776593u) & 3].w;
        a ^= max(uint(int(a) >> (d & 31)), 267737906u);
        array[(c + 1620580389u) & 3] = ((a + c) >> (array[a & 3] & 31));
      }
      [forcecase] switch ((d << (d & 31)) & 7) {
      case 3: {
        u += (uniforms[uniforms[2].z & 3].w | (((u ^ u) & 1) == 0 ? v : u));
        break;
      }
      default: {
        d ^= min(id, (d >> (b & 31)));
        break;
      }
      case 7: {
        b += ((b % (b | 2)) - uniforms[u & 3].w);
        break;
      }
      case 6: {
        d = c;
        break;
      }
      }
    }
    [branch] if (v < uint(int(u) >> (v & 31))) {
      d += u;
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        u += (int((i0 & uniforms[0].z)) < int((u ^ v)) ? u : (v + 5u));
        array[(firstbitlow(c)) & 3] = ((c ^ a) & 4041190364u);
      } }
    } else {
      u = uniforms[(uniforms[2].z - 0u) & 3].w;
      { uint t = b; b = c; c = t; }
      u ^= uint(int(uint(max(int(v), int(uniforms[2].z)))) >> (uniforms[1].z & 31));
      [branch] if (((uint(int(id) >> (a & 31)) ^ (u / (1884857025u | 1))) & 1) == 0) {
        { uint t = a; a = b; b = t; }
      }
    }
    [branch] if ((((~id) ^ uniforms[3].z) & 1) == 0) {
      v ^= max((uint(abs(int(uniforms[0].z)))), uniforms[0].z);
      [branch] if (int((uniforms[1].z >> (u & 31))) < int((int(v) < int(uniforms[2].z) ? v : v))) {
        b ^= (min(d, a) + 1092449179u);
        d ^= ((b % (d | 2)) / (2187087465u | 1));
      } else {
        d ^= uint(int((~a)) >> ((d ^ c) & 31));
      }
      v = uniforms[u & 3].w;
    }
    d ^= array[(~u) & 3];
  }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    b ^= (d | 3u);
    { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
      [forcecase] switch ((i0 >= id ? a : id) & 7) {
      default:
      case 4:
      case 7:
      case 0: {
        b ^= ((c | d) % (319515357u | 2));
        b = id;
        break;
      }
      case 2: {
        c ^= (uint(max(int(u), int(u))) << (0u & 31));
        array[(a < d ? uniforms[1].z : a) & 3] = array[(int(u) >= int(i1) ? a : b) & 3];
        break;
      }
      }
      [branch] if (int((c >= d ? b : a)) < int(uniforms[a & 3].w)) { continue; }
    } }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
