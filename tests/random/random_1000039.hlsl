cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  a += b;
  [forcecase] switch ((id ^ 2476955699u) & 7) {
  case 6:
  case 1:
  case 5: {
    a ^= (b - (uniforms[0].z << (264526727u & 31)));
    v ^= ((firstbitlow(v)) < uniforms[u & 3].w ? uniforms[3].z : (uniforms[0].z < v ? uniforms[2].z : uniforms[3].z));
    break;
  }
  default: {
    v ^= ((uniforms[3].z << (u & 31)) << (uint(min(int(u), int(v))) & 31));
    break;
  }
  }
  a ^= d;
  [branch] if ((id & 7) < 1) {
    c += ((id * u) >= (b / (31u | 1)) ? array[b & 3] : max(b, a));
    a += array[uniforms[3].z & 3];
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if (a < (id & d)) { a += ((d << (id & 31)) % (0u | 2)); discard; }
    } }
  } else {
    [forcecase] switch (c & 7) {
    case 2: {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        { uint t = a; a = b; b = t; }
      } }
      break;
    }
    case 4: {
      d = uint(int((firstbithigh(b))) >> (2147483648u & 31));
      break;
    }
    case 0: {
      a = (min(d, v) & 4294967280u);
      break;
    }
    case 3: {
      c ^= (uint(min(int(a), int(394043855u))) % (3580634847u | 2));
      c = (int((d % (a | 2))) < int((d >> (557280181u & 31))) ? (countbits(uniforms[1].z)) : ((a & 3) != (u & 3) ? id : d));
      break;
    }
    default: {
      [forcecase] switch (u & 7) {
      case 7: {
        b ^= ((uniforms[1].z >> (4227845359u & 31)) - (a >= a ? id : id));
        [branch] if (int(uint(min(int(uniforms[0].z), int(v)))) >= int((v | v))) { discard; }
        break;
      }
      case 2: {
        v = (v / (2147483648u | 1));
        break;
      }
      default: {
        b += (uint(int(a) >> (d & 31)) >> (457849672u & 31));
        d += u;
        break;
      }
      case 1: {
        c = array[d & 3];
        a = (a ^ min(b, a));
        break;
      }
      case 0: {
        a = d;
        b += ((int(b) < int(d) ? a : v) - (id % (a | 2)));
        break;
      }
      }
      [branch] if (int(array[id & 3]) < int(min(b, 685367719u))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    }
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      u += (reversebits((uniforms[1].z >> (1962978076u & 31))));
      [branch] if (int((reversebits(id))) < int((id ^ a))) { break; }
      [forcecase] switch (a & 7) {
      default: {
        array[(id & 1529176005u) & 3] = ((d < a ? id : d) * 1659883837u);
        break;
      }
      case 4: {
        v = (-v);
        break;
      }
      case 1: {
        v = v;
        break;
      }
      case 6: {
        c += ((c - d) >> (uint(max(int(a), int(c))) & 31));
        break;
      }
      }
      u += max(uniforms[3].z, uint(max(int(u), int(u))));
    } }
  }
  [branch] if ((u & 3) != ((reversebits(u)) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
