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
  u ^= (v - 32u);
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    [branch] if ((((uniforms[0].z << (2702807385u & 31)) ^ (v | 1982842917u)) & 1) == 0) {
      c += max(c, (d % (id | 2)));
      u = ((uint(int(image.SampleLevel(nearest, (float2(v & 7, u & 7) + 0.5) / 8.0, 0).y)) & 3) != (uint(max(int(uniforms[0].z), int(uniforms[3].z))) & 3) ? (u & u) : (int(v) < int(u) ? v : uniforms[0].z));
      u ^= uint(int(image.SampleLevel(nearest, (float2((uniforms[0].z * u) & 7, (i0 % (64u | 2)) & 7) + 0.5) / 8.0, 0).y));
      [forcecase] switch ((v ^ 3u) & 7) {
      case 0:
      default: {
        [branch] if (((b ^ d) & 1) == 0) { v ^= uint(min(int(uniforms[uniforms[3].z & 3].w), int(uniforms[i0 & 3].w))); break; }
        break;
      }
      case 7: {
        [branch] if ((b & 3) != (array[c & 3] & 3)) { break; }
        [branch] if ((min(u, 275279136u) & 3) != ((firstbitlow(uniforms[3].z)) & 3)) { array[((i0 & 3) != (a & 3) ? d : c) & 3] = array[b & 3]; break; }
        break;
      }
      }
    } else {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        a ^= (uint(int(id) >> (2287575946u & 31)) % (65535u | 2));
      } }
      u ^= ((uniforms[3].z ^ u) & 4294967295u);
      u += uint(int(max(uniforms[2].z, v)) >> ((uniforms[1].z | u) & 31));
    }
    [branch] if (int(uint(int(image.SampleLevel(nearest, (float2(d & 7, b & 7) + 0.5) / 8.0, 0).x))) >= int(uint(int(id) >> (d & 31)))) {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        v ^= ((~i1) << ((uint(abs(int(i1)))) & 31));
        a += d;
      } }
      v += ((i0 | uniforms[3].z) << (3u & 31));
    }
  } }
  array[array[a & 3] & 3] = b;
  b += uint(min(int((c % (982099421u | 2))), int(uint(int(c) >> (c & 31)))));
  [branch] if ((((a >> (424266406u & 31)) ^ (countbits(v))) & 1) == 0) {
    u += uniforms[(u * uniforms[0].z) & 3].w;
    a = (firstbitlow((c << (1222327394u & 31))));
    c += uniforms[((uniforms[2].z & 3) != (d & 3) ? c : b) & 3].w;
    u += v;
  }
  v += (reversebits(min(u, uniforms[2].z)));
  d ^= a;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 29) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 37) % 42];
  result[id] = r;
}
