cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { precise uint t = max(b, 32u); a += t; }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if (((a ^ (d % (65535u | 2))) & 1) == 0) {
      [branch] if ((i0 >> (i0 & 31)) >= (v - i0)) { break; }
    } else {
      [forcecase] switch (uint(int(i0) >> (id & 31)) & 7) {
      case 5: {
        b ^= uint(int((d + 4103353301u)) >> ((b & 31u) & 31));
        [branch] if (int((((c ^ b) & 1) == 0 ? i0 : i0)) >= int((-c))) { b ^= ((c & 64u) ^ 2325537648u); break; }
        break;
      }
      default:
      case 0: {
        a += (-(d - a));
        break;
      }
      }
      c = ((countbits(a)) & array[a & 3]);
    }
  } }
  a ^= c;
  d += d;
  [forcecase] switch ((firstbithigh(uniforms[0].z)) & 7) {
  case 4: {
    c += b;
    break;
  }
  case 5: {
    [branch] if (int((uniforms[3].z / (1072154606u | 1))) >= int((uniforms[1].z - uniforms[0].z))) {
      b += ((a * c) | (a >> (id & 31)));
      [branch] if ((a >> (64u & 31)) >= uint(min(int(b), int(465468055u)))) {
        d = array[d & 3];
        b = ((uniforms[0].z & 3u) + uniforms[1].z);
        { precise uint t = (id / ((int(b) < int(c) ? v : b) | 1)); a += t; }
        b ^= uniforms[1].z;
      } else {
        c ^= d;
        b ^= uniforms[2].z;
      }
      b = uint(min(int((b >> (d & 31))), int((uniforms[2].z | 65535u))));
    } else {
      [branch] if (int((v ^ 2753949574u)) < int((v + uniforms[0].z))) {
        v += (max(v, uniforms[0].z) & ((u & 3) != (v & 3) ? v : uniforms[3].z));
        a = (d | (c ^ a));
        b += (int(array[d & 3]) < int(a) ? array[id & 3] : (b & uniforms[2].z));
        a ^= (reversebits(array[v & 3]));
      } else {
        c = ((firstbithigh(id)) << ((d << (uniforms[2].z & 31)) & 31));
      }
      [branch] if (((v ^ (u >> (uniforms[1].z & 31))) & 1) == 0) {
        a += d;
        array[id & 3] = (firstbitlow((c | 2085260275u)));
        b ^= ((uniforms[2].z ^ a) >> (650140568u & 31));
      }
      [branch] if (((uniforms[3].z / (784452479u | 1)) & 3) != (uniforms[1].z & 3)) {
        b += uint(min(int((uint(abs(int(d))))), int(id)));
        array[uint(max(int(d), int(1082945859u))) & 3] = uint(int((c >> (595385203u & 31))) >> (0u & 31));
        a = max(max(v, c), uint(int(c) >> (b & 31)));
      }
      array[max(c, id) & 3] = uniforms[d & 3].w;
    }
    break;
  }
  case 1:
  case 2: {
    [forcecase] switch ((a % (c | 2)) & 7) {
    case 3: {
      [branch] if ((v + uniforms[2].z) >= (v | u)) {
        array[(b << (65u & 31)) & 3] = (((firstbitlow(uniforms[1].z)) & 3) != ((c + a) & 3) ? array[a & 3] : (a + 1521331506u));
      } else {
        v += (firstbithigh(uniforms[2].z));
        { precise uint t = (array[c & 3] << (1373157940u & 31)); c = t; }
        d ^= u;
        d += uint(min(int((c & 16777215u)), int(443268691u)));
      }
      c += uint(min(int((b | b)), int(uint(max(int(a), int(495143230u))))));
      break;
    }
    case 2: {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        { precise uint t = c; d = t; }
      } }
      d += uint(min(int(id), int(array[b & 3])));
      break;
    }
    case 1:
    case 7: {
      { precise uint t = ((firstbitlow(c)) >> (min(a, d) & 31)); d ^= t; }
      break;
    }
    }
    break;
  }
  case 0: {
    c ^= min(id, uint(int(d) >> (c & 31)));
    break;
  }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
