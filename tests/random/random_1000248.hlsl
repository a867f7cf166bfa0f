cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { precise uint t = uint(int((-float(a)))); d += t; }
  b ^= (b >> (5u & 31));
  d += (reversebits((a - c)));
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [forcecase] switch ((-a) & 7) {
    case 6: {
      a = id;
      break;
    }
    case 1: {
      { precise uint t = uint((trunc((2.5e9 * float(b) + float(c))))); d = t; }
      break;
    }
    case 0: {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        a ^= (c % (3527064139u | 2));
        { precise uint t = uint(int(min(float(a), 3.25))); d += t; }
        { precise uint t = (max(b, uniforms[0].z) | 1u); c += t; }
      } }
      c += (reversebits((countbits(c))));
      break;
    }
    case 7: {
      [branch] if (((v >> (i0 & 31)) & 3) != (uint(max(int(v), int(2598226931u))) & 3)) { break; }
      break;
    }
    case 4: {
      [forcecase] switch ((firstbithigh(d)) & 7) {
      case 0: {
        b += uint(max(int((int(id) < int(d) ? c : u)), int(1834181587u)));
        break;
      }
      case 5:
      case 4: {
        [branch] if ((id & 7) < 1) { break; }
        [branch] if (((i0 ^ uint(min(int(v), int(641u)))) & 1) == 0) { c += ((b / (c | 1)) & (countbits(c))); break; }
        break;
      }
      }
      c = (int(array[c & 3]) < int(c) ? (d << (4294967295u & 31)) : (id >= id ? d : c));
      break;
    }
    }
    [branch] if (int(i0) >= int(uint(max(int(c), int(a))))) {
      [branch] if ((uint(abs(int(b)))) < array[d & 3]) {
        array[(b ^ 2147483648u) & 3] = uint(max(int((c * 64u)), int(4294967295u)));
        { uint t = d; d = c; c = t; }
      }
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        c = ((d - 1598738482u) | 816975875u);
      } }
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        [branch] if (((v ^ uint(int(u) >> (3635375897u & 31))) & 1) == 0) { { precise uint t = uint(float(int(id))); d ^= t; } continue; }
        { precise uint t = uint(((float(int(b)) - 1e-3) * (ceil(float(b))))); b += t; }
        c ^= (uint(int(a) >> (2821056987u & 31)) < (b & id) ? d : uint(int(a) >> (2302954422u & 31)));
      } }
    }
  } }
  { precise uint t = uint(int(((float(d & 0xFFFF) * 0.25) * (float(c & 0xFFFF) * 0.25) + float(int(d))))); b += t; }
  { precise uint t = uint(min((((float(id & 0xFFFF) * 0.25) * 2.5e9 + float(int(d))) - asfloat(uniforms[2].z)), min(min(float(d), 1e30), ((float(id & 0xFFFF) * 0.25) + 0.5)))); a = t; }
  b ^= (array[d & 3] * 4294967280u);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
