// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((c | 5u) < (c + u)) { discard; }
  d ^= (min(d, 16u) + 1u);
  { precise uint t = uint(int(-0.0)); a ^= t; }
  [branch] if (((uint(abs(int(id)))) & 3) != ((uint(abs(int(d)))) & 3)) {
    [branch] if (((b * 0u) & 3) != ((firstbitlow(u)) & 3)) { b = b; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    u += (v < (~u) ? uniforms[2].z : v);
    d = b;
  } else {
    { precise uint t = uint(float(v)); a ^= t; }
    [forcecase] switch ((a << (id & 31)) & 7) {
    case 4: {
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
        [branch] if ((~id) >= u) { { precise uint t = asuint(clamp((round((float(c & 0xFFFF) * 0.25))), -1e30, 1e30)); a = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        array[uint(max(int(a), int(255u))) & 3] = (firstbithigh((u ^ 687643818u)));
        break;
      }
      }
      break;
    }
    case 7: {
      array[(id >> (3341610840u & 31)) & 3] = array[(firstbitlow(c)) & 3];
      [branch] if (int((id / (c | 1))) >= int((c / (304264752u | 1)))) { c += ((uniforms[3].z ^ 3462835746u) << (1u & 31)); discard; }
      break;
    }
    default: {
      b += d;
      break;
    }
    case 1: {
      c += (uint(max(int(c), int(1552538554u))) | id);
      b ^= ((a | v) - uint(int(v) >> (id & 31)));
      break;
    }
    }
    [branch] if (((d & 3) != (b & 3) ? a : id) < array[a & 3]) {
      b = uint(min(int(id), int(1939961165u)));
    } else {
      d += min((uniforms[3].z | id), b);
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        [branch] if ((id & 7) < 4) { u += u; discard; }
        [branch] if (((u | i0) & 3) != (uint(max(int(u), int(659851795u))) & 3)) { array[uint(max(int(u), int(id))) & 3] = (int((c ^ 1984089501u)) < int((a >> (1680439767u & 31))) ? uint(int(d) >> (c & 31)) : (d - 1u)); continue; }
        a = (reversebits((uint(abs(int(a))))));
        { precise uint t = uint(max(int(uint(int(d) >> (3146513076u & 31))), int((reversebits(d))))); a ^= t; }
      } }
      { precise uint t = ((float(d & 0xFFFF) * 0.25) != min(float(int(c)), (asfloat(b) - asfloat(a))) ? a : 126777666u); d ^= t; }
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        { precise uint t = uint(min(min(float(int(b)), float(c)), float(int(a)))); a += t; }
        array[(id << (3376178475u & 31)) & 3] = ((uint(abs(int(a)))) + (d % (16u | 2)));
        u ^= (uint(abs(int(u))));
        v = u;
      } }
    }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
