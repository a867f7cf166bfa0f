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
  [branch] if (min(b, d) >= d) {
    array[max(d, b) & 3] = b;
    { uint t = a; a = b; b = t; }
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      [branch] if ((((c * 3925293092u) ^ a) & 1) == 0) { d ^= (max(i0, d) << (uniforms[3].z & 31)); continue; }
      [forcecase] switch (d & 7) {
      case 3: {
        c ^= texels.Load(int3((int(b) >= int(d) ? b : u) & 7, (int(b) < int(c) ? b : d) & 7, 0)).w;
        break;
      }
      case 6: {
        u = ((i0 & u) << ((u + i0) & 31));
        break;
      }
      case 1: {
        d = (array[u & 3] & (-c));
        break;
      }
      case 2: {
        b = a;
        v += (int((countbits(v))) < int((v & v)) ? texels.Load(int3(v & 7, u & 7, 0)).x : v);
        break;
      }
      default: {
        v += typed[texels.Load(int3(v & 7, u & 7, 0)).y & 63];
        a ^= (uint(max(int(a), int(b))) / (id | 1));
        break;
      }
      }
      c += ((firstbithigh(b)) << (2897725208u & 31));
    } }
    a += a;
  }
  array[(uniforms[1].z ^ b) & 3] = a;
  [branch] if (((~v) & 3) != ((u - 4294967295u) & 3)) {
    u = uint(int((-v)) >> (uint(int(image.SampleLevel(nearest, (float2(u & 7, uniforms[3].z & 7) + 0.5) / 8.0, 0).y)) & 31));
    a = (firstbithigh(d));
  } else {
    [branch] if (((max(c, 16777215u) ^ max(b, b)) & 1) == 0) {
      [forcecase] switch (array[c & 3] & 7) {
      case 1: {
        b = (uint(abs(int(uint(min(int(b), int(id)))))));
        break;
      }
      case 3: {
        b = array[(d | a) & 3];
        break;
      }
      }
      v ^= v;
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        b = ((b * a) & (a | c));
        c = (uint(int(image.SampleLevel(nearest, (float2(d & 7, id & 7) + 0.5) / 8.0, 0).x)) / (707110925u | 1));
        u ^= v;
        a += uniforms[1].z;
      } }
    } else {
      [forcecase] switch (raw.Load((d & 63) * 4) & 7) {
      case 6: {
        [branch] if ((max(d, 2u) & 3) != ((firstbitlow(a)) & 3)) { c ^= (c - 1371443346u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 2: {
        u = uint(min(int(u), int(v)));
        break;
      }
      case 4: {
        v = uint(max(int(uniforms[v & 3].w), int(uint(int(image.SampleLevel(nearest, (float2(u & 7, uniforms[2].z & 7) + 0.5) / 8.0, 0).z)))));
        break;
      }
      case 7:
      case 1: {
        u ^= uint(min(int(uniforms[0].z), int(uint(min(int(v), int(uniforms[1].z))))));
        [branch] if ((uniforms[0].z + uniforms[2].z) < uniforms[0].z) { v = uniforms[0].z; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
    }
    d ^= (array[id & 3] | (b ^ u));
    { uint t = c; c = d; d = t; }
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      [branch] if ((id + 16777215u) >= d) { break; }
      u += ((firstbitlow(i0)) / (2147483648u | 1));
    } }
  }
  v ^= v;
  v += ((v % (u | 2)) >> (1521704698u & 31));
  c = array[(v - 3552996839u) & 3];
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
