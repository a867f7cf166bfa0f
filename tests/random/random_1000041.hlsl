cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((id & 3) != ((d & 1294468540u) & 3)) {
    { uint t = d; d = c; c = t; }
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        a = (~(a >> (b & 31)));
        u += uint(int(image.SampleLevel(nearest, (float2((u + uniforms[2].z) & 7, uniforms[uniforms[0].z & 3].w & 7) + 0.5) / 8.0, 0).w));
        a += ((int(id) >= int(d) ? d : d) - d);
        d ^= uint(int(image.SampleLevel(nearest, (float2((uniforms[1].z * v) & 7, (a / (d | 1)) & 7) + 0.5) / 8.0, 0).y));
      } }
      [branch] if ((firstbithigh(d)) >= (id * 297610326u)) {
        u += (firstbitlow((u * 5u)));
        d ^= d;
      }
      [branch] if (int(uint(int(u) >> (u & 31))) < int(uniforms[uniforms[3].z & 3].w)) { d += ((a >> (d & 31)) + 3498650261u); break; }
      a += ((id % (id | 2)) >> (3041799885u & 31));
    } }
  }
  d = ((d ^ c) >= (a - a) ? b : (~a));
  array[(d + a) & 3] = ((u & 3) != (b & 3) ? uint(max(int(b), int(b))) : (firstbithigh(id)));
  b += (countbits(d));
  b += min(max(id, 3u), (id * d));
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if (uniforms[uniforms[2].z & 3].w < u) {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        b += a;
      } }
    } else {
      [branch] if (int(max(a, u)) < int(d)) { u = texels.Load(int3(uniforms[2].z & 7, i0 & 7, 0)).w; break; }
    }
    u = (max(i0, u) / ((u + u) | 1));
    [branch] if (((i0 & 3) != (v & 3) ? i0 : v) >= (uniforms[3].z ^ u)) {
      [branch] if (int(min(b, 3375078383u)) < int((firstbithigh(id)))) { u = uint(min(int((int(uniforms[2].z) < int(u) ? i0 : i0)), int(65535u))); break; }
      [forcecase] switch (id & 7) {
      case 6: {
        { uint t = c; c = d; d = t; }
        b += id;
        break;
      }
      case 7: {
        [branch] if ((((-u) ^ (-uniforms[2].z)) & 1) == 0) { break; }
        break;
      }
      default: {
        u += max(i0, 1574736964u);
        d += (uint(max(int(c), int(a))) / ((i0 >= b ? i0 : id) | 1));
        break;
      }
      case 2: {
        [branch] if (((uint(int(v) >> (uniforms[1].z & 31)) ^ max(u, 4294967280u)) & 1) == 0) { a += ((id >> (id & 31)) & b); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 0: {
        b ^= ((uniforms[3].z / (c | 1)) * (d ^ 64u));
        break;
      }
      }
      c = c;
      array[(c | 16777215u) & 3] = (texels.Load(int3(id & 7, a & 7, 0)).x % (2346528246u | 2));
    } else {
      [branch] if (int(texels.Load(int3(c & 7, d & 7, 0)).w) < int((uniforms[1].z / (u | 1)))) { break; }
      [branch] if (int(uint(int(a) >> (641u & 31))) >= int(array[u & 3])) {
        array[((c & 3) != (c & 3) ? id : b) & 3] = uint(max(int((firstbitlow(a))), int(b)));
        v += ((uniforms[2].z % (u | 2)) >> (4294967295u & 31));
        [branch] if (int(uniforms[d & 3].w) >= int((int(c) < int(a) ? id : d))) { b += uint(min(int((id * 3535401628u)), int((v + d)))); continue; }
      }
      [branch] if ((a | b) < (d * 1137074993u)) { d ^= ((uniforms[2].z & c) - 3u); continue; }
      [branch] if (int((uint(abs(int(c))))) >= int(max(b, id))) { continue; }
    }
    b += ((c ^ d) / ((v | a) | 1));
  } }
  [branch] if ((uniforms[2].z & 3) != (v & 3)) {
    [branch] if ((((v + uniforms[3].z) ^ (uint(abs(int(v))))) & 1) == 0) {
      [forcecase] switch (max(uniforms[0].z, 222520475u) & 7) {
      case 7: {
        { uint t = d; d = c; c = t; }
        break;
      }
      case 2: {
        u ^= u;
        { uint t = b; b = d; d = t; }
        break;
      }
      }
      [branch] if (int(uniforms[1].z) >= int(uniforms[3].z)) {
        c += (countbits((d - b)));
        [branch] if (int((uniforms[2].z ^ 4072417541u)) < int(uint(int(id) >> (v & 31)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } else {
        b += ((c >> (a & 31)) - (d / (b | 1)));
      }
      [branch] if ((uniforms[3].z >> (u & 31)) < uint(int(v) >> (uniforms[0].z & 31))) {
        b += (firstbithigh((u < c ? a : v)));
      } else {
        [branch] if (int(d) < int(min(c, d))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        v ^= ((v % (2147483647u | 2)) % (65535u | 2));
        b ^= min((c / (a | 1)), (~id));
      }
    }
  } else {
    u = uniforms[2].z;
    u += ((((uniforms[0].z ^ v) & 1) == 0 ? u : u) << (4023751639u & 31));
    u = ((reversebits(u)) + max(v, 479315426u));
    [forcecase] switch ((c | 32u) & 7) {
    case 0: {
      u ^= (v >> ((u >= uniforms[1].z ? v : v) & 31));
      break;
    }
    case 4:
    case 1: {
      u = (countbits(min(u, 2347823245u)));
      d = d;
      break;
    }
    case 5: {
      [branch] if (int((a ^ 0u)) < int((reversebits(a)))) {
        [branch] if (int((b ^ 65u)) >= int((c < d ? u : d))) { c ^= uint(int(image.SampleLevel(nearest, (float2(min(d, 65u) & 7, uint(min(int(c), int(16u))) & 7) + 0.5) / 8.0, 0).w)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        v = texels.Load(int3(u & 7, (u + uniforms[2].z) & 7, 0)).z;
      } else {
        array[(a << (b & 31)) & 3] = min((reversebits(d)), 5u);
        d ^= uniforms[uint(int(image.SampleLevel(nearest, (float2(b & 7, b & 7) + 0.5) / 8.0, 0).x)) & 3].w;
      }
      b += ((c >> (uniforms[0].z & 31)) < (d ^ 3474587252u) ? (u - b) : uint(int(image.SampleLevel(nearest, (float2(a & 7, v & 7) + 0.5) / 8.0, 0).x)));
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
  r.y += exchange[(id + 31) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 19) % 42];
  result[id] = r;
}
