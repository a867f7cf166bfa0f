cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if ((c | 5u) < (c + v)) { continue; }
  } }
  d ^= (min(d, 16u) + 1u);
  { precise uint t = id; a = t; }
  [forcecase] switch ((int(c) >= int(id) ? d : a) & 7) {
  case 5:
  default: {
    a = max((id * u), b);
    break;
  }
  case 6: {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      { precise uint t = max(uint(int(float(d))), (b >> (65u & 31))); c ^= t; }
      d = uint(max(int(uniforms[3].z), int(1u)));
    } }
    [branch] if ((d ^ 255u) >= (id ^ 2298991546u)) {
      [forcecase] switch ((uniforms[0].z * u) & 7) {
      case 4:
      case 0: {
        c += ((v | 65u) / (641u | 1));
        b += array[(d >> (id & 31)) & 3];
        break;
      }
      case 3: {
        [branch] if ((int(d) < int(d) ? a : c) < u) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        c ^= b;
        break;
      }
      default: {
        [branch] if (((array[id & 3] ^ (b + 3u)) & 1) == 0) { { precise uint t = id; c = t; } discard; }
        { precise uint t = uint(int(u) >> ((~a) & 31)); d += t; }
        break;
      }
      }
    }
    break;
  }
  case 0: {
    d += (uint(int(b) >> (1898520655u & 31)) + 272077826u);
    [forcecase] switch (max(id, 2147483647u) & 7) {
    case 1: {
      { precise uint t = ((uint(max(int(v), int(id))) & 3) != ((uint(abs(int(c)))) & 3) ? (c / (304264752u | 1)) : array[b & 3]); c = t; }
      { precise uint t = ((d ^ c) >= (id ^ 2147483648u) ? (c * a) : (id - a)); c += t; }
      break;
    }
    case 6: {
      a += (((d & 3) != (b & 3) ? a : id) + 2147483648u);
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        b = uint(min(int(id), int(1939961165u)));
      } }
      break;
    }
    case 3:
    case 2: {
      [branch] if ((((v | u) ^ min(uniforms[1].z, 3u)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      { precise uint t = max((b / (a | 1)), (a + 641u)); d = t; }
      break;
    }
    default: {
      [branch] if ((c >> (c & 31)) < array[c & 3]) {
        u = (uint(int(v) >> (uniforms[3].z & 31)) << (64u & 31));
        { precise uint t = (-(c & a)); a ^= t; }
        a ^= ((v & id) >> (a & 31));
        { uint t = a; a = b; b = t; }
      } else {
        c ^= uint(min(int((b ^ 1736718593u)), int((c + b))));
        { precise uint t = id; a += t; }
        { precise uint t = (d * 31u); d ^= t; }
        b ^= uint(min(int(a), int(2245958850u)));
      }
      break;
    }
    case 4: {
      array[min(d, c) & 3] = (int(uint(int(d) >> (c & 31))) >= int((id & 64u)) ? uniforms[b & 3].w : (u + b));
      a += (max(id, c) % (d | 2));
      break;
    }
    }
    break;
  }
  case 4: {
    d += max(uint(int(b) >> (a & 31)), 2144849422u);
    break;
  }
  }
  [branch] if (uniforms[0].z < (firstbitlow(v))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [branch] if (d < id) {
    b += ((v | v) << (uniforms[d & 3].w & 31));
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if ((c & a) < (v >= d ? a : id)) { d = uint(min(int(array[d & 3]), int(b))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if ((b * 65u) >= (firstbithigh(v))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    } }
    [forcecase] switch ((d % (d | 2)) & 7) {
    case 7: {
      { precise uint t = (array[a & 3] >> ((~id) & 31)); a ^= t; }
      break;
    }
    case 1: {
      a = ((firstbithigh(id)) / (304930545u | 1));
      break;
    }
    case 0:
    default: {
      v ^= ((u ^ 3147373096u) & (u + uniforms[2].z));
      break;
    }
    case 6:
    case 5: {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        { uint t = d; d = c; c = t; }
        { precise uint t = array[(v ^ c) & 3]; d += t; }
        [branch] if ((id & 7) < 4) { continue; }
        b ^= (d | 5u);
      } }
      c ^= ((a << (id & 31)) + 3791639767u);
      break;
    }
    }
  } else {
    { precise uint t = ((firstbitlow(id)) ^ c); b = t; }
    d += d;
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if (int(uniforms[v & 3].w) >= int(uniforms[2].z)) { d ^= id; break; }
      [branch] if ((firstbitlow(a)) >= a) {
        v = (v * 5u);
        [branch] if (((int(b) < int(c) ? id : u) & 3) != (uniforms[uniforms[3].z & 3].w & 3)) { v ^= ((firstbitlow(i0)) / (3297921931u | 1)); discard; }
        [branch] if ((d - 255u) >= (a * 32u)) { u = i0; break; }
        c += uint(min(int(uint(max(int(c), int(2725308817u)))), int(64u)));
      } else {
        u = ((int(u) >= int(i0) ? u : v) ^ (firstbithigh(uniforms[3].z)));
      }
    } }
  }
  c ^= (max(a, b) < (d ^ 1636210736u) ? (d ^ id) : (d & 203820422u));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
