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
  [branch] if (uint(min(int(id), int(1172213458u))) >= d) {
    [branch] if ((b | 619130060u) < (b & 3u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  } else {
    v += (u / ((firstbitlow(u)) | 1));
  }
  [branch] if (uint(int(id) >> (c & 31)) >= id) {
    [branch] if ((((v - 3735870013u) ^ uniforms[3].z) & 1) == 0) {
      c ^= a;
      v += u;
    }
  } else {
    [branch] if ((((a * 2147483648u) ^ (c + uniforms[1].z)) & 1) == 0) {
      v += uint(int(v) >> (texels.Load(int3(uniforms[3].z & 7, v & 7, 0)).z & 31));
      d = max(a, (id ^ b));
      [branch] if ((id & 7) < 6) {
        { uint t = b; b = d; d = t; }
        a += min(uniforms[uniforms[0].z & 3].w, (id - d));
      }
    }
  }
  c = array[(firstbithigh(c)) & 3];
  c = array[uint(max(int(id), int(uniforms[2].z))) & 3];
  d = id;
  b = array[min(d, d) & 3];
  array[uint(int(image.SampleLevel(nearest, (float2(v & 7, c & 7) + 0.5) / 8.0, 0).y)) & 3] = texels.Load(int3(max(id, b) & 7, (firstbithigh(u)) & 7, 0)).w;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 22) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 38) % 42];
  result[id] = r;
}
