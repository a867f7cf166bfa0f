cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  v = uniforms[0].z;
  { precise uint t = uint(int(min(d, c)) >> (1330722062u & 31)); d ^= t; }
  v += (min(uniforms[2].z, 2147483647u) / (4061216501u | 1));
  { precise uint t = (uint(abs(int(uint(min(int(id), int(4294967280u))))))); b = t; }
  [forcecase] switch ((id - b) & 7) {
  case 5: {
    { precise uint t = a; a = t; }
    a ^= uint(min(int((id & id)), int(array[a & 3])));
    break;
  }
  default: {
    [forcecase] switch ((((uniforms[3].z ^ v) & 1) == 0 ? uniforms[2].z : u) & 7) {
    case 2: {
      a = c;
      break;
    }
    case 3: {
      [branch] if (int(u) < int(uniforms[3].z)) {
        { precise uint t = max(b, (c * 2739867421u)); a += t; }
      }
      break;
    }
    }
    break;
  }
  case 1: {
    { precise uint t = (uint(abs(int(d)))); b += t; }
    [branch] if ((u % (v | 2)) >= (firstbitlow(u))) {
      { precise uint t = (firstbithigh(id)); b = t; }
      [branch] if (((-b) & 3) != (uint(min(int(id), int(id))) & 3)) { { precise uint t = (((id & 7) < 1 ? a : id) / (id | 1)); b += t; } discard; }
      [forcecase] switch ((a | u) & 7) {
      case 0: {
        b ^= id;
        a = c;
        break;
      }
      case 5: {
        [branch] if ((uint(int(u) >> (1u & 31)) & 3) != (min(uniforms[0].z, 4294967295u) & 3)) { discard; }
        break;
      }
      default: {
        c = (~(firstbitlow(c)));
        break;
      }
      case 2: {
        { precise uint t = (max(uniforms[2].z, 2147483648u) & 1287979292u); d = t; }
        break;
      }
      case 1: {
        b += min((int(b) >= int(v) ? b : c), (id + u));
        d = c;
        break;
      }
      }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        b ^= (~(countbits(id)));
        c = (uint(max(int(c), int(v))) & id);
        [branch] if ((id & 7) < 6) { discard; }
      } }
    }
    break;
  }
  case 6: {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      { precise uint t = ((uniforms[3].z >> (c & 31)) << (3314711340u & 31)); c ^= t; }
      [branch] if (int((c + c)) < int((a & v))) {
        { precise uint t = uint(max(int((((a ^ id) & 1) == 0 ? c : a)), int(asuint(clamp(3.25, -1e30, 1e30))))); b = t; }
        a = (firstbitlow((c % (u | 2))));
        [branch] if ((u >> (2010433610u & 31)) >= (a & 2u)) { break; }
      }
      [branch] if ((u | a) >= (a & 4294967280u)) { b ^= id; discard; }
    } }
    [forcecase] switch (max(b, a) & 7) {
    case 6: {
      [forcecase] switch (d & 7) {
      case 4: {
        d += ((b + c) / ((d + d) | 1));
        [branch] if ((a | c) >= (b | 3255028803u)) { a = (-array[c & 3]); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 3: {
        [branch] if (int(uint(min(int(b), int(d)))) < int((firstbitlow(id)))) { d ^= ((~a) << (2188869755u & 31)); discard; }
        { precise uint t = ((id & 255u) >= (u >= d ? b : d) ? (a + 5u) : array[u & 3]); a = t; }
        break;
      }
      case 0: {
        { precise uint t = (uint(abs(int((a | d))))); a += t; }
        break;
      }
      case 7:
      case 2: {
        { precise uint t = b; c = t; }
        break;
      }
      default: {
        { precise uint t = (int((d >> (d & 31))) < int(array[id & 3]) ? (b & u) : id); b ^= t; }
        a += ((uint(abs(int(uniforms[3].z)))) - (-id));
        break;
      }
      }
      break;
    }
    case 2: {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        { precise uint t = (int(u) < int(d) ? (a >> (id & 31)) : (c ^ 3u)); a ^= t; }
      } }
      a ^= max((b << (d & 31)), (id - 3439338216u));
      break;
    }
    case 4: {
      [branch] if ((((reversebits(c)) ^ a) & 1) == 0) {
        { uint t = b; b = a; a = t; }
        b ^= a;
        b ^= (min(id, uniforms[3].z) % ((-u) | 2));
      } else {
        array[uint(int(d) >> (2147483648u & 31)) & 3] = ((((d ^ id) & 1) == 0 ? b : c) >> ((~c) & 31));
      }
      { uint t = b; b = a; a = t; }
      break;
    }
    }
    break;
  }
  }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if ((u & 3) != ((v % (uniforms[0].z | 2)) & 3)) {
      d ^= ((a << (2591083342u & 31)) >> (uniforms[c & 3].w & 31));
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        [branch] if ((id & 7) < 5) { break; }
        [branch] if ((int(id) >= int(a) ? b : b) < (reversebits(id))) { break; }
      } }
      [branch] if (int(min(id, uniforms[2].z)) >= int((uniforms[2].z * a))) { discard; }
    } else {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        { precise uint t = uint(max((-1.0 - float(c)), (3.25 + 2.5e9))); b ^= t; }
        { precise uint t = ((d / (c | 1)) * uint(int((float(id & 0xFFFF) * 0.25)))); d = t; }
        [branch] if (((id ^ i0) & 3) != (max(d, id) & 3)) { continue; }
      } }
    }
  } }
  d = (((b | id) & 3) != (a & 3) ? (a + v) : max(c, c));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
