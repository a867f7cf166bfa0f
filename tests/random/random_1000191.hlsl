cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    c ^= (((b ^ (i0 ^ 0u)) & 1) == 0 ? uint(int(b) >> (1923546510u & 31)) : d);
    [branch] if ((((countbits(c)) ^ d) & 1) == 0) {
      [forcecase] switch ((u / (v | 1)) & 7) {
      case 5: {
        { precise uint t = u; c += t; }
        break;
      }
      case 3: {
        v += (reversebits((uniforms[0].z | i0)));
        break;
      }
      default:
      case 1: {
        array[(id >> (4294967295u & 31)) & 3] = u;
        break;
      }
      case 6:
      case 0: {
        { uint t = a; a = d; d = t; }
        break;
      }
      }
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        [branch] if (max(i1, uniforms[3].z) < (i0 << (u & 31))) { c ^= uniforms[0].z; discard; }
      } }
    } else {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        b += (reversebits(b));
        v ^= (~(v + 641u));
        { precise uint t = ((d + 4294967295u) / (3564255747u | 1)); a = t; }
      } }
      [branch] if (int((-uniforms[1].z)) >= int((~i0))) { { precise uint t = (uniforms[a & 3].w ^ (c << (4074323567u & 31))); d += t; } break; }
      [branch] if ((int(id) < int(b) ? a : u) < uint(min(int(d), int(a)))) { break; }
      d = uint(max(int(u), int(c)));
    }
    { uint t = d; d = c; c = t; }
  } }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if (int(uniforms[0].z) >= int((u >> (777431449u & 31)))) { b = uint(int((countbits(b))) >> (3323614814u & 31)); break; }
    [forcecase] switch ((~d) & 7) {
    default: {
      [branch] if (int(uniforms[u & 3].w) < int((i0 % (u | 2)))) { c += (uint(abs(int((countbits(b)))))); break; }
      [forcecase] switch ((id / (2147483648u | 1)) & 7) {
      case 5:
      case 2: {
        v ^= v;
        break;
      }
      default: {
        [branch] if ((id & 7) < 4) { c += d; discard; }
        [branch] if ((id & 7) < 5) { b ^= ((i0 << (2100098240u & 31)) ^ (b | c)); discard; }
        break;
      }
      case 1: {
        a += c;
        break;
      }
      case 0: {
        array[(int(a) >= int(b) ? d : i0) & 3] = ((int(c) < int(b) ? id : uniforms[0].z) ^ 5u);
        break;
      }
      }
      break;
    }
    case 6: {
      [branch] if (int(min(u, 2985993801u)) >= int(u)) {
        a = (firstbithigh(array[d & 3]));
        { uint t = a; a = b; b = t; }
        [branch] if (int(v) >= int((b * u))) { break; }
      } else {
        a = min((id / (b | 1)), (d & 3713119721u));
        array[c & 3] = ((id & 7) < 2 ? (id & id) : (uniforms[2].z | d));
      }
      break;
    }
    case 4: {
      [branch] if (int(a) >= int((~d))) {
        { uint t = b; b = a; a = t; }
        c = min(uint(min(int(c), int(id))), uint(max(int(d), int(2295474710u))));
        [branch] if ((id & 7) < 2) { d += (~(countbits(a))); break; }
        [branch] if ((((d - 1788490157u) ^ (c | d)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } else {
        { precise uint t = max(uint(min(int(id), int(d))), 3612899827u); c += t; }
        a += a;
        c ^= (array[u & 3] << ((u % (a | 2)) & 31));
        b = uint(max(int((d + id)), int(2550023331u)));
      }
      break;
    }
    case 3: {
      v += uniforms[0].z;
      break;
    }
    }
    a ^= (reversebits(uint(min(int(id), int(id)))));
    [branch] if (int(uniforms[2].z) < int((uniforms[0].z - 16777215u))) {
      [branch] if ((uint(abs(int(id)))) >= uint(int(b) >> (3117257772u & 31))) { a = a; break; }
      [branch] if (int((u - v)) < int(uint(max(int(u), int(792924818u))))) { break; }
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        [branch] if (int(min(c, b)) >= int(array[c & 3])) { discard; }
        b = (a & b);
        v = min((v + i1), i0);
        [branch] if (int((uniforms[2].z % (3065029853u | 2))) >= int(uint(max(int(i1), int(i0))))) { c ^= ((i0 >> (uniforms[0].z & 31)) % ((d << (d & 31)) | 2)); discard; }
      } }
    } else {
      d = (c / (array[i0 & 3] | 1));
      [branch] if (uint(int(d) >> (2147483647u & 31)) < (b % (1392548949u | 2))) {
        [branch] if ((id & 7) < 1) { { precise uint t = (a & min(a, u)); a = t; } break; }
        [branch] if (((v ^ i0) & 3) != ((uniforms[2].z << (4294967295u & 31)) & 3)) { d = i0; continue; }
      }
      [branch] if (int((a + 3443598019u)) < int(array[c & 3])) { continue; }
      c += (b | (id >> (d & 31)));
    }
  } }
  v += uniforms[min(uniforms[3].z, 3321271808u) & 3].w;
  [branch] if ((array[d & 3] & 3) != ((((c ^ a) & 1) == 0 ? d : a) & 3)) {
    v += ((firstbitlow(u)) % (562032789u | 2));
  }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if ((id & 7) < 4) { a ^= ((b + b) >> (a & 31)); continue; }
    d += min((v * 4148036253u), ((id & 7) < 2 ? u : d));
    b ^= (min(c, 5u) ^ 1028962932u);
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
