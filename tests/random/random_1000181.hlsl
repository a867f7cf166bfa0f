cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (((max(u, 2u) ^ v) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if ((id & 7) < 4) { break; }
  } }
  [branch] if ((((firstbithigh(v)) ^ ((u & 3) != (v & 3) ? v : u)) & 1) == 0) {
    [branch] if (int((uniforms[2].z * v)) >= int((uniforms[0].z % (4294967295u | 2)))) {
      [branch] if (((d ^ uint(min(int(c), int(1645898820u)))) & 1) == 0) {
        b ^= uint(min(int(uint(min(int(c), int(3193003991u)))), int(2u)));
        u ^= ((min(v, u) & 3) != (max(uniforms[2].z, uniforms[1].z) & 3) ? (v ^ 1973758069u) : (uniforms[3].z - 4294967280u));
        { uint t = a; a = b; b = t; }
      } else {
        u = v;
      }
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        [branch] if (((v ^ (uniforms[3].z / (2147483647u | 1))) & 1) == 0) { { precise uint t = uint(min(int((countbits(d))), int(2147483647u))); c += t; } break; }
        [branch] if (int((int(v) >= int(v) ? u : i0)) >= int(((u & 3) != (u & 3) ? uniforms[2].z : i0))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        a = ((a >> (a & 31)) / (4129620914u | 1));
      } }
      a = ((uniforms[2].z << (32u & 31)) + uint(min(int(d), int(2551739273u))));
    } else {
      [branch] if (((u >> (u & 31)) & 3) != (u & 3)) {
        b += uint(max(int(min(a, b)), int((id << (255686566u & 31)))));
        { uint t = d; d = a; a = t; }
      } else {
        array[(d * 4191930029u) & 3] = ((firstbitlow(id)) * 459841840u);
        c += (id - (a * c));
      }
      [branch] if (((uniforms[1].z ^ (uniforms[0].z << (v & 31))) & 1) == 0) {
        c ^= array[array[a & 3] & 3];
      } else {
        u ^= v;
        b += (int((c ^ d)) < int(d) ? id : (c - 5u));
      }
      { precise uint t = (d & d); c ^= t; }
    }
    { precise uint t = ((firstbitlow(b)) % (3u | 2)); b += t; }
  }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if (int((id - 641u)) < int((d * uniforms[1].z))) {
      c ^= array[uint(max(int(d), int(u))) & 3];
      [branch] if (int(uniforms[v & 3].w) < int((v & 1605206036u))) {
        c = a;
        d = (int(array[b & 3]) < int(min(b, id)) ? (id < id ? id : a) : (d + id));
        [branch] if (int(uint(max(int(a), int(b)))) >= int((d % (2779046107u | 2)))) { continue; }
      } else {
        { precise uint t = min(uint(int(c) >> (v & 31)), 1228036557u); d = t; }
        a = (id ^ uniforms[0].z);
      }
    } else {
      { precise uint t = (a << (745981411u & 31)); b ^= t; }
      c = (uint(min(int(b), int(2644853923u))) + b);
      [branch] if (int((c % (255u | 2))) < int(a)) { continue; }
    }
    a += (min(v, c) % (4294967295u | 2));
  } }
  d = array[(a & d) & 3];
  [branch] if ((v + 65535u) < d) {
    [forcecase] switch (b & 7) {
    default: {
      d ^= uint(min(int((b & b)), int((c * a))));
      break;
    }
    case 7: {
      a += (a << ((b >> (1986973426u & 31)) & 31));
      b = c;
      break;
    }
    case 4:
    case 3: {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        d = (max(v, b) / (2884255641u | 1));
        b ^= ((uniforms[1].z < id ? c : b) + 3875008000u);
        d += min(u, 3881998610u);
      } }
      array[(b * v) & 3] = (d / (3099461379u | 1));
      break;
    }
    }
    d += ((a & 16u) | 3469611518u);
    array[c & 3] = b;
    { precise uint t = uint(min(((float(b & 0xFFFF) * 0.25) - float(int(c))), (float(u & 0xFFFF) * 0.25))); a = t; }
  }
  { precise uint t = ((reversebits(a)) % ((b / (175560483u | 1)) | 2)); a ^= t; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
