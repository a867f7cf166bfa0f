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
  [forcecase] switch (uint(min(int(v), int(v))) & 7) {
  case 5: {
    [branch] if (int((uniforms[3].z / (a | 1))) >= int(uint(max(int(a), int(255u))))) {
      b += (max(b, c) % (id | 2));
      d = (id ^ (firstbithigh(a)));
    } else {
      a = b;
      b = min((countbits(id)), 834896534u);
    }
    break;
  }
  default: {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      b = array[uint(max(int(d), int(id))) & 3];
      v += u;
      { uint t = c; c = b; b = t; }
    } }
    break;
  }
  case 3: {
    v += uint(min(int(uniforms[1].z), int((u >> (v & 31)))));
    [branch] if (b < c) {
      d ^= ((id + id) | uniforms[a & 3].w);
      [branch] if ((id & 7) < 6) {
        u += (firstbithigh((v & v)));
        array[(v << (uniforms[2].z & 31)) & 3] = (texels.Load(int3(c & 7, v & 7, 0)).w | (uint(abs(int(d)))));
      } else {
        d ^= (uint(min(int(id), int(c))) << ((d | id) & 31));
      }
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        v = uniforms[1].z;
        c ^= ((d + 659715835u) < (id % (2848012392u | 2)) ? texels.Load(int3(id & 7, b & 7, 0)).y : id);
        [branch] if ((a / (a | 1)) >= (id + b)) { continue; }
        a = array[(b + 2251709380u) & 3];
      } }
    } else {
      a ^= (uint(max(int(uniforms[0].z), int(b))) << ((b | id) & 31));
      c ^= (array[d & 3] << (d & 31));
      d = ((uniforms[1].z & id) ^ 3667970893u);
      v ^= ((uniforms[2].z << (uniforms[1].z & 31)) | uint(max(int(u), int(3396516582u))));
    }
    break;
  }
  case 2: {
    [branch] if ((a & 3) != ((d | a) & 3)) {
      v += uniforms[2].z;
      b = c;
      u ^= (uniforms[3].z * 3006724862u);
    } else {
      u = min(uniforms[v & 3].w, u);
      u = uniforms[1].z;
    }
    v = uniforms[uint(int(uniforms[2].z) >> (v & 31)) & 3].w;
    break;
  }
  case 6: {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      c += uint(int((b ^ 65535u)) >> (c & 31));
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        d += array[a & 3];
      } }
      c ^= uniforms[1].z;
    } }
    d = v;
    break;
  }
  }
  [branch] if ((a / (uniforms[2].z | 1)) >= (id | v)) {
    [branch] if (b < uint(int(image.SampleLevel(nearest, (float2(u & 7, c & 7) + 0.5) / 8.0, 0).z))) {
      b = (min(c, 4146524370u) | 3645445049u);
    } else {
      [branch] if ((id % (a | 2)) < b) { c ^= uint(min(int(uint(int(v) >> (255u & 31))), int((id / (v | 1))))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      { uint t = b; b = c; c = t; }
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        array[a & 3] = c;
      } }
      v += uniforms[2].z;
    }
  }
  a = uint(max(int((reversebits(id))), int(min(d, 2304909943u))));
  b += ((((d - u) ^ (c & 1472744963u)) & 1) == 0 ? (b ^ b) : a);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 19) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 21) % 42];
  result[id] = r;
}
