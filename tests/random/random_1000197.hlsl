cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [forcecase] switch (uint(int(v) >> (d & 31)) & 7) {
  case 3:
  default: {
    u += source[uniforms[u & 3].w % 42].z;
    break;
  }
  case 2: {
    v += uint(max(int(v), int(uniforms[v & 3].w)));
    v ^= ((reversebits(uniforms[1].z)) & 2059988430u);
    break;
  }
  }
  [branch] if (int(uniforms[1].z) >= int((u - 5u))) {
    v += (uint(max(int(u), int(uniforms[1].z))) | v);
  }
  a = ((~c) >> (2147483648u & 31));
  v = uint(min(int((v ^ v)), int(v)));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
