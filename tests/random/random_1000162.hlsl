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
  [branch] if ((u | u) < uniforms[2].z) {
    c = (min(b, b) % (array[a & 3] | 2));
  } else {
    [branch] if ((id & 597960820u) < b) {
      array[c & 3] = id;
      [branch] if ((((d - 7u) ^ (c * 1891307048u)) & 1) == 0) {
        v += u;
      }
      array[id & 3] = (a * 2147483648u);
    }
    [branch] if (int(c) < int((b % (id | 2)))) { b ^= id; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if ((id & 7) < 6) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  }
  c += (a >> (654475608u & 31));
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if (uint(max(int(c), int(b))) >= array[a & 3]) {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        a ^= (id - min(c, id));
        u += min((u | 65u), (((v ^ uniforms[2].z) & 1) == 0 ? u : uniforms[2].z));
      } }
      b = array[min(d, d) & 3];
      array[uint(int(image.SampleLevel(nearest, (float2(i0 & 7, c & 7) + 0.5) / 8.0, 0).y)) & 3] = texels.Load(int3(max(id, b) & 7, (firstbithigh(u)) & 7, 0)).w;
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        v += ((u - v) % ((u - i0) | 2));
      } }
    } else {
      [branch] if (int((d << (b & 31))) >= int((firstbitlow(id)))) {
        a = (array[c & 3] / (d | 1));
        [branch] if (((i0 ^ (uniforms[3].z * i0)) & 1) == 0) { c = ((reversebits(c)) / (uint(int(u) >> (255u & 31)) | 1)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if (((uint(max(int(b), int(c))) ^ source[a % 42].x) & 1) == 0) { array[(b < b ? b : c) & 3] = (max(u, 3u) | (d << (c & 31))); continue; }
      } else {
        a = uint(min(int((id & 1159402298u)), int(64u)));
      }
      v += v;
      [branch] if (int((uniforms[0].z >> (uniforms[3].z & 31))) >= int(min(i0, uniforms[3].z))) { continue; }
      [branch] if (d < uint(int(id) >> (uniforms[0].z & 31))) {
        u ^= raw.Load((uniforms[v & 3].w & 63) * 4);
        [branch] if ((id & 7) < 6) { u += uniforms[1].z; break; }
      } else {
        [branch] if ((c & 3) != (uint(min(int(d), int(2313836851u))) & 3)) { c ^= max((id & 235495006u), (d * b)); continue; }
      }
    }
    [branch] if ((uint(int(uniforms[3].z) >> (u & 31)) & 3) != (source[u % 42].w & 3)) {
      [branch] if (((texels.Load(int3(a & 7, c & 7, 0)).z ^ uint(int(u) >> (d & 31))) & 1) == 0) {
        v ^= (v ^ 2147483647u);
        c += (uint(abs(int((a < uniforms[3].z ? d : b)))));
        v = v;
        [branch] if (uint(int(a) >> (uniforms[0].z & 31)) >= uint(min(int(b), int(2992361402u)))) { { uint t = b; b = c; c = t; } break; }
      } else {
        d ^= uint(int((a ^ c)) >> ((b * v) & 31));
      }
    }
    u ^= (source[u % 42].z + 521819331u);
  } }
  c += (min(id, c) | (c * v));
  [branch] if (((v ^ (int(uniforms[3].z) >= int(c) ? a : id)) & 1) == 0) {
    v ^= u;
    u += texels.Load(int3((u | 16u) & 7, ((u & 3) != (uniforms[3].z & 3) ? uniforms[3].z : u) & 7, 0)).z;
    array[(d + u) & 3] = (b >> (uint(min(int(c), int(1977054828u))) & 31));
    c = (countbits((id << (4294967295u & 31))));
  } else {
    u ^= (uniforms[u & 3].w >> (uint(min(int(u), int(uniforms[0].z))) & 31));
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        b ^= uniforms[3].z;
        [branch] if ((id & 7) < 1) { continue; }
        b = d;
      } }
      [branch] if (int(max(c, 2142093289u)) < int((uint(abs(int(b)))))) {
        u ^= ((u / (3268487994u | 1)) & (i0 + 3380973482u));
        array[(id / (1338952978u | 1)) & 3] = (uint(min(int(a), int(c))) + 3u);
        a ^= (uint(int(image.SampleLevel(nearest, (float2(d & 7, c & 7) + 0.5) / 8.0, 0).y)) & 2147483648u);
      }
      v += (min(uniforms[3].z, 4294967280u) - (u / (i0 | 1)));
    } }
    { uint t = c; c = a; a = t; }
    b ^= (d % ((b << (b & 31)) | 2));
  }
  v += v;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 27) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 15) % 42];
  result[id] = r;
}
