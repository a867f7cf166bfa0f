cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  c ^= min(uint(int(b) >> (id & 31)), 3459792219u);
  c += (countbits(uint(min(int(c), int(b)))));
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    b = ((b / (i0 | 1)) >> (id & 31));
  } }
  [branch] if ((id & 7) < 2) {
    [branch] if (int(id) < int((id - 3873389512u))) {
      [branch] if ((id & 7) < 5) {
        b = c;
        array[(b + d) & 3] = ((b >> (a & 31)) - 810165033u);
        v ^= uniforms[2].z;
        v += (int((v / (uniforms[1].z | 1))) >= int(uint(int(u) >> (2924456136u & 31))) ? uniforms[2].z : (uniforms[1].z - u));
      }
      array[uint(max(int(v), int(c))) & 3] = (source[id % 42].y % (((d & 3) != (v & 3) ? v : b) | 2));
      [branch] if (((u & 3835734198u) & 3) != ((u % (641u | 2)) & 3)) {
        v = uniforms[uint(min(int(v), int(u))) & 3].w;
      }
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        a += ((firstbithigh(id)) < (c * c) ? (uint(abs(int(d)))) : raw.Load((c & 63) * 4));
      } }
    }
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      [branch] if ((((a < id ? v : d) ^ (c << (c & 31))) & 1) == 0) {
        v += uniforms[2].z;
        u += max((uniforms[1].z << (1712408772u & 31)), 566509429u);
        [branch] if (((((uniforms[3].z ^ v) & 1) == 0 ? v : i0) & 3) != ((uniforms[3].z < i0 ? uniforms[0].z : u) & 3)) { v = ((v & 848919730u) % (16777215u | 2)); break; }
      }
      array[(c - 64u) & 3] = ((uniforms[1].z % (b | 2)) << (31u & 31));
    } }
    d ^= typed[uint(int(a) >> (d & 31)) & 63];
    a ^= max((u * c), uint(max(int(uniforms[1].z), int(d))));
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 29) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 29) % 42];
  result[id] = r;
}
