// Compiled without optimisation.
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
  a = (uint(abs(int((firstbitlow(d))))));
  { uint t = b; b = a; a = t; }
  [branch] if (typed[a & 63] >= (id >= v ? c : d)) {
    v = uniforms[3].z;
    u = (u | (v ^ uniforms[3].z));
  }
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    [branch] if (int((uniforms[2].z - i0)) < int((v + uniforms[0].z))) {
      v ^= (u << (3097929422u & 31));
      a ^= (texels.Load(int3(b & 7, u & 7, 0)).w % ((v ^ 3u) | 2));
      [branch] if (((i0 >= v ? i0 : i0) & 3) != ((uniforms[1].z | u) & 3)) { continue; }
      v += v;
    }
    [branch] if (array[c & 3] >= array[d & 3]) {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        u = (uint(abs(int((v < v ? i0 : uniforms[0].z)))));
        [branch] if (((c ^ texels.Load(int3(b & 7, d & 7, 0)).w) & 1) == 0) { u = uint(int((i0 << (u & 31))) >> (uint(min(int(uniforms[1].z), int(uniforms[2].z))) & 31)); break; }
        [branch] if (int((firstbitlow(v))) < int((firstbitlow(uniforms[0].z)))) { continue; }
        u = (uniforms[1].z | (int(i0) < int(uniforms[3].z) ? v : u));
      } }
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        [branch] if (int((uniforms[0].z + 31u)) >= int(uint(max(int(v), int(i1))))) { break; }
        array[(a << (1945003804u & 31)) & 3] = min((d | 1351041337u), a);
        a += array[(uint(abs(int(a)))) & 3];
      } }
      array[array[a & 3] & 3] = b;
      [branch] if (((i0 % (982099421u | 2)) & 3) != (uint(int(v) >> (i0 & 31)) & 3)) { break; }
    }
    [branch] if ((((a / (424266406u | 1)) ^ (countbits(i0))) & 1) == 0) {
      u += uniforms[(u * v) & 3].w;
      [branch] if (uint(int(uniforms[3].z) >> (i0 & 31)) >= (i0 | 1858046548u)) {
        d = ((reversebits(c)) < (d | c) ? d : (d ^ id));
        b ^= uint(max(int((d | 619051670u)), int(397359632u)));
        [branch] if ((((id - 411531550u) ^ (a | 1581812680u)) & 1) == 0) { continue; }
        array[array[a & 3] & 3] = (~id);
      }
      a = (typed[a & 63] ^ uint(min(int(a), int(u))));
      [branch] if (int((uint(abs(int(i0))))) < int((v - 16777215u))) {
        [branch] if (int((d + 2496018854u)) < int(array[a & 3])) { u ^= uniforms[min(i0, i0) & 3].w; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if (int(uniforms[i0 & 3].w) < int((i0 & 641u))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      }
    } else {
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        c ^= (b << (993007112u & 31));
      } }
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        c = b;
        v ^= uint(int((i0 % (u | 2))) >> ((i0 - i0) & 31));
        u ^= raw.Load((min(i1, uniforms[0].z) & 63) * 4);
      } }
      [branch] if (int((i0 - 255u)) >= int(uniforms[i0 & 3].w)) { continue; }
    }
    [branch] if ((uniforms[2].z & 3) != ((a << (id & 31)) & 3)) {
      [forcecase] switch (uint(int(v) >> (u & 31)) & 7) {
      case 7: {
        array[uint(min(int(v), int(d))) & 3] = (countbits((id >= b ? a : id)));
        b ^= uniforms[2].z;
        break;
      }
      default:
      case 0: {
        u ^= (uniforms[1].z < (i0 >= i0 ? v : u) ? uint(max(int(v), int(644920874u))) : (uint(abs(int(i0)))));
        u = (i0 - (firstbitlow(i0)));
        break;
      }
      case 5: {
        c ^= uniforms[(d / (id | 1)) & 3].w;
        a = min(d, (int(a) >= int(a) ? id : d));
        break;
      }
      case 4: {
        b = uint(int(image.SampleLevel(nearest, (float2((uniforms[3].z % (id | 2)) & 7, c & 7) + 0.5) / 8.0, 0).y));
        break;
      }
      }
    }
  } }
  [branch] if (((uniforms[3].z << (id & 31)) & 3) != ((id - 7u) & 3)) {
    array[max(c, d) & 3] = a;
  }
  [branch] if ((uint(abs(int(uniforms[1].z)))) >= uint(int(u) >> (uniforms[0].z & 31))) {
    d += uint(max(int((int(a) >= int(c) ? c : id)), int(3865215315u)));
  } else {
    b += ((reversebits(d)) >= texels.Load(int3(id & 7, c & 7, 0)).y ? array[b & 3] : c);
    [forcecase] switch (uint(int(id) >> (a & 31)) & 7) {
    case 3: {
      d = a;
      break;
    }
    case 7:
    case 4: {
      array[c & 3] = source[max(b, d) % 42].y;
      break;
    }
    }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 6) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 40) % 42];
  result[id] = r;
}
