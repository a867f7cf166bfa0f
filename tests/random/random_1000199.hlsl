cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  v = min((~v), 16777215u);
  a = ((a / (c | 1)) << (7u & 31));
  [branch] if ((c & 3) != (min(a, c) & 3)) {
    [forcecase] switch ((u * u) & 7) {
    case 0: {
      c += (c + (id % (id | 2)));
      break;
    }
    case 4:
    case 3:
    case 5: {
      u ^= (int(uint(int(v) >> (1448287422u & 31))) >= int(v) ? (uniforms[3].z * 1807642307u) : (uint(abs(int(u)))));
      break;
    }
    case 7: {
      [forcecase] switch (((id & 7) < 5 ? c : d) & 7) {
      case 4: {
        v ^= min((int(v) >= int(v) ? v : v), 2812565795u);
        { uint t = a; a = d; d = t; }
        break;
      }
      case 2: {
        array[uniforms[d & 3].w & 3] = max((c | 987429555u), 2662754604u);
        [branch] if (array[a & 3] < ((id & 7) < 5 ? d : a)) { c += (id % (16777215u | 2)); discard; }
        break;
      }
      case 6:
      default: {
        [branch] if (int(uint(max(int(v), int(uniforms[0].z)))) < int(uint(min(int(v), int(16777215u))))) { v = uint(min(int((u % (248506064u | 2))), int((int(v) >= int(u) ? v : u)))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        v ^= ((v + v) % (865734510u | 2));
        break;
      }
      }
      d = uint(min(int((b - 64u)), int((b * d))));
      break;
    }
    }
    [branch] if (int((id >> (2635017195u & 31))) >= int(min(id, uniforms[3].z))) { discard; }
    [branch] if ((((reversebits(v)) ^ uint(max(int(uniforms[0].z), int(uniforms[1].z)))) & 1) == 0) {
      b ^= ((id >> (32u & 31)) & (u << (3552297747u & 31)));
      [branch] if (int(array[d & 3]) < int(v)) {
        { uint t = a; a = c; c = t; }
        c ^= uint(max(int(uint(max(int(u), int(c)))), int((a ^ c))));
      }
    }
  } else {
    [branch] if (((v + 31u) & 3) != (u & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  }
  c ^= (countbits(uniforms[c & 3].w));
  [forcecase] switch ((b % (id | 2)) & 7) {
  default:
  case 2: {
    c += (((id & 7) < 2 ? b : c) + 4141560949u);
    break;
  }
  case 4: {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if ((id & 7) < 6) { continue; }
      v = ((i0 >> (v & 31)) >= (countbits(uniforms[1].z)) ? (i0 << (u & 31)) : uniforms[u & 3].w);
      [branch] if ((d << (d & 31)) < (b | d)) {
        u = (max(u, v) * uint(min(int(v), int(uniforms[3].z))));
        [branch] if (((v & 64u) & 3) != ((a / (b | 1)) & 3)) { d = (uint(int(c) >> (v & 31)) % ((b << (7u & 31)) | 2)); continue; }
      }
    } }
    u += ((u | v) ^ (uniforms[1].z < uniforms[0].z ? uniforms[1].z : uniforms[3].z));
    break;
  }
  case 0: {
    v = v;
    [branch] if (int((uniforms[2].z + v)) < int(u)) {
      [branch] if (int(uint(min(int(id), int(1087872514u)))) >= int(b)) {
        { uint t = d; d = c; c = t; }
        array[min(d, a) & 3] = (a | array[b & 3]);
      } else {
        b += u;
        u = u;
      }
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        [branch] if ((d << (b & 31)) >= uint(max(int(id), int(170940128u)))) { break; }
        array[(c ^ id) & 3] = ((id >= a ? id : d) / (4128894750u | 1));
        array[((id & 7) < 6 ? b : d) & 3] = ((c % (0u | 2)) | (b >> (65u & 31)));
      } }
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        v ^= ((int(u) >= int(v) ? v : u) - (~i0));
        [branch] if ((((v + u) ^ (i0 / (v | 1))) & 1) == 0) { u += max((i0 << (7u & 31)), 2169151460u); break; }
        c += uint(min(int((u | v)), int(d)));
        [branch] if (int(uniforms[3].z) >= int((u + v))) { b = uint(max(int(((a & 3) != (c & 3) ? b : i0)), int(4289091217u))); break; }
      } }
      [branch] if ((b >> (id & 31)) < (u - 859611564u)) {
        v ^= uint(min(int((firstbithigh(v))), int((uniforms[3].z | 1019909171u))));
        v = min((u << (v & 31)), (v % (v | 2)));
        v ^= min((uniforms[2].z << (641u & 31)), 1292346795u);
        { uint t = d; d = b; b = t; }
      } else {
        a ^= max(uint(int(d) >> (uniforms[3].z & 31)), 4184485506u);
        d = ((a & 762570662u) + (id >> (5u & 31)));
        c = (uint(abs(int(uint(int(c) >> (1788935721u & 31))))));
        v ^= ((u + uniforms[1].z) / (2212273785u | 1));
      }
    }
    break;
  }
  }
  [branch] if ((((d - b) ^ (d - c)) & 1) == 0) {
    d ^= uniforms[(((c ^ a) & 1) == 0 ? c : b) & 3].w;
    b ^= c;
    d += (uniforms[d & 3].w ^ ((id & 3) != (a & 3) ? uniforms[3].z : a));
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
