cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  c ^= (-(a ^ 4224670684u));
  [branch] if (((uint(max(int(b), int(a))) ^ (d >= id ? b : id)) & 1) == 0) {
    v = u;
    [branch] if ((id & 7) < 4) { discard; }
    [branch] if (((((b ^ a) & 1) == 0 ? id : id) & 3) != (v & 3)) {
      b = min((b / (c | 1)), (id + d));
    }
  } else {
    v = uint(min(int((v & 4294967280u)), int(u)));
    [branch] if ((a << (a & 31)) >= (d % (v | 2))) {
      a ^= ((a + a) * c);
    }
    [branch] if (((array[c & 3] ^ (c & id)) & 1) == 0) {
      [forcecase] switch ((a >> (d & 31)) & 7) {
      case 5: {
        b = (uniforms[2].z - uint(max(int(d), int(id))));
        a ^= ((a - 255u) % (1671131096u | 2));
        break;
      }
      case 7: {
        u = (firstbitlow((int(uniforms[0].z) >= int(u) ? uniforms[2].z : uniforms[1].z)));
        break;
      }
      case 0: {
        b = d;
        { uint t = b; b = c; c = t; }
        break;
      }
      case 1: {
        d ^= (uint(min(int(u), int(d))) ^ 2147483647u);
        u += ((uniforms[2].z + 2568029951u) ^ 3248334032u);
        break;
      }
      case 6: {
        a += ((firstbithigh(b)) - 3019083949u);
        c ^= a;
        break;
      }
      }
      array[max(a, 16777215u) & 3] = (reversebits(a));
      a += min((a / (3612827117u | 1)), 350848171u);
    } else {
      d = max((b - 4294967280u), uint(min(int(d), int(1928049081u))));
      [branch] if ((uint(abs(int(a)))) >= a) {
        a ^= uint(max(int((id >= uniforms[0].z ? c : c)), int(920500281u)));
      } else {
        b = (d << ((-a) & 31));
        c ^= d;
      }
    }
    [forcecase] switch ((uniforms[1].z % (u | 2)) & 7) {
    case 3: {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        d ^= a;
        u += (int((v / (i0 | 1))) < int(uint(int(i0) >> (v & 31))) ? uniforms[3].z : (v - 1842670596u));
        array[((id & 3) != (b & 3) ? c : b) & 3] = ((c % (1u | 2)) << (65535u & 31));
      } }
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        b ^= (firstbithigh(uint(max(int(d), int(c)))));
      } }
      break;
    }
    case 1: {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        v ^= uint(min(int((reversebits(u))), int(1155609879u)));
      } }
      u += (u | (uniforms[3].z >> (3402251672u & 31)));
      break;
    }
    default:
    case 4: {
      [forcecase] switch ((d * id) & 7) {
      default: {
        v ^= (max(u, u) % (2799545084u | 2));
        break;
      }
      case 5: {
        { uint t = c; c = b; b = t; }
        d ^= a;
        break;
      }
      case 7: {
        [branch] if ((u < uniforms[3].z ? u : u) >= (v ^ u)) { discard; }
        break;
      }
      case 1: {
        v ^= ((uniforms[2].z & v) >> (uint(int(uniforms[1].z) >> (uniforms[1].z & 31)) & 31));
        break;
      }
      }
      d = (d < (a + 2886214715u) ? b : (-d));
      break;
    }
    case 6: {
      v += ((u & 3) != (uint(min(int(v), int(uniforms[2].z))) & 3) ? (uniforms[0].z % (u | 2)) : v);
      a ^= ((id + id) / (534380953u | 1));
      break;
    }
    }
  }
  [branch] if (uniforms[0].z < uniforms[1].z) {
    [branch] if (((uint(max(int(u), int(uniforms[0].z))) ^ (countbits(u))) & 1) == 0) {
      array[array[c & 3] & 3] = (int((v * 568219284u)) >= int(uint(min(int(b), int(uniforms[1].z)))) ? uint(int(c) >> (2202428687u & 31)) : min(a, 4294967295u));
      c += (~uniforms[a & 3].w);
      [branch] if ((id & 7) < 4) {
        u ^= u;
        d ^= uniforms[(id / (0u | 1)) & 3].w;
        c ^= id;
        d = uint(int(uint(max(int(c), int(a)))) >> (1256465695u & 31));
      } else {
        v = uniforms[uniforms[0].z & 3].w;
        { uint t = a; a = d; d = t; }
      }
    }
    [forcecase] switch (d & 7) {
    case 7: {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        u ^= uint(max(int(uint(min(int(v), int(u)))), int(uint(int(u) >> (u & 31)))));
        d ^= ((v | d) >> (1u & 31));
        c = c;
      } }
      break;
    }
    case 1:
    default: {
      array[uint(max(int(a), int(c))) & 3] = (firstbithigh(uint(max(int(b), int(v)))));
      [forcecase] switch (u & 7) {
      default:
      case 1: {
        b += array[d & 3];
        { uint t = a; a = d; d = t; }
        break;
      }
      case 0: {
        u ^= uniforms[1].z;
        b ^= ((c & 3) != ((id / (1386385836u | 1)) & 3) ? (c + v) : (uint(abs(int(c)))));
        break;
      }
      }
      break;
    }
    case 5: {
      [branch] if (int((uniforms[1].z + u)) < int((uniforms[3].z + 65535u))) {
        v ^= ((uint(abs(int(v)))) | uniforms[uniforms[3].z & 3].w);
        d += uniforms[(a << (a & 31)) & 3].w;
        v ^= (uniforms[0].z << (31u & 31));
      } else {
        a ^= (v ^ (v | u));
        v ^= (u * ((u & 3) != (v & 3) ? u : u));
        { uint t = c; c = a; a = t; }
        b ^= uint(int((a * a)) >> (b & 31));
      }
      break;
    }
    case 4: {
      a = uint(int((c >> (2u & 31))) >> ((id >> (528630885u & 31)) & 31));
      break;
    }
    }
    b = uint(max(int(uniforms[c & 3].w), int(31u)));
    d ^= (min(d, b) & uint(int(d) >> (u & 31)));
  } else {
    [branch] if ((u & 233705610u) >= (v >> (uniforms[2].z & 31))) {
      [branch] if ((d & 3) != ((c * 2767434805u) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        d ^= ((a ^ b) + id);
        b = min(array[id & 3], (uniforms[2].z >> (5u & 31)));
        v ^= min(((v & 3) != (uniforms[2].z & 3) ? u : u), 3414159709u);
      } }
      v += (uint(max(int(uniforms[3].z), int(uniforms[2].z))) >> (115948511u & 31));
    }
    d ^= id;
    [branch] if ((v - u) >= uint(int(uniforms[2].z) >> (2024472362u & 31))) {
      d ^= d;
      [branch] if (int((firstbitlow(u))) >= int((u + uniforms[3].z))) {
        b ^= ((a / (b | 1)) >> (2183590980u & 31));
        v += uniforms[2].z;
      } else {
        d ^= ((id % (a | 2)) & (uniforms[1].z / (7u | 1)));
        v ^= (firstbithigh(min(u, uniforms[3].z)));
      }
    } else {
      d += (uint(int(id) >> (b & 31)) - d);
      d = (b / (1u | 1));
      c += uint(int(min(id, c)) >> (uint(int(a) >> (16u & 31)) & 31));
      [branch] if ((a & 3) != ((countbits(uniforms[1].z)) & 3)) {
        u += (uniforms[2].z < (uniforms[2].z * v) ? uniforms[v & 3].w : (u % (v | 2)));
        v += uint(max(int(uniforms[v & 3].w), int((v & v))));
        array[array[d & 3] & 3] = uint(min(int(b), int(uint(max(int(c), int(1025090328u))))));
        u ^= u;
      }
    }
    v += min(min(v, u), uniforms[3].z);
  }
  array[uint(max(int(d), int(728211270u))) & 3] = ((firstbitlow(d)) / ((a ^ id) | 1));
  [forcecase] switch (uniforms[uniforms[3].z & 3].w & 7) {
  case 2: {
    [branch] if ((id & 7) < 5) {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        a += array[uint(int(v) >> (a & 31)) & 3];
        u ^= v;
        a ^= (uint(max(int(a), int(526089095u))) & uint(max(int(id), int(d))));
      } }
      d += (uint(min(int(b), int(id))) - max(id, d));
    } else {
      [branch] if (int(uint(int(b) >> (id & 31))) < int((u >> (id & 31)))) { v += (((uniforms[0].z | 3623656808u) & 3) != ((reversebits(uniforms[3].z)) & 3) ? uniforms[0].z : u); discard; }
      [branch] if ((v / (v | 1)) < (u & 688315820u)) { discard; }
      [forcecase] switch ((u ^ v) & 7) {
      case 6: {
        v += (uniforms[3].z * uniforms[2].z);
        break;
      }
      case 2: {
        array[d & 3] = (uint(max(int(d), int(2273350176u))) ^ 4294967295u);
        b += a;
        break;
      }
      default: {
        a += ((d / (3992410060u | 1)) - 2256771433u);
        break;
      }
      case 1:
      case 7: {
        { uint t = b; b = c; c = t; }
        break;
      }
      case 5: {
        [branch] if (((id / (id | 1)) & 3) != ((b & 3821433467u) & 3)) { b = v; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
    }
    [branch] if ((v / (65535u | 1)) >= (uniforms[1].z & v)) {
      d += c;
      u = v;
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        u = (firstbitlow(uint(min(int(u), int(uniforms[0].z)))));
        [branch] if (int((firstbitlow(a))) >= int((c << (c & 31)))) { d ^= max((d & 32u), (i0 >= id ? c : d)); continue; }
      } }
    }
    break;
  }
  case 3:
  case 5: {
    a ^= u;
    break;
  }
  case 6: {
    b ^= (array[id & 3] & (a * id));
    [forcecase] switch (array[b & 3] & 7) {
    case 6: {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        v = u;
        [branch] if (int(uint(min(int(c), int(2715954433u)))) < int(uint(max(int(d), int(id))))) { array[array[i0 & 3] & 3] = a; discard; }
        u ^= uniforms[(i0 * 428305967u) & 3].w;
      } }
      b += b;
      break;
    }
    case 3:
    default: {
      d ^= (uint(min(int(u), int(v))) << (65u & 31));
      break;
    }
    case 5: {
      v = min(uint(max(int(v), int(64u))), v);
      break;
    }
    case 4: {
      array[uint(int(uniforms[1].z) >> (v & 31)) & 3] = ((c >> (v & 31)) % (32u | 2));
      break;
    }
    case 2: {
      [branch] if ((id & 7) < 5) { discard; }
      break;
    }
    }
    break;
  }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
