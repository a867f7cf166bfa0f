cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  u = uniforms[1].z;
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    c = min((b << (16u & 31)), min(c, 950754078u));
    u = max((v | 65535u), (-uniforms[2].z));
    u ^= ((((uniforms[0].z - 3835029274u) ^ uint(max(int(u), int(v)))) & 1) == 0 ? u : (v - u));
    v ^= ((uniforms[3].z + v) >= uniforms[v & 3].w ? (v / (uniforms[1].z | 1)) : v);
  } }
  [forcecase] switch ((a % (864863793u | 2)) & 7) {
  case 4: {
    b ^= (c * a);
    { uint t = b; b = c; c = t; }
    break;
  }
  default:
  case 5: {
    u += uint(min(int((-uniforms[3].z)), int(2083024222u)));
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if ((c + a) < min(uniforms[2].z, c)) { continue; }
      { uint t = d; d = c; c = t; }
      [branch] if ((id & 7) < 6) { array[(((c ^ a) & 1) == 0 ? a : u) & 3] = min(id, (reversebits(c))); continue; }
    } }
    break;
  }
  case 0: {
    [branch] if (int(b) >= int(array[v & 3])) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if (((uint(int(c) >> (id & 31)) ^ d) & 1) == 0) { d ^= ((d | uniforms[2].z) * d); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  case 3:
  case 2: {
    [branch] if (max(v, uniforms[2].z) < (u & 2u)) {
      c ^= (c >= id ? (c >> (b & 31)) : (d | 1513459637u));
      array[a & 3] = c;
      b += uint(int(id) >> ((b ^ id) & 31));
    } else {
      a += (min(a, a) < (d + 1u) ? max(d, c) : b);
      d = max((d | 32u), 2727773982u);
      u ^= min(uniforms[0].z, 2u);
      [branch] if (int((reversebits(id))) >= int((((a ^ b) & 1) == 0 ? c : c))) {
        [branch] if (int((~d)) < int(b)) { u = uint(min(int((v + uniforms[0].z)), int((int(u) >= int(v) ? u : uniforms[0].z)))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } else {
        u += min((((uniforms[2].z ^ u) & 1) == 0 ? v : v), (u / (4294967295u | 1)));
        u = uint(max(int((uniforms[0].z - v)), int(2147483648u)));
        u = ((uniforms[0].z + uniforms[3].z) % (1175088458u | 2));
        d = ((d + uniforms[2].z) * uint(min(int(d), int(4260306073u))));
      }
    }
    array[(int(v) < int(d) ? d : d) & 3] = uniforms[2].z;
    break;
  }
  }
  u ^= ((v - 2149972923u) * (firstbithigh(u)));
  [branch] if ((uniforms[0].z ^ 2308168755u) < (v + uniforms[0].z)) { a ^= (c < uniforms[0].z ? (id + u) : (b >> (673291920u & 31))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 14) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 25) % 42];
  result[id] = r;
}
