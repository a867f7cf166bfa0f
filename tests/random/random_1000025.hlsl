cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  b += d;
  { uint t = b; b = d; d = t; }
  [branch] if (int((uniforms[0].z - 2506263037u)) < int(v)) {
    [forcecase] switch (uniforms[3].z & 7) {
    case 4: {
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        array[(c << (b & 31)) & 3] = ((b + a) + (id | 354406718u));
      } }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if ((i0 >> (3u & 31)) >= (d ^ 1083531951u)) { break; }
      } }
      break;
    }
    case 5:
    case 3: {
      u += uint(min(int(uint(max(int(u), int(u)))), int(v)));
      b += ((b + id) >> (3800183832u & 31));
      break;
    }
    default:
    case 2: {
      b ^= id;
      array[(firstbithigh(uniforms[3].z)) & 3] = array[c & 3];
      break;
    }
    case 0: {
      [branch] if (int(uint(max(int(b), int(d)))) < int((b << (d & 31)))) {
        c ^= uniforms[1].z;
        u += (int((u ^ u)) < int((uniforms[3].z >> (4294967295u & 31))) ? (u / (uniforms[3].z | 1)) : (v ^ u));
        u += ((u + 2600430763u) ^ (uint(abs(int(u)))));
        array[((id & 7) < 4 ? c : v) & 3] = (uint(max(int(c), int(a))) + 1282388884u);
      } else {
        b += ((uint(abs(int(d)))) + c);
        v ^= ((firstbitlow(v)) - (u | 2247407638u));
        d ^= (array[u & 3] ^ 2u);
        u += (int((int(uniforms[0].z) < int(u) ? uniforms[1].z : v)) < int(v) ? (u % (2326638006u | 2)) : uniforms[1].z);
      }
      break;
    }
    }
    [forcecase] switch (min(uniforms[2].z, u) & 7) {
    case 4:
    case 1:
    case 6: {
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        [branch] if (int(uint(int(c) >> (v & 31))) >= int((b | 687344989u))) { b ^= uint(max(int((id >> (b & 31))), int(554257832u))); break; }
        [branch] if ((((countbits(u)) ^ uint(int(i0) >> (i0 & 31))) & 1) == 0) { break; }
        array[uniforms[c & 3].w & 3] = ((a * 434555261u) | c);
      } }
      [branch] if (((uint(int(v) >> (641u & 31)) ^ (uniforms[2].z >> (v & 31))) & 1) == 0) {
        v ^= max((uniforms[3].z >> (u & 31)), (u - uniforms[1].z));
      }
      break;
    }
    default: {
      c = (firstbithigh(uniforms[b & 3].w));
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        c ^= ((d ^ 157752544u) & 3108189159u);
        c = c;
        [branch] if (int((v | id)) >= int(max(c, id))) { continue; }
        a += ((b - 2147483648u) << (2615706777u & 31));
      } }
      break;
    }
    case 7: {
      { uint t = b; b = c; c = t; }
      a += (countbits((reversebits(d))));
      break;
    }
    }
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      array[(uint(abs(int(c)))) & 3] = d;
      [branch] if (int(uint(min(int(a), int(b)))) >= int(a)) { continue; }
      [branch] if ((((v * uniforms[0].z) ^ uint(max(int(uniforms[2].z), int(uniforms[1].z)))) & 1) == 0) { continue; }
    } }
  } else {
    [branch] if ((firstbitlow(u)) < (v + 3202082116u)) {
      [forcecase] switch (uint(min(int(a), int(1384264402u))) & 7) {
      case 6: {
        d = (int((reversebits(id))) >= int((d / (1093348051u | 1))) ? array[d & 3] : (firstbithigh(a)));
        { uint t = a; a = b; b = t; }
        break;
      }
      default: {
        c += min((b + d), 32u);
        break;
      }
      case 7: {
        d += uint(min(int((a & 4190545314u)), int((uint(abs(int(a)))))));
        u = (raw.Load((v & 63) * 4) / (1370114922u | 1));
        break;
      }
      case 2: {
        u += ((uniforms[0].z + 16777215u) & 2781177230u);
        u += u;
        break;
      }
      }
      a += ((id - a) - array[c & 3]);
      v = v;
    } else {
      [branch] if (int((uniforms[3].z % (uniforms[2].z | 2))) < int(uint(max(int(u), int(255u))))) {
        d = id;
        d = uint(max(int((c - c)), int(array[id & 3])));
      } else {
        array[((b & 3) != (a & 3) ? d : a) & 3] = (array[a & 3] + uint(min(int(v), int(a))));
        c ^= b;
      }
    }
    [branch] if ((((uniforms[3].z % (v | 2)) ^ min(v, uniforms[2].z)) & 1) == 0) {
      c += (-uniforms[3].z);
      [branch] if (int(a) < int(c)) {
        u ^= v;
        c = max((c % (1525296839u | 2)), 3610275488u);
        d += ((id & 3) != ((int(u) >= int(d) ? uniforms[3].z : id) & 3) ? (d ^ id) : (u & v));
      }
      v ^= uniforms[2].z;
    } else {
      d ^= uint(int((-b)) >> ((c - d) & 31));
      c = min((b / (a | 1)), 2019368092u);
      u ^= u;
    }
  }
  [branch] if (((uint(min(int(uniforms[2].z), int(v))) ^ (v * 2854406588u)) & 1) == 0) {
    u = v;
    d = uniforms[1].z;
  }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if (uniforms[1].z < array[id & 3]) { break; }
    u ^= (firstbithigh((int(i0) < int(i0) ? uniforms[2].z : uniforms[1].z)));
    [branch] if (int((id + d)) >= int((d << (d & 31)))) {
      [forcecase] switch ((u << (uniforms[1].z & 31)) & 7) {
      case 2: {
        u ^= uniforms[i0 & 3].w;
        break;
      }
      case 3:
      default: {
        a ^= a;
        [branch] if (int((u & i0)) < int((reversebits(v)))) { break; }
        break;
      }
      }
      b = ((a - 2983629441u) | id);
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        a += (countbits(uint(min(int(c), int(32u)))));
        d = (c & 984328430u);
      } }
    } else {
      [branch] if ((u ^ v) < uint(int(i0) >> (3448532756u & 31))) {
        [branch] if ((((d & c) ^ array[d & 3]) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        array[id & 3] = uint(int((((c ^ uniforms[2].z) & 1) == 0 ? id : b)) >> ((d * d) & 31));
        [branch] if ((v >> (i0 & 31)) >= u) { break; }
        a ^= d;
      } else {
        b += (uint(int(c) >> (870385540u & 31)) & b);
        v ^= (-uniforms[v & 3].w);
      }
      [branch] if ((id & 7) < 3) { continue; }
      b = a;
      c += (uint(int(id) >> (a & 31)) ^ 4294967295u);
    }
    { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
      { [loop] for (uint i2 = 0; i2 < (source[id].x & 3) + 1; ++i2) {
        d = (int(id) < int((c + b)) ? id : (d | u));
        [branch] if ((v >> (5u & 31)) >= u) { break; }
        d += (reversebits((firstbithigh(d))));
      } }
      [forcecase] switch (uniforms[u & 3].w & 7) {
      case 4: {
        u = uint(min(int((i1 - uniforms[1].z)), int(3u)));
        break;
      }
      default: {
        u ^= uint(max(int((i1 % (2500023561u | 2))), int((v >> (uniforms[2].z & 31)))));
        c ^= uint(min(int((c >= a ? i0 : d)), int((c ^ a))));
        break;
      }
      case 7: {
        a ^= ((b / (i0 | 1)) / (typed[a & 63] | 1));
        c = b;
        break;
      }
      }
      [forcecase] switch (uint(max(int(d), int(3u))) & 7) {
      case 4: {
        array[(id >> (id & 31)) & 3] = (int(d) >= int(uint(max(int(i0), int(c)))) ? (a << (a & 31)) : (a % (c | 2)));
        break;
      }
      case 1: {
        u += (uniforms[u & 3].w ^ 2118936757u);
        v ^= i1;
        break;
      }
      default: {
        [branch] if (int((v % (5u | 2))) >= int((u >= uniforms[1].z ? i1 : v))) { array[uint(min(int(c), int(255u))) & 3] = (reversebits(uint(int(i1) >> (2u & 31)))); break; }
        { uint t = a; a = b; b = t; }
        break;
      }
      case 6: {
        [branch] if (((i1 ^ source[a % 42].x) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 3: {
        a += (a % (3479201415u | 2));
        [branch] if (int(min(a, v)) >= int(max(a, c))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 0: {
        [branch] if ((uniforms[2].z << (u & 31)) < (uniforms[1].z - uniforms[1].z)) { break; }
        [branch] if (i1 >= (uniforms[0].z / (i0 | 1))) { b ^= d; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
    } }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 5) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 28) % 42];
  result[id] = r;
}
