cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (int(uniforms[u & 3].w) >= int(u)) {
    array[(c * c) & 3] = ((id ^ 4294967280u) << ((id + c) & 31));
  } else {
    v += v;
    [branch] if ((id & 7) < 3) {
      array[max(d, 2147483648u) & 3] = uniforms[(b >> (3u & 31)) & 3].w;
      [branch] if ((reversebits(u)) >= max(v, 2147483648u)) {
        b += b;
        [branch] if (int(uint(int(v) >> (u & 31))) < int((v * u))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
    } else {
      [branch] if ((v / (u | 1)) >= (uniforms[3].z - u)) { { uint t = d; d = b; b = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if (((id ^ raw.Load((c & 63) * 4)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        c += (uint(abs(int(array[uniforms[3].z & 3]))));
        { uint t = c; c = a; a = t; }
        { precise uint t = (((array[b & 3] ^ ((b & 3) != (c & 3) ? c : uniforms[2].z)) & 1) == 0 ? ((id & 7) < 3 ? i0 : d) : typed[c & 63]); d ^= t; }
        { precise uint t = ((d | c) >> ((int(id) >= int(c) ? a : d) & 31)); b += t; }
      } }
    }
    c += (int((id % (a | 2))) >= int((c * b)) ? (a ^ uniforms[2].z) : source[a % 42].z);
  }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    b ^= (int((i0 / (c | 1))) < int(a) ? (c >> (i0 & 31)) : uint(min(int(a), int(3u))));
    [branch] if (((uniforms[v & 3].w ^ (i0 | uniforms[2].z)) & 1) == 0) {
      array[(u & 610626584u) & 3] = b;
      { uint t = b; b = d; d = t; }
      [branch] if ((id & 7) < 1) {
        a ^= (uint(int(d) >> (id & 31)) >> (3907692112u & 31));
        array[uint(int(b) >> (c & 31)) & 3] = (min(a, 1u) << ((b & a) & 31));
        a = (firstbitlow((a - c)));
        u += (firstbithigh((u - v)));
      } else {
        array[(d & a) & 3] = (uint(abs(int(uint(max(int(d), int(a)))))));
        c += c;
        b = (d & 442866703u);
        b += typed[(uint(abs(int(a)))) & 63];
      }
      [branch] if (uniforms[v & 3].w >= (i0 | 460767695u)) {
        [branch] if (c < uint(min(int(u), int(uniforms[0].z)))) { { precise uint t = b; c ^= t; } continue; }
        c += (firstbitlow(id));
      }
    } else {
      [forcecase] switch ((reversebits(u)) & 7) {
      case 1: {
        d = id;
        break;
      }
      case 7: {
        c += uint(min(int(id), int(7u)));
        [branch] if (max(i0, 65u) < (uniforms[2].z | 7u)) { array[id & 3] = (uniforms[0].z % (uint(max(int(b), int(b))) | 2)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 2: {
        d = array[(b >= c ? b : c) & 3];
        c ^= ((a & 1165924001u) / ((uint(abs(int(d)))) | 1));
        break;
      }
      case 4: {
        array[uniforms[b & 3].w & 3] = (-(id | 543806761u));
        [branch] if (uint(int(id) >> (95143207u & 31)) >= uint(int(b) >> (c & 31))) { break; }
        break;
      }
      default: {
        { uint t = b; b = c; c = t; }
        a = ((b + d) * (a * b));
        break;
      }
      }
      [branch] if (int((b + b)) >= int(uint(min(int(d), int(d))))) { v = uint(max(int((u ^ i0)), int(3616054467u))); break; }
    }
  } }
  [branch] if (int((a % (2147483647u | 2))) < int(uint(int(uniforms[0].z) >> (a & 31)))) {
    { precise uint t = (firstbithigh((d - id))); a = t; }
    [forcecase] switch ((int(u) < int(v) ? v : u) & 7) {
    case 5:
    case 0: {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        { precise uint t = (array[id & 3] | 3u); d += t; }
        { precise uint t = uint((floor((65536.0 - float(int(d)))))); a += t; }
        c = array[(a | c) & 3];
        array[(id % (b | 2)) & 3] = ((~id) * 4294967295u);
      } }
      [branch] if (int((u < u ? v : v)) < int(uniforms[0].z)) {
        c = uint(min(int((id + d)), int(uniforms[0].z)));
        d += v;
        a ^= ((a & a) - 64u);
        d ^= ((c % (2536138031u | 2)) << (3339049826u & 31));
      } else {
        b += uint(max(int((b * uniforms[1].z)), int(max(b, c))));
        c += (reversebits((uint(abs(int(a))))));
      }
      break;
    }
    case 4:
    case 2: {
      b ^= ((id / (u | 1)) & 16777215u);
      break;
    }
    }
    { precise uint t = uint(min(float(int(a)), ((float(uniforms[3].z & 0xFFFF) * 0.25) + float(a)))); b ^= t; }
    [branch] if ((id & 7) < 1) {
      { uint t = c; c = b; b = t; }
      a ^= (array[b & 3] % ((id ^ a) | 2));
      [branch] if ((((c >> (b & 31)) ^ (d % (id | 2))) & 1) == 0) {
        u = ((v - u) ^ u);
        { precise uint t = uint((min(float(int(d)), float(int(v))) + min(asfloat(uniforms[3].z), 1e30))); a ^= t; }
        a ^= ((uniforms[2].z ^ d) << (uint(int(c) >> (2990073394u & 31)) & 31));
        array[id & 3] = (v + typed[d & 63]);
      }
      [branch] if (((uniforms[3].z | 4067467348u) & 3) != ((d << (65535u & 31)) & 3)) {
        c ^= (firstbitlow(source[d % 42].y));
        array[(uniforms[1].z / (255u | 1)) & 3] = (-(uint(abs(int(u)))));
      }
    }
  }
  [forcecase] switch (uint(min(int(v), int(1u))) & 7) {
  case 7:
  case 6: {
    array[(v % (d | 2)) & 3] = ((~a) + (d * a));
    d ^= (uint(min(int(b), int(a))) | 5u);
    break;
  }
  default: {
    c += uint(min(int((id - u)), int(4294967280u)));
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      c = ((~v) < c ? (c + c) : uint(min(int(a), int(1248916056u))));
      a += ((v % (a | 2)) * 4158224448u);
      { precise uint t = (a - 2519975238u); c += t; }
    } }
    break;
  }
  }
  array[(c - 0u) & 3] = min(uniforms[id & 3].w, (int(v) >= int(id) ? d : id));
  b ^= ((uniforms[0].z - 2530683558u) & 2147483648u);
  [forcecase] switch ((d >= u ? c : id) & 7) {
  case 4: {
    { precise uint t = asuint(clamp((float(int(id)) + (abs((float(id & 0xFFFF) * 0.25)))), -1e30, 1e30)); d ^= t; }
    break;
  }
  case 7: {
    a = ((b | d) << (array[c & 3] & 31));
    break;
  }
  case 3: {
    b = min((countbits(id)), uniforms[u & 3].w);
    b ^= id;
    break;
  }
  }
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
  r.w += exchange[(id + 28) % 42];
  result[id] = r;
}
