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
  [branch] if ((((v % (4294967295u | 2)) ^ (uniforms[3].z & 2661483438u)) & 1) == 0) {
    c ^= (uint(abs(int(c))));
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      [branch] if (int(uint(int(id) >> (411726433u & 31))) < int((id ^ d))) {
        [branch] if (((v ^ uint(min(int(u), int(3711029900u)))) & 1) == 0) { continue; }
        b += (-(firstbithigh(d)));
        { precise uint t = (uint(asfloat(a)) | 2u); d ^= t; }
      }
      { uint t = c; c = a; a = t; }
      [forcecase] switch ((countbits(id)) & 7) {
      case 1:
      case 2: {
        v = uniforms[3].z;
        b += source[(d % (a | 2)) % 42].z;
        break;
      }
      default: {
        b += uint(int(c) >> ((uniforms[3].z << (d & 31)) & 31));
        break;
      }
      }
    } }
  } else {
    [branch] if ((u << (c & 31)) >= (firstbitlow(a))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    { precise uint t = uint(min(int(uint(min(float(c), float(int(c))))), int(636582326u))); a ^= t; }
  }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    array[(c - v) & 3] = a;
    [branch] if ((d ^ d) >= uint(int(image.SampleLevel(nearest, (float2(a & 7, id & 7) + 0.5) / 8.0, 0).w))) { continue; }
  } }
  b ^= array[(u + c) & 3];
  array[(countbits(d)) & 3] = (uniforms[1].z + 1905686017u);
  c ^= typed[((a & 3) != (v & 3) ? c : d) & 63];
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
  r.w += exchange[(id + 31) % 42];
  result[id] = r;
}
