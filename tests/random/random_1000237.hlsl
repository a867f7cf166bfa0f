// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    [forcecase] switch (a & 7) {
    case 6: {
      { uint t = b; b = d; d = t; }
      break;
    }
    default: {
      [branch] if (uniforms[2].z < min(v, v)) {
        { precise uint t = uint(float(uniforms[3].z)); c += t; }
      }
      break;
    }
    case 3: {
      [branch] if (int((c | b)) >= int(((id & 7) < 1 ? d : c))) { { precise uint t = (int(uint(max(int(a), int(uniforms[0].z)))) >= int(array[d & 3]) ? array[b & 3] : c); a ^= t; } break; }
      [branch] if ((id & 7) < 6) {
        d ^= c;
      }
      break;
    }
    }
    array[v & 3] = uint(int(image.SampleLevel(nearest, (float2(b & 7, id & 7) + 0.5) / 8.0, 0).z));
  } }
  [branch] if ((c % (c | 2)) < array[c & 3]) {
    { precise uint t = uint(int((max(float(v), asfloat(b)) * 2.5e9 + (float(int(a)) * image.SampleLevel(nearest, (float2(c & 7, id & 7) + 0.5) / 8.0, 0).x)))); c += t; }
    { precise uint t = uint(saturate(float(int(c))) * 255.0); d ^= t; }
    array[(a + id) & 3] = array[(uniforms[1].z >> (id & 31)) & 3];
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        c ^= uniforms[(firstbitlow(a)) & 3].w;
      } }
    } }
  } else {
    d ^= (countbits((id << (4294967280u & 31))));
    b ^= (uint(max(int(d), int(id))) / (3387136457u | 1));
  }
  { precise uint t = uint(max(int((a << (b & 31))), int((u + c)))); c = t; }
  u = (uint(int(uniforms[3].z) >> (uniforms[2].z & 31)) - v);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
