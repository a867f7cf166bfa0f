cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  c = (min(id, id) - 32u);
  [forcecase] switch ((((a ^ id) & 1) == 0 ? id : c) & 7) {
  case 7: {
    array[uint(int(d) >> (2960536798u & 31)) & 3] = uint(min(int((id - u)), int((int(a) >= int(d) ? u : b))));
    break;
  }
  case 0:
  case 4:
  default: {
    d ^= a;
    break;
  }
  case 2: {
    c = ((b % (b | 2)) + d);
    break;
  }
  }
  c += (int(source[b % 42].z) < int(array[id & 3]) ? (c << (4294967280u & 31)) : uint(int(c) >> (b & 31)));
  [branch] if (int((b - v)) < int((v >= d ? b : a))) { d ^= a; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 27) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 16) % 42];
  result[id] = r;
}
