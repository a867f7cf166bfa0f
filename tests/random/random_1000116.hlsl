cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { precise uint t = (uint(int(c) >> (uniforms[0].z & 31)) & 16u); c += t; }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    d ^= (int((id - 4189228763u)) < int(uint(int(d) >> (b & 31))) ? a : max(id, id));
    a = uint(min(int(uint(int(b) >> (2870744315u & 31))), int(id)));
    [branch] if ((((v / (3771887399u | 1)) ^ (v >> (680298666u & 31))) & 1) == 0) {
      [branch] if (((uniforms[v & 3].w ^ uint(int(u) >> (i0 & 31))) & 1) == 0) {
        [branch] if (int((uniforms[3].z >> (3803696109u & 31))) < int((u + v))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if (int((firstbithigh(v))) >= int((a * 2631821632u))) { continue; }
        b += max((int(a) < int(d) ? a : a), (firstbitlow(d)));
        array[a & 3] = (countbits(uniforms[d & 3].w));
      } else {
        { uint t = d; d = a; a = t; }
        u += (v | 1549453362u);
        b = (max(u, 3u) << (2479316655u & 31));
      }
      [forcecase] switch (min(b, d) & 7) {
      case 4: {
        a = a;
        v += uniforms[u & 3].w;
        break;
      }
      case 2:
      case 6: {
        { precise uint t = id; d = t; }
        a += ((a >= v ? i0 : c) | 2947478879u);
        break;
      }
      case 7: {
        b ^= (max(d, b) + 2732147009u);
        break;
      }
      }
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        [branch] if ((id & 7) < 3) { continue; }
        { uint t = c; c = b; b = t; }
      } }
      array[d & 3] = (int(u) < int(min(b, a)) ? v : (i0 | id));
    } else {
      a ^= ((id + id) ^ (b & 1778370458u));
    }
    d += uint(max(int(uint(int(u) >> (4073529620u & 31))), int(uint(min(int(a), int(uniforms[2].z))))));
  } }
  { uint t = d; d = a; a = t; }
  d += (uint(abs(int((v | b)))));
  [forcecase] switch (uint(min(int(c), int(c))) & 7) {
  case 5:
  default: {
    [forcecase] switch (c & 7) {
    case 6: {
      b = (d % (3552436016u | 2));
      [branch] if ((id & 7) < 2) {
        b = array[(c | c) & 3];
        { precise uint t = (a * b); c ^= t; }
        u = (uint(max(int(v), int(4294967295u))) + (v & u));
        b += ((d - a) / ((id >> (5u & 31)) | 1));
      }
      break;
    }
    case 2: {
      d = uint(int(d) >> (3682643354u & 31));
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        b ^= d;
        d += d;
        d ^= uint(int((~d)) >> (3u & 31));
        [branch] if (((a ^ (d | v)) & 1) == 0) { break; }
      } }
      break;
    }
    }
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      c ^= a;
      { precise uint t = uint(int(array[a & 3]) >> (3434024185u & 31)); b ^= t; }
    } }
    break;
  }
  case 3: {
    [forcecase] switch ((c < id ? c : a) & 7) {
    default:
    case 7: {
      u = ((int(u) < int(v) ? u : u) / (u | 1));
      break;
    }
    case 6: {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        a = (((id & 7) < 1 ? c : u) << (4064664716u & 31));
        [branch] if ((a - 60247660u) < (id & v)) { break; }
        { precise uint t = a; c = t; }
      } }
      a += array[uint(int(a) >> (3056611962u & 31)) & 3];
      break;
    }
    }
    break;
  }
  }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    d ^= uint(max(int(a), int(c)));
    d = ((((a ^ c) & 1) == 0 ? b : i0) >> ((d - b) & 31));
    [branch] if (((uint(int(uniforms[3].z) >> (d & 31)) ^ (id ^ uniforms[3].z)) & 1) == 0) { continue; }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
