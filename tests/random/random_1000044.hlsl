cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (int(v) < int((((d ^ d) & 1) == 0 ? d : d))) {
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      { precise uint t = u; a += t; }
      array[array[a & 3] & 3] = uint(int((countbits(a))) >> ((b + u) & 31));
    } }
  }
  array[(id * 2910155199u) & 3] = array[(uint(abs(int(c)))) & 3];
  c += (uint(abs(int((a / (id | 1))))));
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if (int(max(c, 641u)) >= int(max(a, 2981997435u))) { c ^= texels.Load(int3((b >> (65u & 31)) & 7, raw.Load((a & 63) * 4) & 7, 0)).z; continue; }
    [branch] if (((uniforms[2].z << (3172198367u & 31)) & 3) != (uint(int(image.SampleLevel(nearest, (float2(v & 7, uniforms[3].z & 7) + 0.5) / 8.0, 0).z)) & 3)) {
      a = ((d / (552349744u | 1)) * (countbits(c)));
    } else {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        [branch] if ((id & 7) < 6) { break; }
        d = ((b | c) / ((firstbithigh(c)) | 1));
        c ^= ((d << (235015381u & 31)) ^ array[a & 3]);
      } }
      [forcecase] switch (min(a, 135976044u) & 7) {
      case 3: {
        a = ((u + a) + 1u);
        break;
      }
      case 5: {
        { precise uint t = id; c ^= t; }
        { uint t = c; c = a; a = t; }
        break;
      }
      default: {
        d = array[(c + 830920232u) & 3];
        break;
      }
      case 6: {
        c += uint(int((~a)) >> (max(c, d) & 31));
        break;
      }
      case 4: {
        a = id;
        a += (max(d, c) & 2750777554u);
        break;
      }
      }
    }
    { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
      { precise uint t = min((u & d), (d / (d | 1))); a ^= t; }
    } }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  float positive = float(r.x & 0xFFFF) * 0.125 + 0.25, angle = float(int(r.y & 0x3FF) - 512) * 0.01;
  float power = float(int(r.z & 0xFF) - 128) * 0.0625, divisor = float(r.w & 0xFF) + 1.0;
  approximate[id] = float4(positive / divisor + sqrt(positive), rsqrt(positive) + log2(positive),
                           exp2(power), sin(angle) + cos(angle));
  result[id] = r;
}
