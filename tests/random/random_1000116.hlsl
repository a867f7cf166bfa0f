cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { precise uint t = b; b += t; }
  d += uniforms[0].z;
  { uint old; InterlockedCompareExchange(slots[id], array[d & 3], (a - id), old); d ^= old; }
  [forcecase] switch (uint(max(int(b), int(2723324122u))) & 7) {
  case 3:
  case 1: {
    [forcecase] switch ((a >= a ? d : b) & 7) {
    case 6: {
      d = ((id % (b | 2)) * c);
      array[(c | c) & 3] = ((b >> (0u & 31)) >> (2397522313u & 31));
      break;
    }
    case 7:
    case 0:
    case 1:
    case 2: {
      b = ((b & uniforms[0].z) - (c >> (d & 31)));
      { precise uint t = (d >> (uint(max(int(v), int(4294967295u))) & 31)); d ^= t; }
      break;
    }
    }
    break;
  }
  }
  { precise uint t = uniforms[3].z; a = t; }
  { precise uint t = ((a + c) / ((c / (32u | 1)) | 1)); b ^= t; }
  b = (max(u, 3u) << (2479316655u & 31));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
