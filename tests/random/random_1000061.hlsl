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
  { precise uint t = b; b ^= t; }
  [branch] if ((id & 7) < 5) { b += a; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [branch] if ((uniforms[3].z / (uniforms[3].z | 1)) >= (u % (v | 2))) {
    a ^= (uint(int(a) >> (d & 31)) % (max(d, d) | 2));
    d = uint(min(int(array[id & 3]), int((d - c))));
    { uint old; InterlockedMax(slots[id], uint(max(int(d), int(id))), old); a ^= old; }
  } else {
    [branch] if (int((c & id)) < int((a * a))) { b ^= (firstbithigh((b << (id & 31)))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  }
  [branch] if ((-uniforms[2].z) >= (u ^ v)) {
    array[b & 3] = (d ^ 4294967295u);
    [forcecase] switch ((b >> (0u & 31)) & 7) {
    case 7: {
      { uint old; InterlockedAnd(slots[id], id, old); a ^= old; }
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        { uint old; InterlockedXor(slots[id], ((id & 3) != (c & 3) ? i0 : a), old); d ^= old; }
        { uint old; InterlockedAdd(slots[id], (d << (1175736482u & 31)), old); a ^= old; }
        d ^= array[uint(min(int(d), int(d))) & 3];
        b ^= uint(min(int((id * a)), int((b - 16u))));
      } }
      break;
    }
    case 6: {
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        u += i0;
        { precise uint t = (-(d < i0 ? i0 : id)); b += t; }
        [branch] if (b < d) { continue; }
      } }
      array[(b & 2247032615u) & 3] = id;
      break;
    }
    default: {
      [branch] if (int(min(d, d)) >= int((d / (uniforms[0].z | 1)))) {
        { precise uint t = (int(typed[c & 63]) >= int((id * 3956422893u)) ? uint(min(int(c), int(c))) : uniforms[a & 3].w); d = t; }
        { precise uint t = uint(max(int((d & 1u)), int(uniforms[c & 3].w))); a = t; }
      }
      break;
    }
    case 4: {
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        c += d;
        [branch] if ((uint(max(int(i0), int(1420421412u))) & 3) != (uint(min(int(u), int(v))) & 3)) { break; }
        [branch] if (int((i0 * 1341130725u)) >= int(uint(int(i0) >> (u & 31)))) { { precise uint t = ((i0 ^ a) & array[a & 3]); d = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        c = id;
      } }
      break;
    }
    case 3:
    case 1: {
      [branch] if (((uint(max(int(uniforms[1].z), int(u))) ^ raw.Load((v & 63) * 4)) & 1) == 0) {
        u = ((uniforms[1].z + uniforms[3].z) / (2595242708u | 1));
      }
      c += uint(int(max(id, 2213201814u)) >> (2657177385u & 31));
      break;
    }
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
  r.y += exchange[(id + 31) % 42];
  GroupMemoryBarrierWithGroupSync();
  { uint old; InterlockedMin(exchange[id * 5 % 42], r.y, old); r.z ^= old; }
  GroupMemoryBarrierWithGroupSync();
  InterlockedOr(exchange[3], r.w & 0x11111111);
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 10) % 42];
  result[id] = r;
}
