// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (((id >> (v & 31)) & 3) != ((u % (d | 2)) & 3)) {
    c = array[array[id & 3] & 3];
    { precise uint t = b; b ^= t; }
  } else {
    [branch] if ((((b ^ d) ^ (~a)) & 1) == 0) {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        a = d;
      } }
      [forcecase] switch (d & 7) {
      case 0: {
        b ^= min((b + b), uint(max(int(v), int(181754375u))));
        a ^= (c & 1101291526u);
        break;
      }
      case 3:
      case 1: {
        b = uint(min(int(((c & 3) != (d & 3) ? id : c)), int((c * 3891478846u))));
        break;
      }
      case 5:
      case 7: {
        array[u & 3] = (uint(int(a) >> (255u & 31)) / (uint(min(int(b), int(c))) | 1));
        break;
      }
      }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if ((int(a) >= int(a) ? id : a) >= max(b, 3714417669u)) { array[min(id, b) & 3] = a; continue; }
        b ^= ((((a ^ v) & 1) == 0 ? d : u) % ((b * v) | 2));
        { uint t = a; a = b; b = t; }
      } }
    }
  }
  { precise uint t = uint(max(float(int(d)), float(u))); d += t; }
  u ^= ((v % (32u | 2)) << (uniforms[1].z & 31));
  { uint t = a; a = d; d = t; }
  d += c;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
