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
  [branch] if (int((id | 3882670061u)) >= int((d % (a | 2)))) {
    [branch] if (b < uint(max(int(u), int(c)))) {
      [branch] if ((max(b, b) & 3) != (c & 3)) {
        [branch] if (uniforms[id & 3].w < min(a, 65u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if ((((c & 3) != (d & 3) ? a : v) & 3) != (source[a % 42].w & 3)) { { uint old; InterlockedMax(slots[id], (b % (a | 2)), old); b ^= old; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        d ^= min((d >> (id & 31)), uint(max(int(u), int(65535u))));
        { precise uint t = (int((asfloat(id) < float(d) ? uniforms[2].z : 103775202u)) < int(c) ? uint((float(d & 0xFFFF) * 0.25)) : max(b, id)); b ^= t; }
      }
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        { precise uint t = ((min(a, u) & 3) != ((-c) & 3) ? (~b) : (reversebits(id))); d ^= t; }
      } }
    }
  }
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    [forcecase] switch ((u / (2855938217u | 1)) & 7) {
    default: {
      [branch] if (raw.Load((v & 63) * 4) < raw.Load((u & 63) * 4)) {
        [branch] if (array[c & 3] >= array[id & 3]) { break; }
        b += (typed[id & 63] + min(id, 32u));
      }
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        a ^= ((id - 0u) >> (16u & 31));
        d ^= (int(max(d, 16u)) < int(((id & 7) < 6 ? d : d)) ? (id ^ 5u) : (a & 3595024136u));
        a ^= c;
        b = uint(int(uint(int(id) >> (a & 31))) >> (a & 31));
      } }
      break;
    }
    case 1: {
      [branch] if (int(u) >= int((uniforms[2].z / (uniforms[0].z | 1)))) {
        array[(id >> (a & 31)) & 3] = b;
        d = ((a ^ 64u) << (2129469548u & 31));
        d ^= id;
      }
      { precise uint t = array[((b & 3) != (c & 3) ? id : c) & 3]; b += t; }
      break;
    }
    case 2: {
      b ^= (reversebits(array[i0 & 3]));
      break;
    }
    }
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      [forcecase] switch ((i1 * 1407775814u) & 7) {
      case 4:
      default:
      case 3: {
        { uint t = c; c = b; b = t; }
        break;
      }
      }
      [branch] if (int(uint(min(int(v), int(3u)))) < int(i1)) {
        [branch] if ((i0 ^ i0) < uniforms[u & 3].w) { array[uint(int(d) >> (a & 31)) & 3] = min(uniforms[c & 3].w, 31u); break; }
        b += (-uint(min(int(a), int(194014402u))));
        [branch] if (((id / (u | 1)) & 3) != ((id * uniforms[2].z) & 3)) { { uint old; InterlockedExchange(slots[id], u, old); d ^= old; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      { [loop] for (uint i2 = 0; i2 < (raw.Load((id & 15) * 4) & 3) + 1; ++i2) {
        a ^= source[d % 42].x;
        { precise uint t = uint(min(int(a), int((id & a)))); c += t; }
        { uint t = a; a = c; c = t; }
        { precise uint t = (uint(min(int(c), int(a))) & (a + 2161903984u)); a ^= t; }
      } }
    } }
    [branch] if ((id & 7) < 4) {
      { uint old; InterlockedXor(slots[id], (a % (a | 2)), old); a ^= old; }
      d += c;
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        b = d;
        c += uint(int(array[id & 3]) >> (4294967295u & 31));
        { precise uint t = uint(min(int(min(d, c)), int((((a ^ id) & 1) == 0 ? c : d)))); b ^= t; }
      } }
    }
  } }
  [branch] if (b >= (a << (d & 31))) {
    [branch] if ((c & 3) != ((id & a) & 3)) {
      c += ((b ^ a) / (array[id & 3] | 1));
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        c = d;
        [branch] if ((((id ^ id) ^ (uniforms[3].z << (uniforms[0].z & 31))) & 1) == 0) { d ^= d; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        c ^= (countbits((b / (u | 1))));
        b += raw.Load((uniforms[uniforms[0].z & 3].w & 63) * 4);
      } }
    }
    { precise uint t = (uint(int(float(id))) * (~d)); d = t; }
    [branch] if (((uniforms[0].z ^ (((uniforms[2].z ^ uniforms[2].z) & 1) == 0 ? u : uniforms[3].z)) & 1) == 0) {
      [branch] if (((u | uniforms[3].z) & 3) != ((u - u) & 3)) {
        { precise uint t = array[uint(float(int(c))) & 3]; c = t; }
      } else {
        array[(v >> (c & 31)) & 3] = (firstbithigh((~v)));
      }
      a = uint(int(b) >> ((b + id) & 31));
      [branch] if (int(a) >= int(array[a & 3])) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if (u >= (a * 3427064359u)) {
        { uint t = c; c = d; d = t; }
        v = uniforms[(-uniforms[2].z) & 3].w;
      }
    } else {
      [branch] if (uint(int(id) >> (id & 31)) < max(uniforms[2].z, 4294967280u)) {
        c += ((c >> (id & 31)) ^ uint(min(int(a), int(53563831u))));
        d ^= (~(v & v));
        b ^= uint(min(int((b % (c | 2))), int(0u)));
        [branch] if ((uniforms[2].z ^ u) < uint(max(int(u), int(962353134u)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } else {
        { precise uint t = min(id, 65535u); b = t; }
      }
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        d = uint(min(int((b / (1982512995u | 1))), int(1958030924u)));
        b = uniforms[raw.Load((d & 63) * 4) & 3].w;
        u += uniforms[3].z;
      } }
      [branch] if (a >= raw.Load((d & 63) * 4)) {
        { precise uint t = ((reversebits(d)) + uniforms[b & 3].w); a = t; }
        [branch] if ((((~u) ^ (-b)) & 1) == 0) { b = source[id % 42].w; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } else {
        { uint t = a; a = d; d = t; }
        array[uint(int(d) >> (64u & 31)) & 3] = c;
        d ^= (id << (uniforms[1].z & 31));
        array[(~c) & 3] = b;
      }
      b += array[(c % (d | 2)) & 3];
    }
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        { uint old; InterlockedOr(slots[id], (-a), old); a ^= old; }
        [branch] if (((d ^ b) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } }
      [branch] if (int(i0) < int(typed[v & 63])) {
        b += (uint(abs(int(b))));
        { uint t = d; d = c; c = t; }
        array[(b >= a ? b : c) & 3] = (min(id, d) << (2385681252u & 31));
        [branch] if (((c ^ uniforms[a & 3].w) & 1) == 0) { continue; }
      } else {
        a = (min(b, d) | (firstbitlow(d)));
      }
      { precise uint t = b; a ^= t; }
    } }
  } else {
    [branch] if ((v >> (v & 31)) >= (v % (u | 2))) {
      [branch] if ((uniforms[v & 3].w & 3) != (u & 3)) {
        b ^= ((a & id) >> (1982149558u & 31));
        v = ((v * 1u) - min(v, uniforms[1].z));
        b += ((-b) ^ (a >> (b & 31)));
        b ^= (-array[a & 3]);
      }
      [branch] if ((((u | u) ^ uint(int(v) >> (4020975169u & 31))) & 1) == 0) {
        { uint old; InterlockedAdd(slots[id], b, old); c ^= old; }
        { precise uint t = (d + 2147483648u); d ^= t; }
        b ^= (((u % (d | 2)) & 3) != ((int(d) < int(id) ? a : id) & 3) ? c : (int(c) < int(u) ? id : a));
      }
      [branch] if (int(uint(max(int(u), int(u)))) >= int((countbits(uniforms[0].z)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    } else {
      [branch] if (source[v % 42].y < (v << (v & 31))) { b += min(array[d & 3], min(b, u)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if (((d ^ (id >= a ? c : d)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if ((id & 7) < 6) { continue; }
      } }
    }
    b = (reversebits((firstbitlow(u))));
    { uint t = a; a = d; d = t; }
    c = uint(int((a - c)) >> (677041705u & 31));
  }
  a = (reversebits(v));
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    array[array[i0 & 3] & 3] = ((b - id) ^ c);
    [branch] if (min(u, u) < v) {
      [branch] if (uint(max(int(uniforms[0].z), int(u))) >= uniforms[3].z) { break; }
      u ^= (uint(max(int(v), int(u))) >> (uint(int(uniforms[1].z) >> (v & 31)) & 31));
    } else {
      [branch] if (raw.Load((c & 63) * 4) < a) { { precise uint t = (uniforms[id & 3].w >= (a >= d ? a : id) ? typed[id & 63] : uint(min(int(d), int(i0)))); a += t; } break; }
      a += (id << (2563041531u & 31));
    }
    [branch] if (uniforms[d & 3].w >= (firstbithigh(i0))) { { precise uint t = (((id & 3) != (c & 3) ? b : d) << ((~d) & 31)); d += t; } break; }
    [branch] if (id >= (v / (65u | 1))) { continue; }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 21) % 42];
  GroupMemoryBarrierWithGroupSync();
  { uint old; InterlockedMin(exchange[id * 5 % 42], r.x, old); r.z ^= old; }
  GroupMemoryBarrierWithGroupSync();
  InterlockedOr(exchange[14], r.w & 0x11111111);
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 16) % 42];
  result[id] = r;
}
