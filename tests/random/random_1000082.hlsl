cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (int(uniforms[v & 3].w) < int((c ^ d))) {
    [branch] if ((uniforms[v & 3].w & 3) != ((u ^ u) & 3)) {
      [branch] if ((array[c & 3] & 3) != ((d / (1811129070u | 1)) & 3)) {
        { precise uint t = (countbits((d >> (id & 31)))); b ^= t; }
        a = ((b % (16u | 2)) - a);
        v ^= uniforms[(uniforms[2].z % (2921971293u | 2)) & 3].w;
        b += ((firstbitlow(d)) | (d * 1108736275u));
      } else {
        { precise uint t = (uint(max(int(a), int(b))) % (min(b, 3423367099u) | 2)); d = t; }
        d = id;
      }
      v = (max(v, 1811512457u) - 2677043933u);
      [branch] if ((id & 7) < 2) {
        c = uniforms[typed[b & 63] & 3].w;
      } else {
        d += (min(b, 2006624895u) ^ uint(max(int(c), int(4020456675u))));
      }
    } else {
      [branch] if (((id % (2u | 2)) & 3) != (d & 3)) {
        v = uniforms[(uniforms[0].z << (v & 31)) & 3].w;
        c ^= ((uniforms[3].z & id) % (max(c, b) | 2));
        array[c & 3] = (countbits(id));
        b = raw.Load((c & 63) * 4);
      } else {
        { uint t = c; c = b; b = t; }
        { uint t = b; b = c; c = t; }
      }
      [forcecase] switch ((a & 3177770653u) & 7) {
      case 4: {
        d ^= b;
        break;
      }
      case 1: {
        { precise uint t = (uint(int(float(int(id)))) % ((-a) | 2)); b = t; }
        break;
      }
      case 0: {
        { precise uint t = (array[id & 3] ^ array[c & 3]); c += t; }
        a ^= min((uniforms[1].z % (c | 2)), (b | a));
        break;
      }
      }
    }
    [branch] if (((v + v) & 3) != (u & 3)) {
      { precise uint t = (array[v & 3] << (min(a, d) & 31)); d = t; }
    }
    [branch] if (int((a + a)) >= int((id << (b & 31)))) {
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        d = (uint(max(int(a), int(id))) / (array[u & 3] | 1));
        d += b;
      } }
      [forcecase] switch (uniforms[v & 3].w & 7) {
      case 4: {
        a = ((d >> (31u & 31)) % ((c * id) | 2));
        d ^= (b + b);
        break;
      }
      case 5: {
        v ^= (uint(min(int(u), int(4223087149u))) << ((u % (uniforms[0].z | 2)) & 31));
        break;
      }
      case 7:
      case 1: {
        a += (c ^ (c - c));
        break;
      }
      default: {
        d = (uint(min(int(c), int(4294967280u))) >> (1413332801u & 31));
        break;
      }
      }
      { precise uint t = min((firstbithigh(id)), 3076249247u); b ^= t; }
      { precise uint t = uint(max(int(uint(min(int(id), int(a)))), int(a))); d += t; }
    }
  } else {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      d += a;
      [forcecase] switch ((firstbithigh(u)) & 7) {
      default:
      case 6: {
        { precise uint t = (int(uint(min(int(d), int(d)))) >= int(uint(max(int(d), int(b)))) ? array[id & 3] : (a < id ? a : id)); a ^= t; }
        c = (uint(abs(int((d | a)))));
        break;
      }
      case 7: {
        { precise uint t = b; c += t; }
        c ^= uint(min(int(id), int(uniforms[id & 3].w)));
        break;
      }
      }
    } }
    [branch] if ((((reversebits(v)) ^ (uniforms[0].z << (v & 31))) & 1) == 0) {
      b = ((a - v) % (uniforms[uniforms[0].z & 3].w | 2));
      c ^= ((d >> (id & 31)) >> ((c << (id & 31)) & 31));
      { precise uint t = d; b += t; }
      b ^= ((countbits(c)) & (uniforms[2].z * 4030734583u));
    }
  }
  [forcecase] switch ((b % (b | 2)) & 7) {
  case 4: {
    [branch] if (((uniforms[0].z | 530686569u) & 3) != ((uniforms[3].z % (v | 2)) & 3)) {
      u = uint(max(int((v / (3765686077u | 1))), int(v)));
      [branch] if (int(min(a, id)) < int(c)) {
        d = uint(max(int((uniforms[1].z % (id | 2))), int(641u)));
        { uint t = c; c = a; a = t; }
        u ^= ((v << (u & 31)) < uint(max(int(uniforms[2].z), int(u))) ? (u ^ v) : (uniforms[3].z % (uniforms[0].z | 2)));
        { precise uint t = uint(int(uint(min(int(d), int(3u)))) >> ((firstbitlow(c)) & 31)); a ^= t; }
      } else {
        d += (b & (~c));
        array[(id >= id ? u : d) & 3] = (min(c, 64u) | 4294967280u);
        c += min((d >> (d & 31)), c);
      }
      a = a;
    }
    break;
  }
  case 5: {
    d += uint(min(int(min(d, 4245463078u)), int((~id))));
    { precise uint t = ((float(d) >= (float(d & 0xFFFF) * 0.25) ? a : 211230865u) - 2u); b += t; }
    break;
  }
  default: {
    { precise uint t = ((~b) >> (2147483647u & 31)); b = t; }
    break;
  }
  case 7: {
    [forcecase] switch ((v ^ 641u) & 7) {
    case 1: {
      { precise uint t = d; d ^= t; }
      break;
    }
    case 7: {
      { precise uint t = array[uint(int(d) >> (c & 31)) & 3]; d += t; }
      break;
    }
    default: {
      { precise uint t = uint(max(int(id), int(v))); c ^= t; }
      break;
    }
    }
    break;
  }
  }
  [branch] if ((uniforms[3].z + 1781622385u) >= (uniforms[2].z << (uniforms[3].z & 31))) { a += (source[b % 42].z * 2147483648u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  v = uniforms[1].z;
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
      [branch] if ((i0 % (7u | 2)) < typed[i0 & 63]) {
        { precise uint t = (raw.Load((d & 63) * 4) < (~id) ? (b >> (2249231000u & 31)) : (id / (id | 1))); a ^= t; }
      } else {
        { precise uint t = ((uniforms[3].z + id) >> (0u & 31)); a = t; }
        { uint t = b; b = c; c = t; }
        [branch] if ((uniforms[v & 3].w & 3) != (uint(max(int(uniforms[3].z), int(2831369816u))) & 3)) { array[b & 3] = d; continue; }
        { uint t = d; d = c; c = t; }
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
  r.y += exchange[(id + 23) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 8) % 42];
  result[id] = r;
}
