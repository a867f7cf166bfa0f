cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  a ^= array[max(a, b) & 3];
  [forcecase] switch (uniforms[3].z & 7) {
  case 4: {
    c += ((id * c) ^ (c ^ 938325060u));
    [forcecase] switch ((((u ^ uniforms[3].z) & 1) == 0 ? u : u) & 7) {
    case 5:
    case 0: {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        b ^= uint(max(int((id % (2778970929u | 2))), int(2116475811u)));
        b = (min(d, a) << (3u & 31));
        c += max((uint(abs(int(id)))), 16u);
        b ^= d;
      } }
      v ^= ((u * 3963424177u) << (uniforms[2].z & 31));
      break;
    }
    case 6:
    default: {
      [branch] if (((int(c) < int(a) ? b : d) & 3) != ((b >> (1334243266u & 31)) & 3)) {
        d ^= min(array[id & 3], (b * d));
      } else {
        a = min((c % (a | 2)), (c >> (id & 31)));
        u = (uint(abs(int(uniforms[1].z))));
      }
      b ^= ((reversebits(a)) << (3035022324u & 31));
      break;
    }
    case 4: {
      u += (uint(int(v) >> (1025464304u & 31)) / ((uniforms[1].z + 1046458752u) | 1));
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        a += a;
        d = (-i0);
        c ^= (((b + a) & 3) != (uint(int(c) >> (b & 31)) & 3) ? min(c, u) : (i0 ^ d));
      } }
      break;
    }
    }
    break;
  }
  case 7: {
    [branch] if (int((d + a)) < int(v)) {
      a ^= uint(min(int(d), int((d << (d & 31)))));
      [branch] if ((u ^ u) < min(u, 3145238157u)) {
        u ^= (uniforms[uniforms[1].z & 3].w * v);
        c = (firstbitlow((b * a)));
        v ^= uint(min(int((firstbithigh(uniforms[3].z))), int(v)));
        b ^= c;
      }
      d = ((-id) | ((id & 3) != (c & 3) ? d : b));
      [branch] if ((u / (632202653u | 1)) >= (u & u)) {
        v ^= (((v ^ max(u, u)) & 1) == 0 ? uint(max(int(u), int(uniforms[2].z))) : uint(max(int(u), int(1136617703u))));
      } else {
        v += uniforms[1].z;
        d = array[(d % (3u | 2)) & 3];
        v ^= uniforms[3].z;
      }
    }
    [branch] if ((((d % (d | 2)) ^ (uint(abs(int(id))))) & 1) == 0) {
      array[max(a, id) & 3] = uint(min(int((d < a ? b : b)), int(2473526051u)));
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        b += (uint(abs(int(a))));
      } }
    } else {
      [branch] if (((v ^ (v & v)) & 1) == 0) {
        [branch] if (int(min(id, 3522363672u)) >= int((id - 684983262u))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        d += (uint(abs(int((id % (c | 2))))));
        u += ((uniforms[0].z * v) << (uniforms[u & 3].w & 31));
        v = uint(max(int(u), int(1736051086u)));
      }
      b = (id << (2514569057u & 31));
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        [branch] if ((uint(int(i0) >> (2u & 31)) & 3) != ((u | uniforms[1].z) & 3)) { u ^= uniforms[3].z; break; }
        [branch] if (int((uniforms[2].z >> (u & 31))) >= int(uniforms[i0 & 3].w)) { array[(a / (d | 1)) & 3] = max(id, min(id, 1686143757u)); break; }
        v ^= (max(i0, u) ^ 641u);
        v = (uniforms[v & 3].w % ((firstbithigh(i0)) | 2));
      } }
    }
    break;
  }
  case 3: {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if ((id | i0) >= (id >= b ? id : a)) {
        u ^= ((uniforms[2].z + 1332301972u) * v);
        c ^= v;
        a ^= (uint(abs(int((int(c) >= int(id) ? a : d)))));
      } else {
        [branch] if (((((i0 ^ u) & 1) == 0 ? u : i0) & 3) != (u & 3)) { continue; }
        v = v;
        v = (uniforms[3].z + uint(max(int(uniforms[0].z), int(2652810075u))));
        [branch] if (int(uint(max(int(u), int(i0)))) >= int((v * u))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
      u = (uint(min(int(uniforms[3].z), int(uniforms[2].z))) * i0);
    } }
    break;
  }
  default: {
    c += (min(b, a) ^ 65u);
    break;
  }
  }
  b = (countbits(uint(int(u) >> (641u & 31))));
  d ^= (int(d) >= int(id) ? uniforms[2].z : (id | 363578668u));
  u = uniforms[1].z;
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    u = (~uniforms[3].z);
    u ^= uint(min(int((u << (i0 & 31))), int((u >> (u & 31)))));
    u = i0;
  } }
  u += uniforms[0].z;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 23) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 4) % 42];
  result[id] = r;
}
