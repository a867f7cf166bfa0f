cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (((max(b, b) ^ (~c)) & 1) == 0) {
    d ^= uint(int((((u ^ d) & 1) == 0 ? b : d)) >> ((v + d) & 31));
    c += uint(max(int(array[uniforms[3].z & 3]), int(16u)));
    v = (v * 4294967280u);
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if ((id & 7) < 2) {
        c += uint(max(int((b ^ b)), int(64u)));
        b = (id >> ((b ^ 3701692692u) & 31));
        v += (~u);
      }
    } }
  } else {
    [branch] if ((((b / (d | 1)) ^ c) & 1) == 0) {
      u += ((u % (v | 2)) & uint(max(int(v), int(1451191391u))));
    }
    [branch] if ((id & 7) < 5) { c ^= (int(max(c, a)) < int((a >> (d & 31))) ? uint(max(int(b), int(b))) : uint(max(int(id), int(d)))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        a = (uint(int(c) >> (1u & 31)) | 2761062453u);
        u ^= (uniforms[i0 & 3].w / ((i0 + 3989213094u) | 1));
        d += (-(uint(abs(int(i1)))));
      } }
      [branch] if (int(id) < int((reversebits(a)))) { continue; }
      [branch] if (((u | 2431202581u) & 3) != (max(b, 3u) & 3)) { continue; }
    } }
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if (u >= i0) {
        c ^= ((c << (2147483647u & 31)) | max(id, 4045104735u));
        b = ((i0 * i0) | (id & 30092998u));
        [branch] if (((uint(int(uniforms[0].z) >> (16777215u & 31)) ^ (u ^ 1397465340u)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      u = v;
    } }
  }
  [forcecase] switch ((id - d) & 7) {
  case 0: {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      d += (uint(min(int(v), int(3334640215u))) >> ((d + b) & 31));
    } }
    break;
  }
  case 7:
  case 3: {
    c += ((int(id) >= int(a) ? b : u) | 2539987525u);
    [branch] if (array[b & 3] < (reversebits(id))) {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        c += ((a | d) - (~id));
      } }
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        v += ((int(v) < int(uniforms[0].z) ? u : u) ^ 862746774u);
        v += uniforms[0].z;
        v ^= i0;
        [branch] if (((uniforms[u & 3].w ^ (~i0)) & 1) == 0) { break; }
      } }
      u += ((u / (u | 1)) >> ((uniforms[1].z / (2236841588u | 1)) & 31));
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        [branch] if (int((c ^ id)) >= int(d)) { d = ((-id) & (reversebits(id))); continue; }
        [branch] if ((((a >= c ? i0 : b) ^ (a >> (b & 31))) & 1) == 0) { d = (array[uniforms[0].z & 3] >> (uint(min(int(uniforms[0].z), int(id))) & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        array[(a / (d | 1)) & 3] = ((d << (0u & 31)) % ((countbits(uniforms[3].z)) | 2));
      } }
    } else {
      array[(b / (a | 1)) & 3] = ((b << (b & 31)) << ((u * 1148300074u) & 31));
      d = ((b & d) | uint(int(b) >> (2075426987u & 31)));
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        u += (uniforms[2].z >= (firstbitlow(uniforms[2].z)) ? (int(i0) < int(u) ? uniforms[3].z : uniforms[3].z) : (u ^ 641u));
        c = (d ^ (id / (3u | 1)));
      } }
      [forcecase] switch ((countbits(uniforms[3].z)) & 7) {
      case 1: {
        [branch] if ((int(u) >= int(uniforms[0].z) ? uniforms[2].z : uniforms[2].z) < uniforms[u & 3].w) { b ^= uint(max(int((b ^ 65u)), int((firstbitlow(c))))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 4:
      case 3: {
        v = (reversebits((-v)));
        break;
      }
      }
    }
    break;
  }
  case 1: {
    [branch] if (int((v | d)) >= int((c >> (a & 31)))) {
      c = (firstbitlow(uint(min(int(v), int(641u)))));
      a = (reversebits(d));
      [branch] if (b >= a) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      v += uniforms[uniforms[1].z & 3].w;
    } else {
      u ^= uint(int(max(u, 3051847992u)) >> (uniforms[3].z & 31));
      b += uint(min(int(uint(min(int(v), int(b)))), int((u * uniforms[2].z))));
    }
    break;
  }
  case 4: {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [branch] if (b < min(u, 3376998329u)) {
        [branch] if ((((v & v) ^ uniforms[u & 3].w) & 1) == 0) { v ^= (int((uniforms[0].z | i0)) >= int((v / (i0 | 1))) ? (uniforms[2].z + v) : (-u)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        c += uint(int((firstbithigh(c))) >> (uint(max(int(id), int(id))) & 31));
        a += (uniforms[2].z | uniforms[b & 3].w);
      } else {
        [branch] if ((((b - a) ^ ((id & 7) < 5 ? c : a)) & 1) == 0) { b = (uint(abs(int(array[b & 3])))); continue; }
        c += min((u << (b & 31)), 641u);
        a ^= (-array[d & 3]);
      }
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        v += uniforms[2].z;
        [branch] if (uint(int(c) >> (4050844427u & 31)) < (b >> (2u & 31))) { { uint t = a; a = d; d = t; } break; }
        [branch] if (((uint(max(int(uniforms[2].z), int(1255209551u))) ^ (a - a)) & 1) == 0) { c += (a - 641u); break; }
        [branch] if (((i0 % (2233657819u | 2)) & 3) != (max(v, 255u) & 3)) { d += (d ^ 31u); continue; }
      } }
      c = (~uint(min(int(id), int(3611125361u))));
    } }
    break;
  }
  }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    d += (uint(abs(int((a & 813272445u)))));
    [branch] if ((id & 7) < 3) { array[array[a & 3] & 3] = (d % ((c & 921629193u) | 2)); break; }
    u = uniforms[2].z;
    [branch] if ((uniforms[0].z % (65535u | 2)) < uniforms[v & 3].w) { { uint t = a; a = c; c = t; } continue; }
  } }
  c ^= id;
  d ^= uniforms[1].z;
  b = (reversebits(id));
  b += ((b & 3486127984u) < (int(c) < int(b) ? u : a) ? (uint(abs(int(u)))) : (b >> (d & 31)));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 37) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 17) % 42];
  result[id] = r;
}
