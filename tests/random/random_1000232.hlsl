cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  c += ((a >= d ? id : b) - 4121780466u);
  a += ((u >> (3551707329u & 31)) + (d >> (a & 31)));
  v ^= (uint(int(v) >> (v & 31)) / (uniforms[3].z | 1));
  [branch] if (int((d >> (b & 31))) >= int((id >> (d & 31)))) {
    d += min(((a & 3) != (b & 3) ? b : b), (id + 1743657244u));
    [branch] if (((id + 1u) & 3) != (b & 3)) {
      [forcecase] switch (uint(max(int(c), int(64u))) & 7) {
      case 2: {
        c += (int((((id ^ b) & 1) == 0 ? a : c)) < int(id) ? uint(min(int(id), int(3574964175u))) : (id % (16777215u | 2)));
        break;
      }
      case 4: {
        array[(countbits(id)) & 3] = ((u / (2113920775u | 1)) % (39496535u | 2));
        break;
      }
      case 5: {
        u ^= ((u ^ uniforms[3].z) | (uniforms[3].z + 32u));
        break;
      }
      case 1: {
        [branch] if (((d & 3) != (b & 3) ? uniforms[3].z : c) >= (b - id)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        b += d;
        break;
      }
      case 3: {
        d += (reversebits(uint(min(int(u), int(b)))));
        break;
      }
      }
    }
    u = (((u / (2951482132u | 1)) & 3) != ((u << (16777215u & 31)) & 3) ? (uniforms[0].z >> (5u & 31)) : uint(int(v) >> (2194880735u & 31)));
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if (int((~d)) >= int((((u ^ d) & 1) == 0 ? v : a))) { c ^= ((id << (c & 31)) + 3296128277u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if ((uniforms[2].z | i0) < uniforms[v & 3].w) {
        u += uint(int(min(i0, 7u)) >> (4137215279u & 31));
        array[d & 3] = uint(max(int((b + 2342221562u)), int(2068537371u)));
        [branch] if ((id & 7) < 3) { u = u; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } else {
        c = array[a & 3];
        b ^= (countbits(uint(min(int(id), int(65u)))));
      }
    } }
  } else {
    u = ((((-u) ^ (uniforms[0].z >> (2147483648u & 31))) & 1) == 0 ? v : (v & 1u));
    { uint t = c; c = d; d = t; }
    u += ((u >> (u & 31)) << (uint(int(uniforms[2].z) >> (64u & 31)) & 31));
  }
  u += u;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 28) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 5) % 42];
  result[id] = r;
}
