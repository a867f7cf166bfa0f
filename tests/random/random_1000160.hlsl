cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  v += uint(int((u + 947147717u)) >> (3752088182u & 31));
  [branch] if ((max(u, b) & 3) != (array[v & 3] & 3)) {
    array[uint(int(uniforms[0].z) >> (id & 31)) & 3] = ((d << (c & 31)) & 4008998561u);
    [forcecase] switch (c & 7) {
    case 4:
    case 1: {
      u ^= ((v & 3) != (uniforms[3].z & 3) ? (firstbithigh(u)) : min(u, uniforms[1].z));
      break;
    }
    case 2: {
      [forcecase] switch (uniforms[2].z & 7) {
      case 3:
      default: {
        { uint t = c; c = b; b = t; }
        b += (array[b & 3] << (uint(max(int(a), int(31u))) & 31));
        break;
      }
      case 4: {
        [branch] if ((id & 7) < 5) { d += ((u | d) ^ c); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 1:
      case 5: {
        c ^= array[uint(min(int(uniforms[1].z), int(d))) & 3];
        u ^= uniforms[2].z;
        break;
      }
      case 7: {
        c += ((c * b) % (array[u & 3] | 2));
        b ^= min((u >> (a & 31)), 3555471357u);
        break;
      }
      }
      c ^= ((id & c) ^ 641u);
      break;
    }
    case 5:
    case 6: {
      [branch] if (int(uniforms[u & 3].w) < int(uint(int(u) >> (3567467939u & 31)))) {
        v = ((v + 565694545u) * uint(int(uniforms[1].z) >> (3684274616u & 31)));
      } else {
        array[a & 3] = a;
        v = (firstbithigh(((v & 3) != (v & 3) ? v : v)));
        d += v;
      }
      d ^= a;
      break;
    }
    }
    v = (((uniforms[0].z & 3) != (uniforms[2].z & 3) ? v : u) - uint(min(int(u), int(uniforms[0].z))));
  }
  [branch] if ((max(uniforms[0].z, u) & 3) != (min(uniforms[1].z, u) & 3)) {
    a ^= (uint(min(int(uniforms[1].z), int(16u))) ^ 7u);
    a += uint(int((firstbitlow(uniforms[0].z))) >> (64u & 31));
    [branch] if (int(u) < int(u)) { v ^= (max(v, 959530375u) % (4240795390u | 2)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      array[min(d, c) & 3] = uint(min(int(id), int((a | i0))));
      [branch] if (((uniforms[2].z >> (uniforms[3].z & 31)) & 3) != (uint(int(i0) >> (3670003619u & 31)) & 3)) {
        [branch] if ((id & 7) < 6) { d = array[(b - 32u) & 3]; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        { uint t = b; b = d; d = t; }
        { uint t = b; b = c; c = t; }
        a += (firstbithigh((id << (3560902346u & 31))));
      }
    } }
  } else {
    [forcecase] switch ((u + v) & 7) {
    case 4:
    default:
    case 3: {
      v += (((v & 3) != (uniforms[2].z & 3) ? u : u) | 5u);
      a = (c >> (16777215u & 31));
      break;
    }
    case 5: {
      [branch] if (((b ^ 220864116u) & 3) != ((b >> (a & 31)) & 3)) {
        b = uint(max(int((b + 2915871972u)), int(1028378036u)));
      }
      [forcecase] switch ((id / (64u | 1)) & 7) {
      case 3: {
        v += uniforms[0].z;
        break;
      }
      case 6: {
        u += ((uniforms[1].z << (261501964u & 31)) ^ 1773340010u);
        break;
      }
      default: {
        [branch] if ((((uniforms[3].z & v) ^ v) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 2: {
        b ^= (int((int(a) < int(c) ? v : c)) < int(((b & 3) != (id & 3) ? u : a)) ? (c * 1u) : uniforms[uniforms[3].z & 3].w);
        break;
      }
      case 0: {
        u = ((int(uniforms[0].z) >= int(uniforms[0].z) ? u : v) ^ uint(max(int(u), int(v))));
        break;
      }
      }
      break;
    }
    }
    u ^= ((u + u) << ((uniforms[3].z >= u ? v : u) & 31));
    d += b;
  }
  u ^= (v | 16u);
  u ^= (max(u, u) * (firstbithigh(v)));
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if (((uint(min(int(a), int(c))) ^ (c | 554692833u)) & 1) == 0) { break; }
    [branch] if ((((b - 497195215u) ^ id) & 1) == 0) {
      [branch] if ((~uniforms[2].z) < (u / (uniforms[1].z | 1))) {
        v = ((i0 * u) << (641u & 31));
      } else {
        [branch] if (int((a / (a | 1))) < int((a ^ 4294967280u))) { v ^= uint(max(int((i0 >> (uniforms[3].z & 31))), int((i0 % (u | 2))))); break; }
        d ^= b;
        { uint t = d; d = c; c = t; }
        [branch] if (int((v + i0)) < int((uniforms[0].z % (345000969u | 2)))) { u = min((uniforms[3].z % (v | 2)), max(u, 2741060124u)); continue; }
      }
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        a ^= (firstbitlow((c ^ a)));
        [branch] if (((max(i1, uniforms[1].z) ^ uniforms[3].z) & 1) == 0) { v = ((v / (4294967295u | 1)) < u ? uniforms[3].z : (i1 >= u ? v : v)); break; }
        d = b;
        [branch] if ((min(a, id) & 3) != ((b % (387047225u | 2)) & 3)) { break; }
      } }
      [branch] if ((id & 7) < 3) {
        [branch] if (((max(u, 3028763360u) ^ uniforms[2].z) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        d ^= uint(min(int(array[a & 3]), int((d - 65u))));
        b += id;
        u ^= uint(max(int((i0 - 4134550693u)), int((i0 << (64u & 31)))));
      } else {
        b = array[(d << (2839346809u & 31)) & 3];
      }
      array[min(b, 3678045414u) & 3] = c;
    }
    b = uint(max(int(uniforms[i0 & 3].w), int(65u)));
    [branch] if (int(((b & 3) != (d & 3) ? b : a)) < int(uint(int(d) >> (32u & 31)))) {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        v += (uint(max(int(i0), int(uniforms[2].z))) & 5u);
        { uint t = c; c = a; a = t; }
      } }
      c += ((c % (id | 2)) >> (771677421u & 31));
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        [branch] if ((a / (641u | 1)) >= (a + c)) { v += (min(u, 1604666770u) * (i1 << (i0 & 31))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } }
    }
  } }
  [branch] if ((((~uniforms[3].z) ^ uint(int(v) >> (4155707454u & 31))) & 1) == 0) {
    b ^= ((b & b) / (a | 1));
    { uint t = c; c = a; a = t; }
    c += uint(max(int((b & a)), int((((c ^ a) & 1) == 0 ? c : c))));
    v = (firstbitlow((v << (16u & 31))));
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
