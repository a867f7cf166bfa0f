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
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
      { uint t = c; c = b; b = t; }
      [forcecase] switch ((uniforms[0].z ^ u) & 7) {
      case 2: {
        v ^= uint(max(int((~uniforms[1].z)), int((firstbithigh(v)))));
        break;
      }
      case 1: {
        u += uniforms[3].z;
        break;
      }
      case 6:
      case 5: {
        c ^= ((b ^ c) + raw.Load((c & 63) * 4));
        break;
      }
      case 7: {
        u += (u << ((v | u) & 31));
        break;
      }
      }
    } }
    { uint t = d; d = a; a = t; }
    c += uint(min(int((d ^ 5u)), int((int(c) >= int(id) ? c : b))));
    [branch] if ((v + uniforms[3].z) < (uint(abs(int(v))))) {
      { uint t = b; b = c; c = t; }
      [branch] if (int(uniforms[3].z) < int((c ^ c))) { continue; }
    } else {
      d = (array[b & 3] >> (b & 31));
      [branch] if ((((id | c) ^ min(d, b)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      v ^= ((v * u) % ((i0 / (2860705045u | 1)) | 2));
      { uint old; InterlockedAdd(slots[id], (b + a), old); b ^= old; }
    }
  } }
  c ^= b;
  [branch] if (((uniforms[3].z ^ (d >= a ? c : b)) & 1) == 0) {
    array[(a | 965239120u) & 3] = max((id % (a | 2)), (c << (3941255064u & 31)));
    v += uint(int((u % (v | 2))) >> (760910378u & 31));
    u ^= (uniforms[2].z < (u + v) ? (~u) : (uniforms[0].z % (u | 2)));
    array[(a | 3360467470u) & 3] = (min(a, a) ^ (firstbitlow(b)));
  } else {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if (int(uint(int(v) >> (u & 31))) >= int((int(v) < int(i0) ? uniforms[3].z : i0))) { continue; }
      [branch] if (int((v | uniforms[2].z)) < int((v << (u & 31)))) {
        [branch] if ((id & 7) < 1) { v = max((((u ^ uniforms[0].z) & 1) == 0 ? u : u), uniforms[u & 3].w); continue; }
        u = i0;
        { uint old; InterlockedMin(slots[id], raw.Load((c & 63) * 4), old); c ^= old; }
      } else {
        [branch] if (int((a - d)) >= int(d)) { c ^= max(min(c, c), 524086422u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
    } }
    [branch] if ((((id / (id | 1)) ^ b) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    u = u;
  }
  array[uint(min(int(uniforms[3].z), int(c))) & 3] = ((id << (u & 31)) * 2159435855u);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 25) % 42];
  GroupMemoryBarrierWithGroupSync();
  { uint old; InterlockedXor(exchange[id * 5 % 42], r.x, old); r.z ^= old; }
  GroupMemoryBarrierWithGroupSync();
  InterlockedOr(exchange[34], r.w & 0x11111111);
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 27) % 42];
  result[id] = r;
}
