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
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    a = (~(c >> (a & 31)));
    { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
      [branch] if (((min(i0, 16u) ^ (v << (i0 & 31))) & 1) == 0) { continue; }
    } }
    { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
      [branch] if (((b >> (b & 31)) & 3) != (uint(int(c) >> (d & 31)) & 3)) { continue; }
      [branch] if ((((i1 << (2147483647u & 31)) ^ uniforms[0].z) & 1) == 0) {
        d ^= id;
        u ^= v;
        array[uint(min(int(c), int(1791573180u))) & 3] = (c < min(a, c) ? (((u ^ a) & 1) == 0 ? v : id) : (c ^ d));
      }
      array[b & 3] = (d ^ 4294967295u);
    } }
  } }
  [forcecase] switch ((b >> (0u & 31)) & 7) {
  case 7: {
    { uint old; InterlockedAnd(slots[id], id, old); a ^= old; }
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      { uint old; InterlockedXor(slots[id], ((id & 3) != (c & 3) ? i0 : a), old); d ^= old; }
      { uint old; InterlockedAdd(slots[id], (d << (1175736482u & 31)), old); a ^= old; }
      d ^= array[uint(min(int(d), int(d))) & 3];
      [branch] if ((uint(min(int(v), int(u))) & 3) != ((b >= a ? c : a) & 3)) {
        c = (countbits(source[i0 % 42].x));
        b += (firstbitlow((v >> (2147483647u & 31))));
        [branch] if ((((~id) ^ id) & 1) == 0) { continue; }
      }
    } }
    break;
  }
  case 6: {
    [branch] if (int(min(d, d)) >= int((d / (uniforms[0].z | 1)))) {
      { precise uint t = (int(typed[c & 63]) >= int((id * 3956422893u)) ? uint(min(int(c), int(c))) : uniforms[a & 3].w); d = t; }
      { precise uint t = uint(max(int((d & 1u)), int(uniforms[c & 3].w))); a = t; }
    }
    break;
  }
  default: {
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      [branch] if ((d - u) < max(c, 3068994874u)) {
        { precise uint t = uint(min(int(uint(min(int(b), int(u)))), int(4294967280u))); c += t; }
        [branch] if (int(typed[uniforms[0].z & 63]) < int(c)) { continue; }
        b = array[a & 3];
      } else {
        { precise uint t = ((id + id) % ((((c ^ id) & 1) == 0 ? b : id) | 2)); b += t; }
        [branch] if ((((u | 2147483647u) ^ (u * uniforms[1].z)) & 1) == 0) { continue; }
        b ^= (uint(int(a) >> (4294967280u & 31)) << (2213201814u & 31));
      }
      d ^= (countbits(array[d & 3]));
      [branch] if ((id & 7) < 5) {
        { precise uint t = uint(max(int(uint(int(c) >> (d & 31))), int(max(c, d)))); c ^= t; }
        b = c;
      } else {
        u ^= (firstbithigh(i0));
        c = (a % (array[d & 3] | 2));
        [branch] if (int(id) < int((c - id))) { { precise uint t = ((b & 1108695082u) % (2361080868u | 2)); c = t; } break; }
      }
    } }
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      [forcecase] switch ((v * i0) & 7) {
      case 6: {
        [branch] if (min(uniforms[0].z, u) >= (uniforms[1].z % (u | 2))) { d ^= (min(b, 2u) * min(id, 641u)); break; }
        break;
      }
      case 7:
      case 0: {
        c += ((firstbitlow(a)) << ((b >> (id & 31)) & 31));
        break;
      }
      default:
      case 5: {
        b = uint(max(int((d & 16777215u)), int(b)));
        [branch] if (((a - 641u) & 3) != ((d - d) & 3)) { { uint t = b; b = c; c = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
      [branch] if ((reversebits(u)) >= (a * c)) {
        a = ((a & b) << ((a | i0) & 31));
        { precise uint t = ((b | c) ^ (b >> (2147483648u & 31))); d += t; }
        [branch] if ((c & 3) != (((id & 7) < 4 ? id : id) & 3)) { a = a; break; }
      } else {
        a ^= (int(c) < int((v ^ d)) ? min(b, b) : (c ^ 3280312736u));
        { uint old; InterlockedXor(slots[id], (id < b ? a : d), old); d ^= old; }
      }
      [branch] if ((id & 7) < 6) { { precise uint t = (max(b, a) | uint(int(id) >> (974536900u & 31))); d ^= t; } break; }
      { precise uint t = uint(int((float(d) - float(v)))); a = t; }
    } }
    break;
  }
  case 4: {
    array[c & 3] = (array[u & 3] << ((c | id) & 31));
    [branch] if ((((u & 16777215u) ^ (countbits(uniforms[2].z))) & 1) == 0) {
      { uint t = d; d = c; c = t; }
      [branch] if (((u * b) & 3) != ((uniforms[3].z >> (d & 31)) & 3)) {
        [branch] if (((firstbitlow(b)) & 3) != ((b - 2u) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        { uint t = c; c = a; a = t; }
      } else {
        d = typed[max(d, 641u) & 63];
        d += a;
      }
      b = uniforms[(firstbitlow(a)) & 3].w;
    }
    break;
  }
  case 3: {
    [branch] if ((uint(min(int(a), int(b))) & 3) != (c & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  case 1: {
    d ^= b;
    break;
  }
  }
  a = uint(int(uint(int(id) >> (b & 31))) >> ((id << (3084874563u & 31)) & 31));
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if (int(i0) < int(min(i0, 65u))) { continue; }
    [branch] if ((u & 3) != ((reversebits(i0)) & 3)) { break; }
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      [branch] if ((id / (0u | 1)) < (d ^ a)) { continue; }
      array[(-v) & 3] = (min(d, id) >> (min(d, id) & 31));
      [branch] if ((d & 3) != ((id % (1023855103u | 2)) & 3)) { a += (countbits((countbits(b)))); break; }
    } }
    v ^= ((i0 & i0) & min(i0, uniforms[0].z));
  } }
  a += uint(min(int(uniforms[uniforms[3].z & 3].w), int(uint(min(int(d), int(c))))));
  [forcecase] switch ((b | id) & 7) {
  case 5: {
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      { uint t = c; c = b; b = t; }
      v ^= (firstbitlow(v));
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        d ^= uint(int((b / (b | 1))) >> ((id + b) & 31));
        [branch] if (((d % (i1 | 2)) & 3) != (d & 3)) { a = ((firstbitlow(u)) - (c + c)); break; }
        [branch] if (int(typed[u & 63]) >= int((v + u))) { a = b; continue; }
      } }
    } }
    break;
  }
  case 6: {
    { precise uint t = array[(b & 138777589u) & 3]; b ^= t; }
    break;
  }
  default: {
    { precise uint t = (b & array[d & 3]); c = t; }
    { uint t = b; b = d; d = t; }
    break;
  }
  case 0: {
    [branch] if (int((id | 317247802u)) >= int((firstbitlow(c)))) {
      [forcecase] switch (raw.Load((b & 63) * 4) & 7) {
      case 1: {
        d = typed[uint(min(int(a), int(3u))) & 63];
        b ^= (uniforms[d & 3].w - uint(min(int(a), int(u))));
        break;
      }
      case 3: {
        a = ((b | 792545557u) % ((c | u) | 2));
        break;
      }
      case 6: {
        { precise uint t = uint(max(int((id + id)), int(v))); c ^= t; }
        break;
      }
      case 4: {
        d += uint(max(int((c * u)), int(max(b, b))));
        break;
      }
      case 5:
      default: {
        b = uint(min(int((b / (c | 1))), int(id)));
        a ^= (d / (array[id & 3] | 1));
        break;
      }
      }
      a ^= source[a % 42].z;
      [branch] if (int((int(id) < int(c) ? a : id)) < int((((a ^ b) & 1) == 0 ? c : c))) { b ^= ((-a) / ((int(c) < int(d) ? c : d) | 1)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    } else {
      d = ((id & 7) < 2 ? (firstbithigh(u)) : array[d & 3]);
      { uint t = c; c = d; d = t; }
    }
    break;
  }
  case 1: {
    [branch] if (int(uint(min(int(uniforms[2].z), int(u)))) < int((v | 4225137740u))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    b += typed[(c + 3973324179u) & 63];
    break;
  }
  }
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    [branch] if (int(uint(int(id) >> (c & 31))) >= int(typed[uniforms[3].z & 63])) {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        { precise uint t = uint(int(a) >> (uint(max(int(b), int(b))) & 31)); d += t; }
        d ^= (((d & 3) != (d & 3) ? a : i0) >> (uniforms[0].z & 31));
      } }
      d ^= max((b + d), 64u);
      { precise uint t = (~(b | c)); c ^= t; }
      [branch] if (c >= (-id)) {
        { precise uint t = ((firstbithigh(id)) << (uint(max(int(d), int(c))) & 31)); a = t; }
        { uint old; InterlockedMin(slots[id], (countbits(d)), old); a ^= old; }
        a = d;
        b ^= (a >= (~id) ? (b >> (2526203995u & 31)) : (d ^ 0u));
      }
    }
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      a ^= (countbits((b << (16u & 31))));
      [branch] if (int((-v)) >= int(uniforms[u & 3].w)) {
        u = (uint(int(u) >> (1755156897u & 31)) + 2523058297u);
        [branch] if ((id & 7) < 1) { continue; }
        [branch] if ((((v & v) ^ (i1 >> (32u & 31))) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } else {
        d = (raw.Load((a & 63) * 4) % (7u | 2));
        v = uint(int((uniforms[1].z / (4294967295u | 1))) >> (2623372623u & 31));
        array[(d + 2603251492u) & 3] = (int(id) >= int(uint(int(c) >> (d & 31))) ? source[u % 42].x : (b ^ b));
        array[(id | c) & 3] = (array[a & 3] + 2086059047u);
      }
      [branch] if ((i0 & 3) != ((int(u) >= int(uniforms[0].z) ? u : i0) & 3)) { break; }
      b ^= c;
    } }
    c += uint(int((-a)) >> (64u & 31));
    { uint t = b; b = d; d = t; }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 20) % 42];
  GroupMemoryBarrierWithGroupSync();
  { uint old; InterlockedMax(exchange[id * 5 % 42], r.w, old); r.z ^= old; }
  GroupMemoryBarrierWithGroupSync();
  InterlockedOr(exchange[35], r.w & 0x11111111);
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 12) % 42];
  result[id] = r;
}
