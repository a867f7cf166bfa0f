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
  [branch] if (int((v - v)) < int((u << (v & 31)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    b = uint(int(texels.Load(int3(id & 7, b & 7, 0)).y) >> (c & 31));
    b ^= a;
  } }
  v += ((uniforms[3].z >= u ? v : u) | u);
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    a = uint(max(int((i0 / (id | 1))), int(64u)));
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      [branch] if (int((uniforms[2].z | 1558301264u)) < int(min(c, 4148960713u))) { d ^= ((c >> (d & 31)) + uint(int(image.SampleLevel(nearest, (float2(a & 7, id & 7) + 0.5) / 8.0, 0).z))); continue; }
      array[(u < id ? b : d) & 3] = id;
      array[(b - b) & 3] = (uint(abs(int(d))));
      a ^= ((id & 7) < 3 ? max(i1, a) : (reversebits(id)));
    } }
  } }
  c ^= uint(min(int(uint(max(int(c), int(a)))), int((u ^ a))));
  [branch] if (((-u) & 3) != ((v - u) & 3)) {
    [branch] if (((reversebits(v)) & 3) != (uint(int(u) >> (64u & 31)) & 3)) {
      { uint t = a; a = d; d = t; }
      array[(c >= b ? b : id) & 3] = uniforms[(id | 32u) & 3].w;
      [forcecase] switch (max(u, u) & 7) {
      case 3:
      default: {
        c += (d * (id * id));
        break;
      }
      case 5: {
        d = array[(id % (1281000336u | 2)) & 3];
        break;
      }
      }
    } else {
      [branch] if (((((uniforms[1].z & 3) != (uniforms[3].z & 3) ? u : v) ^ uint(max(int(u), int(uniforms[2].z)))) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      u += (uniforms[v & 3].w - 16u);
      [forcecase] switch ((~a) & 7) {
      case 5: {
        b = ((d + 0u) - id);
        v += uniforms[3].z;
        break;
      }
      case 1: {
        b += uniforms[(d ^ a) & 3].w;
        c = uint(int(c) >> (4294967295u & 31));
        break;
      }
      default: {
        array[max(uniforms[3].z, id) & 3] = min((c - 255u), id);
        break;
      }
      }
      v += (uniforms[0].z + (v & u));
    }
    [branch] if ((b + 3217649538u) >= (d - 3u)) {
      a = max(uniforms[0].z, array[a & 3]);
      [branch] if (int((v | 2217127470u)) < int((reversebits(u)))) {
        v = uint(max(int(uint(min(int(u), int(v)))), int((v % (3891289281u | 2)))));
        u += (uniforms[v & 3].w << (65535u & 31));
        [branch] if ((id & 7) < 3) { v = uint(max(int(v), int(3522838433u))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        { uint t = a; a = b; b = t; }
      }
      u = u;
      [branch] if (((uniforms[0].z ^ (v < uniforms[3].z ? uniforms[1].z : uniforms[3].z)) & 1) == 0) {
        u ^= (firstbitlow((v < u ? v : uniforms[2].z)));
        d = (reversebits(id));
        d += c;
        d ^= (min(uniforms[0].z, id) * min(b, 3706574868u));
      } else {
        b += uint(max(int(uint(max(int(v), int(65535u)))), int((firstbithigh(d)))));
        array[(countbits(c)) & 3] = (~(a % (b | 2)));
      }
    }
    c ^= uint(min(int(uniforms[u & 3].w), int((firstbithigh(id)))));
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 11) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 8) % 42];
  result[id] = r;
}
