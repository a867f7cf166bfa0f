cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((id & 7) < 1) {
    c ^= array[(countbits(b)) & 3];
    a = b;
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [branch] if (int((a ^ id)) >= int((i0 >= c ? a : i0))) {
        v ^= uint(max(int((uint(abs(int(uniforms[1].z))))), int(81749160u)));
        d += (c >> ((c ^ 31u) & 31));
        a += (((d & 3) != (a & 3) ? d : a) >> (5u & 31));
      }
      v += uniforms[(uniforms[0].z >> (u & 31)) & 3].w;
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        u += uniforms[(uniforms[0].z >> (2493566641u & 31)) & 3].w;
      } }
    } }
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if ((uniforms[2].z >> (c & 31)) < array[c & 3]) { continue; }
      d += ((b < b ? id : id) & uint(int(c) >> (1864924026u & 31)));
      [forcecase] switch ((uniforms[3].z * v) & 7) {
      default: {
        u += (uint(int(v) >> (i0 & 31)) < min(u, 65535u) ? uniforms[3].z : i0);
        d += (int(array[i0 & 3]) < int((c + 936746943u)) ? (~a) : uint(int(id) >> (d & 31)));
        break;
      }
      case 1: {
        [branch] if (uniforms[uniforms[3].z & 3].w < min(uniforms[0].z, u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if (int((i0 ^ u)) >= int((v >= uniforms[3].z ? i0 : v))) { break; }
        break;
      }
      case 5: {
        u ^= v;
        d += ((uint(abs(int(b)))) * (id ^ 321772947u));
        break;
      }
      case 2: {
        array[uint(min(int(c), int(3881241108u))) & 3] = ((((b ^ id) & 1) == 0 ? a : a) << ((a / (i0 | 1)) & 31));
        c += ((id - a) & (id | 2u));
        break;
      }
      case 7: {
        d = ((id << (b & 31)) % (uint(min(int(d), int(c))) | 2));
        v = min(uint(min(int(uniforms[0].z), int(u))), 2215824220u);
        break;
      }
      }
    } }
  } else {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        v = uniforms[0].z;
        b = uint(int((c << (16u & 31))) >> ((i0 + d) & 31));
        v += ((uniforms[2].z % (uniforms[0].z | 2)) << (uint(max(int(v), int(u))) & 31));
        v ^= (firstbithigh(uniforms[u & 3].w));
      } }
      [branch] if (min(u, 255u) >= i0) {
        c = (-(c % (31u | 2)));
        b ^= a;
      }
      u += v;
    } }
    [branch] if (int(v) < int(uint(int(v) >> (2147483647u & 31)))) {
      [branch] if ((uint(min(int(id), int(3415596534u))) & 3) != ((a << (c & 31)) & 3)) {
        u = (~(u << (3430900828u & 31)));
        a += (((id & 7) < 2 ? id : uniforms[0].z) / ((b | b) | 1));
        { uint t = b; b = c; c = t; }
      }
    } else {
      u = min((u ^ v), (u | 3471372693u));
      { uint t = c; c = b; b = t; }
      a ^= (firstbithigh((int(v) < int(b) ? c : b)));
      [forcecase] switch ((u ^ 3u) & 7) {
      case 2: {
        c += uint(max(int(id), int((b % (b | 2)))));
        a ^= (firstbithigh((c - id)));
        break;
      }
      case 0: {
        b = ((uint(abs(int(u)))) / (260524907u | 1));
        break;
      }
      case 3: {
        v += uniforms[(~v) & 3].w;
        v += ((u / (u | 1)) + 32u);
        break;
      }
      }
    }
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [branch] if (int((a - 47311459u)) >= int(array[d & 3])) { array[(id * id) & 3] = u; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      u = (uniforms[3].z | (uniforms[0].z < uniforms[1].z ? u : uniforms[0].z));
    } }
  }
  [branch] if (int(min(d, id)) < int((d << (c & 31)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [forcecase] switch (uint(min(int(uniforms[0].z), int(u))) & 7) {
  case 7:
  case 2: {
    c ^= ((d * id) & b);
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if ((~u) < (((v ^ i0) & 1) == 0 ? v : u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      b += a;
      [branch] if (((min(u, i0) ^ (i0 - 805351783u)) & 1) == 0) { u ^= ((((~i0) ^ (u % (v | 2))) & 1) == 0 ? (uniforms[0].z ^ v) : min(uniforms[1].z, v)); break; }
      [forcecase] switch (array[c & 3] & 7) {
      case 4: {
        u = (uint(max(int(i0), int(i0))) >> (64u & 31));
        d ^= (i0 / (uint(int(d) >> (1413913415u & 31)) | 1));
        break;
      }
      case 0: {
        u = min(uint(max(int(u), int(843506158u))), u);
        v ^= (min(uniforms[3].z, 65u) | 3492925063u);
        break;
      }
      case 2: {
        a = ((b % (b | 2)) ^ min(b, id));
        [branch] if (id < max(d, 2200892248u)) { c = (int((id - d)) >= int((a >> (32u & 31))) ? i0 : (firstbithigh(d))); break; }
        break;
      }
      }
    } }
    break;
  }
  }
  u ^= uniforms[1].z;
  [forcecase] switch (id & 7) {
  case 4: {
    c ^= (firstbithigh((((b ^ b) & 1) == 0 ? v : d)));
    break;
  }
  case 6: {
    [branch] if (int(uniforms[v & 3].w) >= int((u << (a & 31)))) {
      u = (min(uniforms[0].z, 31u) + (uniforms[1].z / (2662064682u | 1)));
      array[(d & u) & 3] = (id + 1u);
      [branch] if (int(d) >= int(array[id & 3])) {
        b = (firstbithigh((c - 3901263988u)));
        v = uint(min(int((uniforms[2].z + u)), int(4294967280u)));
        c ^= a;
      } else {
        v = (min(v, u) + 1109184938u);
        d = uint(int((a / (4294967280u | 1))) >> (max(id, c) & 31));
        u = (reversebits((u / (v | 1))));
      }
    }
    d ^= (uniforms[a & 3].w < a ? (v >> (uniforms[0].z & 31)) : (~b));
    break;
  }
  default: {
    [branch] if (int((countbits(c))) >= int(uniforms[uniforms[0].z & 3].w)) { b += (array[uniforms[1].z & 3] | uint(min(int(v), int(d)))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if ((reversebits(v)) >= uint(max(int(v), int(0u)))) { a += ((a % (b | 2)) >> (255u & 31)); continue; }
      d = (c - v);
      [branch] if (((min(c, i0) ^ (c / (3u | 1))) & 1) == 0) {
        u = (int((v * v)) < int(uniforms[v & 3].w) ? uniforms[uniforms[2].z & 3].w : (u * u));
        [branch] if ((i0 - 5u) >= uint(int(u) >> (u & 31))) { continue; }
        b ^= ((v * d) % ((c * v) | 2));
        d ^= (d * uint(max(int(b), int(31u))));
      } else {
        b = array[(c & 122176827u) & 3];
        v ^= v;
        array[uniforms[c & 3].w & 3] = (int((id >> (d & 31))) >= int((-c)) ? (c << (1201422878u & 31)) : (b & d));
        array[(countbits(d)) & 3] = uint(max(int(array[b & 3]), int(array[id & 3])));
      }
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        c ^= ((a / (64u | 1)) % (uint(max(int(c), int(4294967295u))) | 2));
        b += ((a >> (2185216863u & 31)) & min(u, 26518470u));
      } }
    } }
    break;
  }
  }
  u += (reversebits((uniforms[2].z >> (u & 31))));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 6) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 39) % 42];
  result[id] = r;
}
