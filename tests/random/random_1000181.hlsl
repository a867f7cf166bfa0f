cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  b ^= ((v + b) | max(a, d));
  b ^= (((u & 3) != (d & 3) ? a : id) | ((b & 3) != (v & 3) ? id : c));
  [branch] if (((d ^ uint(min(int(c), int(1645898820u)))) & 1) == 0) {
    b ^= uint(min(int(uint(min(int(c), int(3193003991u)))), int(2u)));
    u ^= ((min(v, u) & 3) != (max(uniforms[2].z, uniforms[1].z) & 3) ? (v ^ 1973758069u) : (uniforms[3].z - 4294967280u));
    { uint t = a; a = b; b = t; }
  } else {
    u = v;
  }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if (((v ^ (uniforms[3].z / (2147483647u | 1))) & 1) == 0) { { precise uint t = uint(min(int((countbits(d))), int(2147483647u))); c += t; } break; }
    [branch] if (int((int(v) >= int(v) ? u : i0)) >= int(((u & 3) != (u & 3) ? uniforms[2].z : i0))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
      d = (reversebits(i1));
    } }
  } }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [forcecase] switch ((v | uniforms[2].z) & 7) {
    case 6: {
      [forcecase] switch (uint(int(u) >> (v & 31)) & 7) {
      case 4: {
        b += uint(max(int(min(a, b)), int((id << (255686566u & 31)))));
        break;
      }
      case 5: {
        [branch] if (((uint(max(int(u), int(u))) ^ uniforms[i0 & 3].w) & 1) == 0) { break; }
        break;
      }
      case 6: {
        u += uint(int((v ^ 5u)) >> ((u * 16777215u) & 31));
        c += (d * (a < i0 ? a : a));
        break;
      }
      case 0: {
        u ^= uniforms[1].z;
        break;
      }
      default: {
        { precise uint t = (int((c ^ d)) < int(d) ? id : (c - 5u)); b = t; }
        { precise uint t = d; a += t; }
        break;
      }
      }
      break;
    }
    case 5: {
      [branch] if ((uniforms[a & 3].w & 3) != ((a - 4246014011u) & 3)) {
        { precise uint t = (-uint(max(2.5e9, float(uniforms[3].z)))); b = t; }
      }
      [branch] if ((((c ^ uniforms[3].z) & 1) == 0 ? uniforms[2].z : c) >= (b >= id ? d : c)) {
        d = (int(array[b & 3]) < int(min(b, id)) ? (id < id ? id : a) : (d + id));
      } else {
        d = uniforms[2].z;
        [branch] if (int(max(c, 7u)) >= int(min(id, 2872375663u))) { break; }
        { uint t = a; a = d; d = t; }
        { precise uint t = a; a += t; }
      }
      break;
    }
    }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
