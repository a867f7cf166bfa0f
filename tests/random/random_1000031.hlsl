cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  d ^= a;
  c += c;
  v ^= uniforms[v & 3].w;
  { uint t = b; b = a; a = t; }
  [branch] if ((uniforms[3].z & uniforms[0].z) < uint(min(int(uniforms[1].z), int(uniforms[1].z)))) {
    v = ((u - uniforms[2].z) % (uniforms[1].z | 2));
    u = uint(min(int(u), int(16u)));
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if (int((d >= d ? id : c)) >= int((b << (c & 31)))) {
        d += array[uint(max(int(b), int(4294967280u))) & 3];
        v ^= (~i0);
        [branch] if (((max(v, a) ^ (countbits(d))) & 1) == 0) { b = (uint(abs(int((uniforms[1].z * id))))); discard; }
      } else {
        u ^= v;
      }
    } }
  } else {
    v += uint(max(int(uint(min(int(u), int(u)))), int(uint(min(int(v), int(3584312885u))))));
    b += (id - 1602240440u);
    [forcecase] switch ((reversebits(c)) & 7) {
    case 2: {
      [branch] if (int((d >> (a & 31))) < int((reversebits(d)))) {
        { uint t = a; a = c; c = t; }
        v = (uniforms[3].z - uniforms[v & 3].w);
        d ^= ((-id) ^ (a - 1794646506u));
      } else {
        b ^= d;
      }
      [branch] if (int(uint(min(int(a), int(id)))) < int((firstbithigh(c)))) { discard; }
      break;
    }
    case 5: {
      a = a;
      break;
    }
    default: {
      c ^= id;
      break;
    }
    }
    a ^= (min(a, 2317811804u) | 3234166242u);
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [forcecase] switch (id & 7) {
  case 1: {
    [forcecase] switch (uint(min(int(a), int(id))) & 7) {
    case 7: {
      u = u;
      break;
    }
    case 1: {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if ((((c % (245865607u | 2)) ^ array[c & 3]) & 1) == 0) { a += (a % ((d + d) | 2)); break; }
        v ^= uniforms[0].z;
      } }
      break;
    }
    case 4: {
      [branch] if ((d / (b | 1)) >= (-b)) {
        a ^= min(b, 1990396315u);
        u ^= (uint(int(u) >> (v & 31)) % (uniforms[0].z | 2));
      }
      u ^= (uniforms[v & 3].w | (uniforms[1].z + v));
      break;
    }
    case 0: {
      a ^= max((u & 3776634578u), 214979455u);
      [branch] if (int((v / (1659259143u | 1))) >= int(uniforms[3].z)) {
        d += (firstbithigh((d | d)));
        a ^= (uint(int(b) >> (1016304032u & 31)) % (3946185163u | 2));
      } else {
        u += v;
      }
      break;
    }
    }
    v += u;
    break;
  }
  case 0: {
    u = uniforms[2].z;
    [forcecase] switch ((a + b) & 7) {
    case 5: {
      [branch] if ((uniforms[uniforms[1].z & 3].w & 3) != ((v & u) & 3)) {
        u = max((uniforms[2].z * v), 2065028374u);
        b = (-((id & 7) < 4 ? a : c));
      }
      break;
    }
    case 7: {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        array[(reversebits(d)) & 3] = b;
      } }
      { uint t = d; d = b; b = t; }
      break;
    }
    default: {
      b += ((d - 2147483647u) - uniforms[0].z);
      break;
    }
    case 4: {
      v = (uniforms[u & 3].w - 3u);
      [branch] if (((b >> (641u & 31)) & 3) != (array[b & 3] & 3)) {
        b = a;
        array[(c << (31u & 31)) & 3] = id;
      }
      break;
    }
    case 1: {
      [forcecase] switch ((uint(abs(int(c)))) & 7) {
      case 5: {
        b += ((firstbitlow(id)) | 686447382u);
        break;
      }
      case 2: {
        c = uint(int((firstbitlow(a))) >> (c & 31));
        d = id;
        break;
      }
      }
      c ^= (uint(abs(int(u))));
      break;
    }
    }
    break;
  }
  case 7:
  case 2: {
    u = (v >> (7u & 31));
    break;
  }
  default: {
    [forcecase] switch ((v >> (4282419665u & 31)) & 7) {
    case 2:
    case 5:
    default: {
      { uint t = c; c = b; b = t; }
      break;
    }
    case 6:
    case 1: {
      [branch] if ((b + 2838289371u) >= (d << (b & 31))) {
        v ^= max(v, 2u);
      } else {
        b ^= (firstbitlow((id % (u | 2))));
        d += (((uint(min(int(v), int(3747711963u))) ^ (a - b)) & 1) == 0 ? (id - uniforms[0].z) : (((c ^ u) & 1) == 0 ? uniforms[2].z : c));
      }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        d = (uint(max(int(id), int(771049631u))) < (b / (b | 1)) ? uint(int(id) >> (c & 31)) : max(u, 2178836102u));
      } }
      break;
    }
    }
    a ^= uint(min(int((~d)), int((d << (641u & 31)))));
    break;
  }
  }
  v = uniforms[(u << (uniforms[1].z & 31)) & 3].w;
  b += ((firstbitlow(u)) - (a < b ? c : a));
  [forcecase] switch (v & 7) {
  case 1: {
    [forcecase] switch ((u >> (c & 31)) & 7) {
    case 6:
    case 7: {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        v ^= (min(v, 1836301271u) / ((v >> (2147483648u & 31)) | 1));
        v ^= v;
        [branch] if (int((id + 115030498u)) >= int((int(c) >= int(a) ? c : c))) { v += uniforms[(firstbithigh(u)) & 3].w; break; }
        d ^= ((firstbithigh(a)) - uint(int(d) >> (id & 31)));
      } }
      v = ((v & 1101088454u) - 64u);
      break;
    }
    case 4: {
      b += min(max(d, b), (b % (b | 2)));
      [branch] if (((uint(min(int(id), int(a))) ^ min(c, a)) & 1) == 0) {
        d = uint(max(int(a), int(2113243716u)));
        u = uniforms[0].z;
        array[(uint(abs(int(d)))) & 3] = ((a ^ c) & d);
        u ^= uniforms[1].z;
      }
      break;
    }
    case 5: {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if (int(d) >= int((id / (b | 1)))) { b ^= (uint(abs(int((i0 << (1575050292u & 31)))))); continue; }
      } }
      [forcecase] switch ((u + 4284083423u) & 7) {
      case 7: {
        a += (-(b & id));
        d = (reversebits(u));
        break;
      }
      case 5:
      case 6: {
        c += min(d, id);
        b += b;
        break;
      }
      default: {
        d ^= min(uniforms[c & 3].w, uint(int(u) >> (d & 31)));
        v += uniforms[3].z;
        break;
      }
      }
      break;
    }
    default: {
      [branch] if ((array[a & 3] & 3) != (id & 3)) {
        array[uint(max(int(b), int(uniforms[1].z))) & 3] = (uint(int(d) >> (1613039454u & 31)) & (b + v));
        v ^= uniforms[0].z;
      }
      [branch] if (uniforms[uniforms[2].z & 3].w >= (v + 2096950519u)) {
        v += uniforms[(reversebits(uniforms[3].z)) & 3].w;
        v = ((u % (u | 2)) * uniforms[0].z);
        v = uniforms[(firstbitlow(uniforms[1].z)) & 3].w;
        c = ((reversebits(uniforms[2].z)) - (b + 3384533409u));
      } else {
        array[(c % (2312411330u | 2)) & 3] = id;
        v = (firstbithigh(uniforms[2].z));
        c += uniforms[0].z;
        a += uint(int((b * 2908800794u)) >> (array[d & 3] & 31));
      }
      break;
    }
    }
    break;
  }
  case 5: {
    u += (countbits((countbits(v))));
    u = ((u + v) | 16u);
    break;
  }
  case 0: {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if (int((firstbitlow(i0))) >= int((v - uniforms[2].z))) { break; }
      [branch] if (((uint(min(int(v), int(u))) ^ v) & 1) == 0) { continue; }
      b = ((d % (c | 2)) - a);
      [branch] if ((id & 7) < 5) { b += d; break; }
    } }
    break;
  }
  default: {
    b += uint(max(int((uniforms[2].z / (1011237446u | 1))), int((id | d))));
    a = (reversebits((-d)));
    break;
  }
  }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    u = u;
    [branch] if ((a | d) >= (firstbithigh(id))) { a ^= (countbits(array[id & 3])); break; }
  } }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if (int((v % (uniforms[2].z | 2))) < int((uniforms[2].z >> (u & 31)))) { a = ((((c << (d & 31)) ^ (c >> (1714731733u & 31))) & 1) == 0 ? (c ^ 1140615561u) : (uniforms[2].z - id)); break; }
    [branch] if ((firstbithigh(d)) < (countbits(id))) {
      [branch] if (int((c >> (4294967280u & 31))) < int(uint(min(int(c), int(b))))) { continue; }
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        b = c;
        a ^= (int(uniforms[3].z) >= int(uint(max(int(c), int(d)))) ? (uniforms[0].z / (c | 1)) : min(id, 1810670428u));
        c = uint(min(int(max(b, c)), int((id << (a & 31)))));
      } }
      [branch] if ((u * v) >= (uniforms[2].z + 804982720u)) {
        u = uint(int((int(v) >= int(v) ? i0 : uniforms[2].z)) >> ((int(uniforms[0].z) >= int(u) ? u : u) & 31));
        [branch] if ((i0 / (3299115239u | 1)) < (u & 725366111u)) { break; }
      } else {
        c = (uint(max(int(b), int(d))) << (uint(min(int(d), int(c))) & 31));
        [branch] if ((reversebits(uniforms[3].z)) < uint(int(uniforms[2].z) >> (uniforms[2].z & 31))) { c += d; break; }
      }
    }
    d ^= ((~b) | 65u);
  } }
  d = uniforms[1].z;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

struct Varyings { float4 position : SV_Position; nointerpolation uint4 values : VALUES; };
Varyings vs(uint vertex : SV_VertexID) {
  Varyings output = {float4(float2(vertex << 1 & 2, vertex & 2) * float2(2, -2) + float2(-1, 1), 0, 1), Prepare(vertex * 5 + 1)};
  return output;
}
uint4 ps(Varyings input) : SV_Target {
  float4 position = input.position;
  return Run(uint(position.y) * 7 + uint(position.x)) ^ input.values.wzyx;
}
