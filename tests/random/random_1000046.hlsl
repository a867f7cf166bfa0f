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
  c ^= ((reversebits(d)) | c);
  [branch] if (int((b / (id | 1))) < int((c & 3u))) {
    d += ((a / (4107569985u | 1)) / (typed[a & 63] | 1));
    d = ((c >> (31u & 31)) ^ (d + uniforms[2].z));
    c ^= (raw.Load((c & 63) * 4) >> (3537580072u & 31));
  } else {
    { uint t = c; c = d; d = t; }
    c = ((u * b) << (source[uniforms[0].z % 42].y & 31));
    array[a & 3] = array[source[d % 42].x & 3];
    d = max((-v), (v ^ 896982884u));
  }
  d = uint(int(image.SampleLevel(nearest, (float2(a & 7, source[c % 42].z & 7) + 0.5) / 8.0, 0).z));
  [branch] if (int(v) >= int(raw.Load((v & 63) * 4))) {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        { uint t = d; d = a; a = t; }
        [branch] if (int((-b)) < int(max(u, 2171979233u))) { c ^= (~texels.Load(int3(d & 7, a & 7, 0)).z); break; }
      } }
      array[(u * id) & 3] = b;
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        c ^= (max(c, 3246710023u) / (uniforms[0].z | 1));
      } }
    } }
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if (int(a) >= int(max(id, b))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    } }
  }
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
