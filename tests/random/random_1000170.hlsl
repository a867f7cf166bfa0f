cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  c += c;
  [branch] if ((id + uniforms[0].z) < uniforms[0].z) {
    [forcecase] switch ((u << (uniforms[3].z & 31)) & 7) {
    case 2:
    default: {
      v ^= (uint(min(int(uniforms[3].z), int(v))) ^ 2147483647u);
      break;
    }
    case 3: {
      v += (uint(min(int(u), int(uniforms[3].z))) + u);
      break;
    }
    }
    u = v;
    [branch] if (uint(int(id) >> (4294967295u & 31)) >= (uniforms[0].z + c)) {
      b ^= array[(d + b) & 3];
      [forcecase] switch (min(b, b) & 7) {
      case 4: {
        u += (uniforms[uniforms[0].z & 3].w & uniforms[3].z);
        break;
      }
      case 7: {
        d += c;
        break;
      }
      default: {
        d ^= c;
        break;
      }
      case 1: {
        d = (c >> (3376903410u & 31));
        a += (uint(max(int(b), int(16u))) ^ 1u);
        break;
      }
      }
      [branch] if (int((a ^ 65u)) >= int((c * 969280691u))) {
        u ^= v;
        c = c;
        b += (firstbitlow((id >> (2175514575u & 31))));
        array[array[c & 3] & 3] = uint(min(int(uniforms[a & 3].w), int((a / (id | 1)))));
      } else {
        u += (min(v, uniforms[0].z) + (uniforms[0].z | u));
        [branch] if ((reversebits(uniforms[2].z)) >= (u / (uniforms[2].z | 1))) { u = uniforms[uniforms[v & 3].w & 3].w; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        b ^= ((b | u) << (7u & 31));
      }
    }
  } else {
    [branch] if (int(d) >= int(c)) {
      c += array[v & 3];
      [branch] if ((id & 3) != (uniforms[id & 3].w & 3)) {
        d += a;
        v ^= (int((u - uniforms[2].z)) < int(min(uniforms[3].z, 31u)) ? (u * 4097374146u) : v);
        u ^= u;
        { uint t = d; d = a; a = t; }
      }
    } else {
      v += min((-u), (uint(abs(int(u)))));
      a ^= id;
      a += (countbits(uint(min(int(c), int(id)))));
      [branch] if ((id & 7) < 5) {
        a ^= ((b << (d & 31)) - d);
      }
    }
    a ^= (array[c & 3] / (4294967295u | 1));
    a ^= min(b, uint(max(int(a), int(c))));
    u ^= v;
  }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [forcecase] switch (array[a & 3] & 7) {
    default: {
      [branch] if (((uniforms[3].z >> (v & 31)) & 3) != ((i0 << (i0 & 31)) & 3)) {
        u ^= (min(uniforms[2].z, 3933122689u) / ((u & 4294967295u) | 1));
      }
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        [branch] if (int((c >> (u & 31))) < int((i0 * id))) { a ^= ((int(c) >= int(u) ? c : a) & (int(id) < int(d) ? c : id)); break; }
      } }
      break;
    }
    case 5:
    case 1: {
      [branch] if (uint(int(a) >> (4294967295u & 31)) >= uniforms[d & 3].w) {
        array[(-c) & 3] = (c << ((reversebits(id)) & 31));
        a = min((d << (b & 31)), 1495690122u);
      }
      [branch] if (min(uniforms[1].z, 3685160598u) < uniforms[3].z) {
        u ^= (firstbitlow((u / (i0 | 1))));
        [branch] if ((int(id) < int(id) ? i0 : d) >= (i0 - 3u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } else {
        c = ((d - 4135808990u) % ((countbits(c)) | 2));
      }
      break;
    }
    case 7:
    case 2: {
      [branch] if ((uniforms[3].z / (u | 1)) >= uniforms[uniforms[0].z & 3].w) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    }
    [branch] if (((uint(int(a) >> (3113995763u & 31)) ^ max(b, 3845316410u)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  } }
  c = ((firstbithigh(d)) * (id << (1620548782u & 31)));
  b = c;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
