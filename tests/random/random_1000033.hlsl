cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [forcecase] switch (v & 7) {
  case 4:
  case 2: {
    { uint t = b; b = a; a = t; }
    [branch] if (typed[a & 63] >= (id >= v ? c : d)) {
      v = uniforms[3].z;
      u = (u | (v ^ uniforms[3].z));
    }
    break;
  }
  case 3: {
    u ^= uint(max(int((uniforms[3].z << (v & 31))), int((uniforms[3].z + v))));
    break;
  }
  case 6:
  case 1: {
    v ^= (u << (3097929422u & 31));
    a ^= (texels.Load(int3(b & 7, u & 7, 0)).w % ((uniforms[1].z ^ 2147483648u) | 2));
    break;
  }
  }
  c = b;
  [branch] if (int((c << (c & 31))) < int(array[b & 3])) {
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      a = (b << (uint(int(d) >> (1156618014u & 31)) & 31));
      a ^= (((c + b) & 3) != ((uint(abs(int(a)))) & 3) ? (countbits(b)) : ((c & 3) != (id & 3) ? id : u));
      [branch] if (int(a) >= int(a)) { continue; }
      [branch] if (int(max(a, 16777215u)) < int(array[id & 3])) {
        b = (int((((id ^ b) & 1) == 0 ? a : id)) >= int(array[c & 3]) ? id : (int(d) < int(id) ? b : d));
        u ^= ((((u ^ v) & 1) == 0 ? uniforms[2].z : i0) % (texels.Load(int3(uniforms[0].z & 7, uniforms[1].z & 7, 0)).x | 2));
        v ^= (uniforms[2].z | 1351041337u);
      } else {
        v = typed[(i0 << (2286059439u & 31)) & 63];
        [branch] if ((d - a) >= (d - uniforms[2].z)) { break; }
        b += uniforms[(uniforms[3].z * b) & 3].w;
        array[(firstbitlow(id)) & 3] = uint(max(int((c - 2285323890u)), int(65u)));
      }
    } }
    v ^= ((((uniforms[2].z ^ uniforms[1].z) & 1) == 0 ? v : v) < uint(max(int(u), int(v))) ? uniforms[v & 3].w : (reversebits(u)));
    [branch] if ((min(v, uniforms[3].z) & 3) != (u & 3)) {
      [branch] if (int(id) < int(min(v, a))) {
        u += ((u / (32u | 1)) >> (v & 31));
      }
      a ^= uniforms[(firstbithigh(b)) & 3].w;
      u = (countbits((v % (uniforms[0].z | 2))));
      [forcecase] switch ((u ^ uniforms[2].z) & 7) {
      case 3:
      case 1: {
        u += ((firstbitlow(v)) >> (max(u, 2645263416u) & 31));
        v = (firstbitlow(uniforms[uniforms[1].z & 3].w));
        break;
      }
      }
    }
    v ^= (uint(int(u) >> (64u & 31)) ^ 1389406462u);
  } else {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if ((((reversebits(u)) ^ (v >> (u & 31))) & 1) == 0) {
        u = uniforms[(v / (i0 | 1)) & 3].w;
        { uint t = d; d = a; a = t; }
        [branch] if (int(max(b, d)) < int(texels.Load(int3(b & 7, d & 7, 0)).x)) { continue; }
      }
      d += (min(id, b) - (a >> (u & 31)));
      [branch] if (int((c / (i0 | 1))) < int(uint(int(a) >> (c & 31)))) {
        u ^= ((countbits(u)) - (firstbitlow(i0)));
        [branch] if (((uniforms[1].z + 65535u) & 3) != ((v >> (v & 31)) & 3)) { continue; }
        v += v;
        [branch] if (((b - 3498840807u) & 3) != (b & 3)) { b = a; continue; }
      } else {
        u ^= (uniforms[1].z < (i0 >= i0 ? v : u) ? uint(max(int(v), int(644920874u))) : (uint(abs(int(i0)))));
        u = (i0 - (firstbitlow(i0)));
        c ^= c;
      }
    } }
  }
  [branch] if (int(v) < int((uniforms[3].z / (u | 1)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 12) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 7) % 42];
  result[id] = r;
}
