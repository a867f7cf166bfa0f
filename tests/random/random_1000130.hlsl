cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((v + u) < uniforms[v & 3].w) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [branch] if ((((u >> (2514484384u & 31)) ^ min(uniforms[3].z, 4294967280u)) & 1) == 0) {
    [branch] if (((uniforms[1].z ^ 2147483648u) & 3) != ((uniforms[0].z / (uniforms[3].z | 1)) & 3)) {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        a += u;
        b = min(b, c);
      } }
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        [branch] if (int((u << (v & 31))) >= int(v)) { b = b; continue; }
        d += ((id - 1173064716u) + 617492713u);
        [branch] if (int((b + 32u)) < int((uint(abs(int(a)))))) { a ^= (id % (3001752314u | 2)); break; }
        a += ((b | id) & 65u);
      } }
      [forcecase] switch ((reversebits(uniforms[3].z)) & 7) {
      case 6: {
        b += (id << ((u & 1u) & 31));
        a = uint(min(int((int(c) < int(a) ? id : u)), int(4172889431u)));
        break;
      }
      case 3: {
        [branch] if (id >= (a >> (d & 31))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
      v += u;
    } else {
      d ^= (firstbithigh((a & b)));
      { uint t = a; a = d; d = t; }
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        b ^= (reversebits((b + b)));
        [branch] if ((u ^ 16u) >= (uniforms[2].z & 31u)) { break; }
      } }
    }
  } else {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [branch] if (int(b) < int((d | v))) { continue; }
      [branch] if (array[b & 3] < c) {
        [branch] if (u < (~v)) { break; }
        b = uint(max(int((d % (2147483647u | 2))), int(uint(max(int(c), int(2140809983u))))));
        a += min((int(b) >= int(d) ? a : id), (d - 1024985693u));
        b = v;
      }
      b = (uint(max(int(c), int(3782205277u))) | (id - a));
    } }
  }
  [branch] if (int(max(b, uniforms[1].z)) >= int((d << (id & 31)))) {
    array[id & 3] = ((((d / (uniforms[3].z | 1)) ^ (a * 2147483647u)) & 1) == 0 ? (d * 1596933945u) : array[d & 3]);
    v ^= max(uint(min(int(uniforms[2].z), int(v))), 1398586781u);
    [forcecase] switch ((v >= uniforms[2].z ? uniforms[3].z : uniforms[2].z) & 7) {
    case 1: {
      d = ((c ^ 1895924057u) << (u & 31));
      break;
    }
    case 2: {
      u = v;
      break;
    }
    }
    d ^= max(min(b, 812531685u), (d - c));
  } else {
    d = ((d * 1155363862u) + 2177361854u);
    [branch] if ((id & 7) < 1) {
      u = uint(max(int(max(v, uniforms[1].z)), int(907069079u)));
      c ^= uint(min(int(min(c, d)), int(uint(max(int(v), int(2567856115u))))));
    }
    u ^= ((uniforms[3].z | 4294967280u) << (uint(int(u) >> (3332373310u & 31)) & 31));
    c ^= (uint(max(int(a), int(b))) | max(d, 5u));
  }
  [branch] if (uniforms[0].z >= (v / (v | 1))) { u ^= ((firstbitlow(v)) & 3935109870u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  b ^= uint(int(a) >> (3u & 31));
  d = (b & 6428310u);
  [branch] if ((uint(min(int(v), int(u))) & 3) != ((uniforms[2].z & v) & 3)) {
    d = uint(int(uint(int(a) >> (id & 31))) >> (a & 31));
    u = ((u | uniforms[2].z) & max(v, 2527574244u));
    v = ((v | 2270788683u) + (v * 1722847975u));
    c ^= u;
  } else {
    [forcecase] switch ((d / (7u | 1)) & 7) {
    case 6:
    case 5: {
      [branch] if (int((a % (2u | 2))) >= int((d % (a | 2)))) {
        d += (min(id, id) * (d + 3355985668u));
        v += v;
        b = min(id, 2921996665u);
        u = uint(int(uniforms[uniforms[1].z & 3].w) >> (2u & 31));
      } else {
        b ^= (firstbithigh((a << (2410336938u & 31))));
      }
      [forcecase] switch (b & 7) {
      case 6: {
        v ^= (uint(min(int(v), int(uniforms[0].z))) - 2567005308u);
        break;
      }
      case 1: {
        [branch] if (int(a) >= int(array[b & 3])) { u = v; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        u ^= uniforms[2].z;
        break;
      }
      case 4: {
        c += ((firstbitlow(c)) & 1313248369u);
        a = uint(min(int((id + d)), int(2u)));
        break;
      }
      default: {
        d ^= d;
        u += (max(v, v) < uniforms[0].z ? uint(int(v) >> (2980704898u & 31)) : (v | 2212454148u));
        break;
      }
      case 7: {
        d = (uint(max(int(u), int(a))) + (-b));
        break;
      }
      }
      break;
    }
    default:
    case 4: {
      [branch] if (int(uint(int(u) >> (v & 31))) >= int(max(v, uniforms[0].z))) {
        [branch] if (min(id, a) >= (uint(abs(int(d))))) { v += ((u % (3394752803u | 2)) / ((u % (v | 2)) | 1)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        array[b & 3] = (min(b, id) / (max(id, 40181480u) | 1));
        c += (b % ((u | 1351611560u) | 2));
        c = (id * 177161133u);
      }
      [branch] if (int(((id & 3) != (id & 3) ? c : u)) < int(uint(int(a) >> (c & 31)))) {
        a = a;
        array[(uniforms[3].z / (c | 1)) & 3] = (-(a >> (b & 31)));
        [branch] if (((v >> (u & 31)) & 3) != (uint(max(int(uniforms[0].z), int(1836488251u))) & 3)) { b = a; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      break;
    }
    }
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      u = (i0 >= (((uniforms[2].z ^ u) & 1) == 0 ? u : uniforms[0].z) ? (uniforms[3].z - v) : (u * u));
    } }
    array[id & 3] = ((d ^ b) << (124685827u & 31));
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
