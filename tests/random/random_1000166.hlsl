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
  b = (b * 255u);
  c = (uint(int(c) >> (a & 31)) * 2784910061u);
  u = (uniforms[2].z & (uniforms[3].z & u));
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    d += (d % (5u | 2));
    b += ((b >> (2318554993u & 31)) * array[u & 3]);
    [branch] if (a >= (b - a)) {
      b += (uniforms[3].z / (a | 1));
      [branch] if (uniforms[d & 3].w >= uniforms[2].z) { d = id; break; }
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        c ^= uniforms[(a < a ? b : b) & 3].w;
        [branch] if ((uniforms[0].z << (4162185667u & 31)) >= min(u, u)) { array[a & 3] = max(array[id & 3], uint(min(int(id), int(uniforms[2].z)))); break; }
        a += texels.Load(int3(max(a, id) & 7, min(i0, 2151275863u) & 7, 0)).y;
      } }
      [branch] if (int(uniforms[0].z) < int((firstbitlow(uniforms[0].z)))) {
        d = array[(countbits(c)) & 3];
        v += ((v + v) << (min(v, i0) & 31));
      } else {
        v += ((v * uniforms[2].z) << (0u & 31));
      }
    } else {
      c += texels.Load(int3((id >> (c & 31)) & 7, c & 7, 0)).x;
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        [branch] if (uniforms[b & 3].w >= (firstbitlow(c))) { c ^= (texels.Load(int3(a & 7, d & 7, 0)).y * uint(min(int(d), int(4294967280u)))); break; }
        d ^= max(min(a, d), 2237482593u);
        [branch] if ((i1 / (i0 | 1)) >= (uniforms[0].z * 3795267862u)) { a = ((uniforms[2].z * 3944282945u) + 1357946812u); break; }
        [branch] if ((uniforms[2].z / (uniforms[1].z | 1)) < u) { continue; }
      } }
      { uint t = a; a = b; b = t; }
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        c = (-(c - 16u));
        [branch] if ((id & 7) < 5) { break; }
        [branch] if ((id & 7) < 6) { d = b; break; }
      } }
    }
  } }
  [branch] if (((b + 16u) & 3) != (array[d & 3] & 3)) {
    [branch] if ((id & 7) < 3) {
      v = u;
      [branch] if ((int(u) >= int(u) ? u : u) >= (u & v)) {
        c += uint(int(id) >> (31u & 31));
        a ^= uint(int((d >> (a & 31))) >> ((int(c) < int(c) ? b : d) & 31));
        array[uniforms[b & 3].w & 3] = min((uint(abs(int(c)))), uint(max(int(b), int(b))));
        a = ((d / (c | 1)) << ((int(b) >= int(b) ? c : a) & 31));
      } else {
        a += c;
        v ^= (uint(max(int(v), int(2646056613u))) / (1732632409u | 1));
      }
    } else {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        [branch] if ((id % (uniforms[0].z | 2)) >= min(id, 7u)) { break; }
        { uint t = b; b = a; a = t; }
      } }
      v += texels.Load(int3((uniforms[1].z >= u ? v : u) & 7, (u % (3680737568u | 2)) & 7, 0)).z;
      [branch] if (int((id / (2147483647u | 1))) < int((c | a))) {
        c += array[(a * 2517596925u) & 3];
        array[(id / (1021327257u | 1)) & 3] = (b >> (5u & 31));
        v += uniforms[0].z;
        u += min((uniforms[3].z & uniforms[1].z), (uniforms[2].z + 1690688769u));
      } else {
        c = (uint(abs(int((c & 2212478677u)))));
        c = ((v & 147827915u) - (b ^ 2165443174u));
      }
      [forcecase] switch ((u | v) & 7) {
      case 2: {
        v += uniforms[3].z;
        break;
      }
      case 3: {
        c = ((v * b) % ((id - 255u) | 2));
        v ^= uint(int((v >> (255u & 31))) >> (uint(int(u) >> (1993334260u & 31)) & 31));
        break;
      }
      case 5: {
        a ^= v;
        break;
      }
      case 6: {
        c ^= ((u / (d | 1)) >> ((countbits(b)) & 31));
        v = u;
        break;
      }
      }
    }
    [branch] if (((uint(min(int(uniforms[2].z), int(uniforms[2].z))) ^ uniforms[v & 3].w) & 1) == 0) { u ^= (max(uniforms[0].z, 7u) + 2147483647u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    { uint t = a; a = c; c = t; }
    b ^= ((b & v) * 65535u);
  }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    a = uint(min(int((d % (b | 2))), int(3003221859u)));
    [branch] if ((uniforms[v & 3].w & 3) != ((uniforms[3].z >> (uniforms[1].z & 31)) & 3)) {
      [branch] if (int(uniforms[u & 3].w) >= int((uint(abs(int(v)))))) { c ^= i0; continue; }
      [forcecase] switch (u & 7) {
      case 6: {
        v = (int((i0 + 3441236949u)) < int((firstbithigh(uniforms[1].z))) ? uint(int(image.SampleLevel(nearest, (float2(i0 & 7, v & 7) + 0.5) / 8.0, 0).z)) : uniforms[1].z);
        [branch] if ((~u) < (v << (548578402u & 31))) { a += array[d & 3]; break; }
        break;
      }
      case 7:
      default:
      case 3: {
        [branch] if (uniforms[uniforms[0].z & 3].w < max(u, v)) { break; }
        break;
      }
      }
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        a ^= ((id < u ? c : c) * 64u);
        a += (uniforms[a & 3].w - 3805460938u);
        [branch] if ((((c - a) ^ (a * d)) & 1) == 0) { c ^= ((a >> (3533145996u & 31)) - (~a)); break; }
        [branch] if (((id - d) & 3) != ((id / (c | 1)) & 3)) { c ^= id; break; }
      } }
    } else {
      c ^= (uniforms[0].z - (i0 >> (a & 31)));
    }
    [branch] if (c >= (uint(abs(int(d))))) {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        u ^= ((~v) / (65535u | 1));
      } }
      [branch] if (((uniforms[b & 3].w ^ b) & 1) == 0) {
        [branch] if ((b ^ a) >= (-id)) { break; }
        [branch] if ((i0 >> (v & 31)) < texels.Load(int3(i0 & 7, i0 & 7, 0)).x) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        d ^= min(d, u);
        u ^= uniforms[2].z;
      } else {
        d ^= c;
        [branch] if (((d ^ min(v, 830800015u)) & 1) == 0) { u += (int(uint(max(int(i0), int(v)))) < int(uint(min(int(v), int(574931061u)))) ? (~v) : (uniforms[1].z + uniforms[1].z)); continue; }
      }
      v ^= v;
      a ^= ((d ^ 558134535u) % (uint(int(c) >> (0u & 31)) | 2));
    } else {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        u += (int(min(u, v)) >= int(uniforms[3].z) ? uint(int(v) >> (uniforms[3].z & 31)) : (((uniforms[2].z ^ uniforms[3].z) & 1) == 0 ? i1 : u));
        b ^= (-array[a & 3]);
        array[b & 3] = (int((c % (484060597u | 2))) < int((int(a) < int(id) ? i0 : a)) ? (int(d) < int(id) ? d : i1) : uniforms[0].z);
      } }
    }
    [branch] if ((((u & i0) ^ i0) & 1) == 0) {
      { uint t = a; a = c; c = t; }
      [branch] if ((c + 65535u) < (a << (id & 31))) {
        v += ((countbits(v)) + uniforms[v & 3].w);
        [branch] if (uint(max(int(v), int(v))) >= uint(max(int(i0), int(4103903989u)))) { break; }
      } else {
        v ^= ((i0 + i0) | u);
        v = min((((uniforms[2].z ^ u) & 1) == 0 ? u : v), (u ^ v));
      }
    }
  } }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    c = a;
    u = (uniforms[v & 3].w - 2u);
    [branch] if (int((a / (b | 1))) < int(min(b, 641u))) { break; }
    [branch] if (int(uint(min(int(a), int(b)))) >= int(min(d, 2414640744u))) { continue; }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 1) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 3) % 42];
  result[id] = r;
}
