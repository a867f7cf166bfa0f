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
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
      { [loop] for (uint i2 = 0; i2 < (typed[uniforms[2].y & 15] & 3); ++i2) {
        d = array[max(a, d) & 3];
        [branch] if (int((-id)) < int(array[c & 3])) { continue; }
        b += c;
        [branch] if (((firstbithigh(c)) & 3) != (array[c & 3] & 3)) { { uint t = b; b = c; c = t; } continue; }
      } }
      [branch] if ((min(a, b) & 3) != ((b >= id ? d : d) & 3)) {
        [branch] if (int(uint(int(i1) >> (3323245856u & 31))) < int(a)) { d = max(id, (a % (b | 2))); continue; }
        u = i1;
        [branch] if (int((b << (5u & 31))) >= int((a / (b | 1)))) { continue; }
        [branch] if ((d << (uniforms[3].z & 31)) >= uint(int(c) >> (a & 31))) { break; }
      } else {
        c = uniforms[c & 3].w;
        b += (b ^ 0u);
        array[array[i0 & 3] & 3] = c;
      }
      [branch] if ((i1 / (4234114989u | 1)) >= (i0 - 757963888u)) {
        array[(b & d) & 3] = (id / (3458573568u | 1));
        b += ((b / (a | 1)) - ((id & 7) < 5 ? a : a));
        array[(id / (1453695116u | 1)) & 3] = raw.Load((uint(min(int(c), int(1440278357u))) & 63) * 4);
      } else {
        c += uint(min(int((a * id)), int(65u)));
        c = a;
        d += a;
      }
    } }
    v ^= (uint(min(int(i0), int(i0))) & uniforms[uniforms[3].z & 3].w);
    v ^= max((firstbithigh(i0)), 65u);
  } }
  d += (b * (v - 0u));
  [branch] if (v >= v) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if (int(max(uniforms[1].z, i0)) >= int((v << (uniforms[3].z & 31)))) { b = (min(b, c) >> (max(c, uniforms[1].z) & 31)); break; }
    b ^= (uint(min(int(d), int(id))) | (firstbithigh(i0)));
  } }
  [branch] if ((c >> (id & 31)) >= array[d & 3]) {
    array[(uniforms[3].z * uniforms[3].z) & 3] = d;
  } else {
    array[d & 3] = id;
    { uint old; InterlockedOr(slots[id], (b ^ a), old); b ^= old; }
  }
  [branch] if (uint(int(v) >> (uniforms[2].z & 31)) < a) {
    [forcecase] switch ((b / (c | 1)) & 7) {
    default: {
      b = (firstbithigh((d & c)));
      u += uniforms[3].z;
      break;
    }
    case 0: {
      d = uniforms[uint(int(id) >> (id & 31)) & 3].w;
      break;
    }
    case 3: {
      [branch] if (int(v) < int(uniforms[c & 3].w)) {
        c ^= (firstbithigh(min(id, v)));
        { uint old; InterlockedXor(slots[id], source[a % 42].w, old); d ^= old; }
        u = v;
      } else {
        array[d & 3] = (-(b & d));
        a ^= (b % ((countbits(d)) | 2));
        [branch] if (typed[c & 63] >= (id ^ c)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      break;
    }
    }
  } else {
    u = uniforms[(u / (uniforms[0].z | 1)) & 3].w;
  }
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    array[uint(max(int(d), int(d))) & 3] = a;
    [branch] if (int(u) >= int(i0)) { break; }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 22) % 42];
  GroupMemoryBarrierWithGroupSync();
  { uint old; InterlockedMax(exchange[id * 5 % 42], r.y, old); r.z ^= old; }
  GroupMemoryBarrierWithGroupSync();
  InterlockedOr(exchange[9], r.w & 0x11111111);
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 16) % 42];
  result[id] = r;
}
