cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  array[(d & a) & 3] = d;
  array[uint(int(a) >> (7u & 31)) & 3] = (uniforms[1].z % (uniforms[3].z | 2));
  a ^= ((id >= c ? id : c) ^ 1587045665u);
  [forcecase] switch (id & 7) {
  case 6:
  case 7:
  case 2: {
    [branch] if (((u - uniforms[3].z) & 3) != (uniforms[0].z & 3)) {
      array[(id >> (c & 31)) & 3] = uint(max(int((b << (64u & 31))), int(min(d, 4227416729u))));
      d = u;
      b ^= c;
    } else {
      v += (uniforms[v & 3].w | uniforms[1].z);
      { uint t = d; d = b; b = t; }
    }
    break;
  }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
