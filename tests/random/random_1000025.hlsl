cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  u += uniforms[3].z;
  { uint t = d; d = c; c = t; }
  array[(a - 3964065940u) & 3] = (min(c, c) % (3313025485u | 2));
  [branch] if (int(uniforms[d & 3].w) >= int((a & d))) {
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      [branch] if (((i0 * 3574796659u) & 3) != ((i0 - 426925192u) & 3)) {
        u += uint(int(max(uniforms[0].z, i0)) >> ((int(i0) >= int(uniforms[3].z) ? uniforms[2].z : uniforms[2].z) & 31));
      } else {
        d = uint(int(raw.Load((c & 63) * 4)) >> (array[d & 3] & 31));
        v ^= (uint(int(u) >> (u & 31)) | 16777215u);
      }
    } }
    b = ((id + c) < uint(max(int(b), int(d))) ? (b << (d & 31)) : (c >> (d & 31)));
  }
  v = ((u | v) ^ 2753276455u);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 10) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 37) % 42];
  result[id] = r;
}
