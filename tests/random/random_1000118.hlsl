cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [forcecase] switch ((uniforms[1].z / (971061454u | 1)) & 7) {
  case 5:
  case 7:
  case 1: {
    v = (u >= uint(max(int(u), int(7u))) ? (countbits(uniforms[1].z)) : (uniforms[2].z | v));
    break;
  }
  }
  array[(int(v) < int(c) ? c : b) & 3] = (-(c ^ a));
  array[uint(max(int(d), int(id))) & 3] = ((d << (3325750188u & 31)) | 933787249u);
  u ^= ((((-u) ^ u) & 1) == 0 ? uint(min(int(u), int(55643473u))) : u);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
