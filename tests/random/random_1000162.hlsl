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
  c ^= c;
  d = id;
  d ^= a;
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    u += (uniforms[v & 3].w & (uniforms[3].z ^ 3739098094u));
    [branch] if ((((b * b) ^ (firstbitlow(c))) & 1) == 0) { break; }
  } }
  [branch] if ((min(v, d) & 3) != ((c >> (b & 31)) & 3)) {
    [forcecase] switch (uniforms[u & 3].w & 7) {
    case 2: {
      [branch] if ((((a * 2147483648u) ^ (c + uniforms[1].z)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    case 6:
    default: {
      a ^= b;
      a = ((c + 255u) << ((firstbitlow(uniforms[0].z)) & 31));
      break;
    }
    }
    d += (firstbitlow((b ^ a)));
    u += uniforms[1].z;
    [branch] if (int(a) < int(max(uniforms[2].z, d))) {
      [branch] if (int((countbits(id))) < int((c | 1376863661u))) {
        c += ((-id) & 3411470830u);
        a = (uint(abs(int((a & 2u)))));
        d ^= (((id & 7) < 4 ? c : v) >> (uint(int(image.SampleLevel(nearest, (float2(b & 7, a & 7) + 0.5) / 8.0, 0).w)) & 31));
      } else {
        d = ((c + b) / (2147483647u | 1));
        v ^= uint(int((u + v)) >> ((v >> (uniforms[3].z & 31)) & 31));
      }
      b += ((b ^ 7u) << ((firstbitlow(id)) & 31));
      u = (uniforms[v & 3].w / (v | 1));
    }
  } else {
    c = ((reversebits(c)) / (uint(int(u) >> (255u & 31)) | 1));
    b = uint(max(int(min(d, a)), int(255u)));
  }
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
  r.w += exchange[(id + 24) % 42];
  result[id] = r;
}
