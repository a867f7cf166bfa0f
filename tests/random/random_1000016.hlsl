cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { precise uint t = (countbits((c & 1072969624u))); b ^= t; }
  [branch] if ((uint(max(int(v), int(uniforms[2].z))) & 3) != (uint(max(int(u), int(u))) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    [forcecase] switch ((int(i0) >= int(u) ? i0 : u) & 7) {
    case 3: {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        d = b;
      } }
      break;
    }
    case 7:
    case 5: {
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        a = ((a << (5u & 31)) ^ 1986914376u);
      } }
      d ^= ((d - d) | array[id & 3]);
      break;
    }
    case 0: {
      [branch] if (int(max(i0, 2147483647u)) < int(u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    default: {
      b += ((-b) + 2147483647u);
      break;
    }
    case 1: {
      [branch] if ((((a % (id | 2)) ^ d) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    }
    d = (int(typed[id & 63]) < int((int(v) < int(c) ? v : d)) ? (countbits(a)) : uint(int(d) >> (a & 31)));
    d ^= b;
    [branch] if ((uniforms[1].z * v) >= uint(max(int(uniforms[1].z), int(v)))) { { uint t = c; c = d; d = t; } break; }
  } }
  { precise uint t = (firstbitlow(d)); d ^= t; }
  b ^= raw.Load((c & 63) * 4);
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    u += uint(int(i0) >> (2320953563u & 31));
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
