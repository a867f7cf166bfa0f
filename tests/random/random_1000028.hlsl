// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  c ^= (min(c, u) << ((a + v) & 31));
  [forcecase] switch ((uniforms[3].z | 3488441134u) & 7) {
  case 2: {
    [branch] if (((c - 212527653u) & 3) != ((v / (0u | 1)) & 3)) {
      { uint t = c; c = a; a = t; }
      [branch] if ((id & 7) < 5) { array[(-b) & 3] = array[(v >> (c & 31)) & 3]; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      { precise uint t = uint(min(float(int(d)), max((frac(abs(asfloat(a)))), (floor(asfloat(u)))))); b ^= t; }
    } else {
      [branch] if ((((a << (id & 31)) ^ (d >> (id & 31))) & 1) == 0) {
        b ^= a;
        { precise uint t = uint(int(float(id))); a += t; }
        b = (uint(abs(int((reversebits(d))))));
        a = array[(id < d ? b : u) & 3];
      }
      [branch] if (((uint(max(int(v), int(id))) ^ array[b & 3]) & 1) == 0) {
        c ^= (source[id % 42].y & 2886665566u);
        c += c;
      }
      array[a & 3] = ((id % (3051465628u | 2)) & (c >= uniforms[3].z ? b : a));
      u += (((u - v) & 3) != ((uniforms[0].z * 1428744780u) & 3) ? (firstbithigh(v)) : uniforms[2].z);
    }
    [forcecase] switch ((u ^ uniforms[2].z) & 7) {
    case 2:
    case 7: {
      { precise uint t = ((round(max(float(int(a)), float(int(a))))) > float(int(uniforms[2].z)) ? uniforms[1].z : 1u); d ^= t; }
      c ^= (uint(int(d) >> (id & 31)) >> ((d * a) & 31));
      break;
    }
    }
    break;
  }
  default: {
    [branch] if ((c % (a | 2)) < min(b, id)) {
      { uint t = a; a = d; d = t; }
      [branch] if (uint(min(int(uniforms[2].z), int(3920323242u))) >= uniforms[2].z) { a ^= uint(min(int(typed[b & 63]), int(3u))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        { precise uint t = (array[id & 3] + typed[id & 63]); b += t; }
      } }
      [branch] if (((v * 3318131042u) & 3) != (uniforms[v & 3].w & 3)) {
        { uint t = a; a = c; c = t; }
        { uint t = b; b = d; d = t; }
      } else {
        c ^= array[(a % (3996314241u | 2)) & 3];
      }
    } else {
      b = (reversebits((b / (id | 1))));
      c ^= (uint(int(d) >> (a & 31)) << (3u & 31));
      c = (id - 1170578892u);
      { precise uint t = uint(int(max((frac(abs(float(int(c))))), -1.0))); c += t; }
    }
    break;
  }
  case 0: {
    v ^= ((-uniforms[0].z) | 2u);
    break;
  }
  case 7: {
    { uint t = b; b = d; d = t; }
    [forcecase] switch (u & 7) {
    default: {
      [branch] if ((uint(max(int(uniforms[2].z), int(0u))) & 3) != ((uniforms[1].z < v ? uniforms[2].z : v) & 3)) {
        c += ((id ^ 3978356213u) - 65u);
        { precise uint t = ((min(2.5e9, asfloat(b)) + (asfloat(c) * float(a) + float(int(uniforms[0].z)))) >= (ceil((float(int(b)) * 3.25 + float(int(a))))) ? c : 840385227u); d += t; }
      } else {
        { uint t = a; a = d; d = t; }
      }
      a ^= c;
      break;
    }
    case 1: {
      { uint t = d; d = b; b = t; }
      break;
    }
    case 0: {
      [branch] if (int(uniforms[a & 3].w) < int((b | v))) {
        d += uint(max(int((b % (3700935753u | 2))), int(b)));
        d = (reversebits(uint(int(a) >> (16u & 31))));
        a += (id >> (718979779u & 31));
        { uint old; InterlockedOr(slots[id], (a << (d & 31)), old); a ^= old; }
      } else {
        a = c;
        c += b;
        { precise uint t = (max((float(id) * float(a) + 3.25), min(-0.0, asfloat(id))) > min((float(int(a)) + float(b)), max(float(a), 65536.0)) ? a : 3056787889u); b ^= t; }
        d = (reversebits((d | 2743323876u)));
      }
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        array[id & 3] = ((d >> (id & 31)) < a ? (id << (d & 31)) : (((b ^ d) & 1) == 0 ? c : c));
        { uint t = d; d = a; a = t; }
        a ^= ((reversebits(a)) + 1041268029u);
      } }
      break;
    }
    case 5: {
      [branch] if (int(raw.Load((uniforms[3].z & 63) * 4)) >= int((~v))) {
        [branch] if (u < (firstbitlow(u))) { v += (firstbithigh((~u))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        b += a;
        { precise uint t = asuint(clamp(asfloat(d), -1e30, 1e30)); a = t; }
      }
      break;
    }
    }
    break;
  }
  }
  { precise uint t = id; b += t; }
  { uint t = d; d = b; b = t; }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    d += (array[b & 3] * uniforms[a & 3].w);
    [branch] if (((d + b) & 3) != ((((c ^ id) & 1) == 0 ? d : d) & 3)) {
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        c = (min(id, u) ^ 4065705896u);
        a = (~(a + 3999376555u));
      } }
      { uint t = b; b = a; a = t; }
      [branch] if ((max(d, a) & 3) != (array[b & 3] & 3)) {
        { precise uint t = asuint(clamp(float(id), -1e30, 1e30)); a += t; }
      } else {
        [branch] if (((i0 >= v ? uniforms[0].z : i0) & 3) != (typed[i0 & 63] & 3)) { a ^= (~(d >> (3317831524u & 31))); break; }
        [branch] if (((min(b, 521583339u) ^ (countbits(b))) & 1) == 0) { { precise uint t = (int(uint(int(d) >> (2095783967u & 31))) >= int(uint(min(int(uniforms[3].z), int(a)))) ? (b ^ b) : uint(max(int(b), int(a)))); c = t; } continue; }
      }
    }
  } }
  c = ((a & 566495946u) >> (1363902709u & 31));
  c += uniforms[0].z;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 35) % 42];
  GroupMemoryBarrierWithGroupSync();
  { uint old; InterlockedMin(exchange[id * 5 % 42], r.y, old); r.z ^= old; }
  GroupMemoryBarrierWithGroupSync();
  InterlockedOr(exchange[15], r.w & 0x11111111);
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 3) % 42];
  result[id] = r;
}
