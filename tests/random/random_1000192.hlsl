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
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    a = (uint(int(a) >> (5u & 31)) << (7u & 31));
    [branch] if ((u + i0) >= texels.Load(int3(d & 7, d & 7, 0)).x) {
      [branch] if ((id % (c | 2)) < (int(i0) >= int(id) ? b : d)) {
        u += (uniforms[v & 3].w ^ 7u);
        b ^= uint(int(image.SampleLevel(nearest, (float2(uint(int(c) >> (a & 31)) & 7, max(id, 3436579159u) & 7) + 0.5) / 8.0, 0).x));
      } else {
        { precise uint t = ((0.75 - (double(float(int(a))) + double(int(c)))) >= (max(double(int(id)), double(int(b))) - (double(float(int(a))) + double(int(v)))) ? v : 2621556083u); c += t; }
      }
      [branch] if ((id & 7) < 2) {
        [branch] if (array[id & 3] < uint(int(image.SampleLevel(nearest, (float2(u & 7, a & 7) + 0.5) / 8.0, 0).w))) { continue; }
      } else {
        [branch] if ((reversebits(d)) < array[id & 3]) { c ^= (raw.Load((d & 63) * 4) >> (65u & 31)); break; }
        v += v;
      }
    } else {
      [branch] if ((firstbithigh(id)) < uint(min(int(c), int(b)))) { d ^= b; break; }
    }
    [branch] if (((((uniforms[3].z ^ v) & 1) == 0 ? v : uniforms[3].z) & 3) != ((v / (uniforms[0].z | 1)) & 3)) {
      [branch] if (id < texels.Load(int3(c & 7, id & 7, 0)).y) { array[(b >> (id & 31)) & 3] = (min(id, d) / ((b / (a | 1)) | 1)); break; }
      { uint t = d; d = c; c = t; }
      [forcecase] switch (typed[a & 63] & 7) {
      case 1: {
        [branch] if (int(uint(int(d) >> (65535u & 31))) < int((id >= id ? c : b))) { break; }
        b ^= b;
        break;
      }
      default: {
        [branch] if ((a + d) < array[b & 3]) { break; }
        { uint t = d; d = c; c = t; }
        break;
      }
      case 0: {
        b = ((countbits(a)) * 16777215u);
        [branch] if ((id & 7) < 2) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 3:
      case 6:
      case 7: {
        array[(b + a) & 3] = ((c / (d | 1)) < (d | 300206995u) ? array[c & 3] : (int(b) < int(a) ? id : id));
        [branch] if (((d << (2u & 31)) & 3) != (uint(int(image.SampleLevel(nearest, (float2(id & 7, a & 7) + 0.5) / 8.0, 0).w)) & 3)) { break; }
        break;
      }
      }
    } else {
      d += c;
    }
    [branch] if (max(v, 1004386972u) < (u + i0)) { continue; }
  } }
  array[(uniforms[2].z | 1116534571u) & 3] = (d / (b | 1));
  d ^= (uint(min(int(a), int(65u))) ^ (b * 7u));
  d = (firstbithigh((id - u)));
  array[uniforms[3].z & 3] = array[(a & c) & 3];
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
