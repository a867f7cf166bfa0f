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
  b ^= ((u * b) - (id >> (4290655787u & 31)));
  [branch] if ((a + 3572296654u) >= id) {
    { uint old; InterlockedExchange(slots[id], ((id & 7) < 2 ? a : d), old); b ^= old; }
    [forcecase] switch (array[id & 3] & 7) {
    case 0: {
      d ^= uint(min(int(b), int((b - id))));
      break;
    }
    case 6: {
      c = uint(max(int((u % (b | 2))), int((a - 4189756231u))));
      break;
    }
    case 7: {
      d ^= (max(a, a) + 479975396u);
      break;
    }
    case 5:
    case 2: {
      [branch] if (uint(min(int(v), int(221052690u))) < (d << (d & 31))) {
        { uint t = c; c = a; a = t; }
        b += c;
        array[(b << (id & 31)) & 3] = array[(c & d) & 3];
        v += uniforms[0].z;
      }
      break;
    }
    default: {
      d += ((~uniforms[1].z) + id);
      break;
    }
    }
  }
  a = (uint(max(int(a), int(a))) | 2406810017u);
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if (int(i0) >= int(uint(int(u) >> (v & 31)))) { break; }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 1) % 42];
  GroupMemoryBarrierWithGroupSync();
  { uint old; InterlockedExchange(exchange[id * 5 % 42], r.x, old); r.z ^= old; }
  GroupMemoryBarrierWithGroupSync();
  InterlockedOr(exchange[1], r.w & 0x11111111);
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 17) % 42];
  result[id] = r;
}
