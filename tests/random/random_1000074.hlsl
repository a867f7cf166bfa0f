cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  c += ((id & 7) < 5 ? (a & b) : (b << (id & 31)));
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if ((reversebits(v)) < uniforms[uniforms[1].z & 3].w) {
      [branch] if (int(min(i0, u)) >= int((i0 / (uniforms[3].z | 1)))) { break; }
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        v += (firstbitlow((i0 + 16u)));
        c ^= array[uint(int(b) >> (d & 31)) & 3];
      } }
      d += uniforms[c & 3].w;
    } else {
      [branch] if ((id & 7) < 1) { break; }
      d = (int((c - d)) >= int(min(id, 4019316333u)) ? (a - a) : uint(int(i0) >> (d & 31)));
      [branch] if ((a * b) >= (int(c) < int(id) ? id : u)) { continue; }
      a ^= (d >= (d & 1020023779u) ? (id << (a & 31)) : d);
    }
    d += ((c * 2875697853u) * 820163330u);
    [forcecase] switch (uint(min(int(v), int(c))) & 7) {
    case 5: {
      c ^= uniforms[d & 3].w;
      break;
    }
    case 4:
    case 2:
    case 6: {
      { precise uint t = (firstbithigh((firstbitlow(c)))); d += t; }
      break;
    }
    default: {
      [branch] if ((((~u) ^ (u * u)) & 1) == 0) {
        a ^= (c % (uint(int(id) >> (d & 31)) | 2));
        array[(reversebits(id)) & 3] = (uniforms[1].z | max(id, d));
      }
      break;
    }
    }
  } }
  { precise uint t = max(c, 1159369839u); d = t; }
  [branch] if ((uint(int(a) >> (d & 31)) & 3) != (uint(int(c) >> (1364975627u & 31)) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { precise uint t = max(array[c & 3], (asfloat(d) < float(a) ? d : 3008721934u)); b = t; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
