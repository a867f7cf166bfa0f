cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (int(a) >= int(array[c & 3])) {
    [forcecase] switch (uint(max(int(id), int(c))) & 7) {
    default:
    case 2: {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        b += (max(c, d) + (a % (1630846778u | 2)));
        [branch] if (a >= (c + 2u)) { continue; }
        array[a & 3] = ((uniforms[3].z + 4066570036u) << (uint(max(int(a), int(3738351501u))) & 31));
      } }
      array[id & 3] = d;
      break;
    }
    case 3: {
      { uint t = c; c = d; d = t; }
      break;
    }
    }
    [branch] if ((max(b, 2960021079u) & 3) != ((d >= b ? b : d) & 3)) { v = v; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if ((((u % (v | 2)) ^ (firstbithigh(v))) & 1) == 0) {
      { uint t = b; b = c; c = t; }
      a = (reversebits((id % (2139953102u | 2))));
      [forcecase] switch (uint(max(int(u), int(v))) & 7) {
      default: {
        v = (min(v, v) < (u << (2652079967u & 31)) ? (u & u) : (reversebits(uniforms[0].z)));
        break;
      }
      case 3: {
        { uint old; InterlockedAdd(slots[id], (-b), old); a ^= old; }
        break;
      }
      case 0: {
        [branch] if (int((b & b)) < int((countbits(id)))) { array[(a ^ uniforms[2].z) & 3] = (array[id & 3] - 31u); discard; }
        break;
      }
      case 5: {
        a = uniforms[(d ^ 102557682u) & 3].w;
        array[(-uniforms[0].z) & 3] = ((d | 1107437369u) >> (uint(int(uniforms[0].z) >> (c & 31)) & 31));
        break;
      }
      }
      v ^= u;
    } else {
      array[(c >> (4173932558u & 31)) & 3] = ((a & 1937777599u) >= (u * c) ? uint(min(int(c), int(164014013u))) : id);
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        c = ((a | 4013432950u) * (id + d));
      } }
    }
  }
  a = d;
  [forcecase] switch (v & 7) {
  case 3: {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if ((id & 7) < 6) { continue; }
      { uint old; InterlockedAdd(slots[id], array[a & 3], old); a ^= old; }
      c ^= uint(max(int((~v)), int(1949038084u)));
      [branch] if (max(uniforms[3].z, i0) < (int(uniforms[3].z) >= int(uniforms[1].z) ? uniforms[0].z : v)) {
        v ^= uint(min(int((v - u)), int((v - u))));
      } else {
        d += id;
        d = id;
      }
    } }
    break;
  }
  case 4: {
    c = uint(min(int(id), int((c << (4294967295u & 31)))));
    [forcecase] switch ((a + id) & 7) {
    case 2: {
      a += ((d & c) << ((b / (v | 1)) & 31));
      break;
    }
    case 5:
    default: {
      { uint t = a; a = d; d = t; }
      break;
    }
    }
    break;
  }
  case 5: {
    c += array[d & 3];
    break;
  }
  default: {
    [forcecase] switch (a & 7) {
    case 1:
    case 4:
    case 0: {
      array[v & 3] = uniforms[2].z;
      u = v;
      break;
    }
    case 7: {
      [branch] if (int((uniforms[1].z | 7u)) < int((u + u))) {
        { uint old; InterlockedCompareExchange(slots[id], min(a, 1856136118u), (firstbithigh(v)), old); c ^= old; }
        v += u;
        array[(int(b) < int(c) ? c : c) & 3] = u;
        { uint t = c; c = a; a = t; }
      } else {
        array[max(a, uniforms[2].z) & 3] = id;
        c += (min(b, 3275856917u) >> ((c >= id ? c : uniforms[1].z) & 31));
        c = array[(c << (1351046729u & 31)) & 3];
        u += uniforms[0].z;
      }
      { uint t = d; d = a; a = t; }
      break;
    }
    default:
    case 2: {
      a = (max(u, c) | b);
      [branch] if (int((~uniforms[2].z)) >= int(min(uniforms[0].z, uniforms[3].z))) { d = min(d, (a << (a & 31))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    }
    d = (uint(abs(int(uint(max(int(id), int(1042909790u)))))));
    break;
  }
  }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if ((id & 7) < 2) { break; }
    v += (firstbithigh((v - 7u)));
  } }
  { uint t = d; d = b; b = t; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
