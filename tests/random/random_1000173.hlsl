cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  u = (-uniforms[v & 3].w);
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    array[d & 3] = max(d, uniforms[b & 3].w);
  } }
  b ^= array[uint(int(d) >> (5u & 31)) & 3];
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
      a = (((a ^ c) & 1) == 0 ? (c + 3226692787u) : (id << (d & 31)));
    } }
  } }
  [forcecase] switch ((int(uniforms[0].z) < int(u) ? u : uniforms[3].z) & 7) {
  default: {
    v += uint(min(int((uint(abs(int(u))))), int(u)));
    [branch] if ((id & 7) < 5) {
      { uint t = c; c = b; b = t; }
      a += uint(min(int((id * 16u)), int((d | id))));
      v = ((u << (uniforms[3].z & 31)) >= (uniforms[1].z & 16777215u) ? (reversebits(uniforms[2].z)) : (reversebits(v)));
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        array[min(b, b) & 3] = ((a | d) ^ uniforms[b & 3].w);
        d += min(d, 65u);
      } }
    }
    break;
  }
  case 4: {
    [branch] if ((id & 7) < 1) {
      u = uniforms[0].z;
    }
    break;
  }
  case 5: {
    array[uint(int(image.SampleLevel(nearest, (float2(c & 7, v & 7) + 0.5) / 8.0, 0).w)) & 3] = ((b - b) % (1002322845u | 2));
    u ^= (u < uniforms[2].z ? (firstbitlow(v)) : uint(min(int(v), int(3781135432u))));
    break;
  }
  case 3: {
    [branch] if (((texels.Load(int3(u & 7, v & 7, 0)).x ^ (u < v ? uniforms[1].z : v)) & 1) == 0) {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        u += ((~v) >> (16777215u & 31));
        c += uint(min(int(min(b, 381629844u)), int(uint(int(c) >> (v & 31)))));
        b += ((-b) ^ a);
        [branch] if ((~i0) < ((u & 3) != (uniforms[3].z & 3) ? uniforms[2].z : i0)) { break; }
      } }
      u += uint(int(uint(max(int(uniforms[1].z), int(3339688146u)))) >> (v & 31));
    }
    u = uint(int(min(v, uniforms[3].z)) >> ((int(v) < int(v) ? u : uniforms[3].z) & 31));
    break;
  }
  }
  b += id;
  c += ((b & 3u) | min(c, v));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
