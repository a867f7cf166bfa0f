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
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if (((d ^ array[a & 3]) & 1) == 0) {
      [branch] if (int(b) < int((b & a))) { break; }
      [branch] if (int((uniforms[1].z << (uniforms[2].z & 31))) >= int((uniforms[2].z + v))) { break; }
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        [branch] if ((array[a & 3] & 3) != (uint(int(d) >> (64u & 31)) & 3)) { continue; }
      } }
    }
    a = ((d < b ? d : u) % (194620081u | 2));
    [branch] if (int((i0 ^ 2972262563u)) >= int(i0)) { continue; }
    { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
      [branch] if (((a ^ a) & 3) != (uint(max(int(b), int(2968277158u))) & 3)) {
        d = uint(int((firstbithigh(d))) >> (31u & 31));
        b = c;
      } else {
        b = (uint(int(c) >> (b & 31)) | 2147483647u);
        a = ((c ^ b) & min(a, i1));
      }
      u ^= typed[u & 63];
    } }
  } }
  v ^= ((u / (uniforms[1].z | 1)) % ((u | 4294967295u) | 2));
  a = c;
  v += (firstbithigh(((uniforms[0].z & 3) != (v & 3) ? uniforms[1].z : v)));
  [branch] if ((id & 7) < 1) {
    a = (-d);
    [branch] if (int(a) < int(a)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [branch] if (int((c >> (b & 31))) >= int((id ^ 16777215u))) { break; }
      { uint old; InterlockedExchange(slots[id], c, old); d ^= old; }
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        v = uint(min(int((v >= i0 ? uniforms[1].z : i0)), int(max(v, v))));
        d ^= max((d * a), 2114674163u);
      } }
    } }
    [branch] if ((countbits(v)) < (reversebits(u))) {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        a += ((a + 1837161888u) ^ (id >> (uniforms[3].z & 31)));
        d = ((-id) | (a / (448282348u | 1)));
        [branch] if (((c * b) & 3) != ((id * 2147483647u) & 3)) { { uint t = c; c = d; d = t; } break; }
        c = ((b & b) + 707350630u);
      } }
      d ^= v;
    } else {
      [forcecase] switch ((id * 482163319u) & 7) {
      case 2: {
        u += (raw.Load((u & 63) * 4) % ((v * 3028807312u) | 2));
        array[c & 3] = c;
        break;
      }
      case 4: {
        b ^= raw.Load(((a / (b | 1)) & 63) * 4);
        break;
      }
      case 5:
      case 0: {
        v = (countbits((firstbitlow(uniforms[2].z))));
        d ^= array[(b * d) & 3];
        break;
      }
      }
    }
  }
  u = uint(max(int(uniforms[uniforms[3].z & 3].w), int(((v & 3) != (v & 3) ? uniforms[1].z : v))));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 16) % 42];
  GroupMemoryBarrierWithGroupSync();
  { uint old; InterlockedExchange(exchange[id * 5 % 42], r.y, old); r.z ^= old; }
  GroupMemoryBarrierWithGroupSync();
  InterlockedOr(exchange[20], r.w & 0x11111111);
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 24) % 42];
  result[id] = r;
}
