cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [forcecase] switch (uint(int(u) >> (31u & 31)) & 7) {
  case 4: {
    u ^= (u % (2986310618u | 2));
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      a ^= ((uint(abs(int(d)))) & 31u);
    } }
    break;
  }
  case 7: {
    d = (reversebits((a ^ b)));
    break;
  }
  case 6: {
    [branch] if (int(uint(int(a) >> (2354879890u & 31))) >= int(uint(min(int(c), int(d))))) {
      b ^= array[(id & 0u) & 3];
    }
    [forcecase] switch (((u & 3) != (uniforms[0].z & 3) ? v : v) & 7) {
    case 7: {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        v ^= (uniforms[1].z + 3322103121u);
        b ^= uint(min(int(max(id, 2271503063u)), int(4294967295u)));
      } }
      [branch] if (int(uint(max(int(a), int(id)))) < int(min(b, 65u))) {
        c = (uint(max(int(b), int(16u))) ^ (a * 2147483648u));
        array[(b & 3212443800u) & 3] = (v << (1487207018u & 31));
      }
      break;
    }
    case 6: {
      [branch] if ((((int(c) < int(d) ? c : id) ^ uint(min(int(d), int(1640749582u)))) & 1) == 0) {
        a ^= (uniforms[b & 3].w < (a % (3236388786u | 2)) ? (c >> (a & 31)) : min(d, d));
        [branch] if (u >= (uint(abs(int(u))))) { array[v & 3] = (b / ((id / (id | 1)) | 1)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        u += v;
        c = (array[a & 3] - ((c & 3) != (a & 3) ? c : c));
      } else {
        u += uniforms[uniforms[3].z & 3].w;
        array[(a ^ 1625630623u) & 3] = id;
        d += b;
      }
      [branch] if (array[id & 3] < uint(max(int(uniforms[1].z), int(321587838u)))) {
        c += ((int(u) < int(b) ? d : v) % ((b - 1888883095u) | 2));
        { uint t = a; a = c; c = t; }
        [branch] if (int(d) < int(d)) { c += uint(int((d < id ? uniforms[0].z : c)) >> ((countbits(id)) & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      break;
    }
    case 3: {
      { uint t = a; a = c; c = t; }
      [forcecase] switch ((uniforms[0].z / (id | 1)) & 7) {
      case 5: {
        b += (a % (4263606411u | 2));
        u ^= ((countbits(uniforms[0].z)) / (1201693319u | 1));
        break;
      }
      case 3:
      case 6:
      default: {
        { uint t = a; a = c; c = t; }
        break;
      }
      case 2:
      case 7: {
        array[array[v & 3] & 3] = array[(int(a) >= int(c) ? uniforms[3].z : uniforms[1].z) & 3];
        [branch] if ((id << (c & 31)) >= (a ^ d)) { d = (((c ^ uint(max(int(b), int(a)))) & 1) == 0 ? (b | uniforms[2].z) : array[a & 3]); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
      break;
    }
    }
    break;
  }
  case 2: {
    c += (uint(min(int(b), int(103421690u))) % (b | 2));
    break;
  }
  }
  d = (d / (uint(max(int(a), int(c))) | 1));
  v += (v - ((uniforms[1].z & 3) != (v & 3) ? uniforms[1].z : u));
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    a ^= a;
    { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
      { [loop] for (uint i2 = 0; i2 < (id & 3); ++i2) {
        a ^= (firstbitlow((~i2)));
        a ^= max((d * 641u), 281516965u);
        u += (uniforms[2].z | (~i1));
      } }
      a ^= (uint(int(uniforms[2].z) >> (2939307308u & 31)) % (id | 2));
      [forcecase] switch (b & 7) {
      case 4: {
        [branch] if ((int(id) >= int(id) ? b : i0) < array[a & 3]) { break; }
        break;
      }
      default: {
        [branch] if (int(b) < int(uint(int(a) >> (65535u & 31)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 3: {
        b += (((~a) & 3) != ((a >> (a & 31)) & 3) ? (((c ^ a) & 1) == 0 ? c : c) : (~id));
        break;
      }
      }
    } }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
