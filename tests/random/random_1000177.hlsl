cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
groupshared uint exchange[42];
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  u += ((~uniforms[2].z) / (32u | 1));
  b = ((b - 2147483648u) * 3489396589u);
  c = uint(max(int(uint(min(int(b), int(id)))), int(uint(min(int(a), int(b))))));
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if ((((countbits(d)) ^ uint(min(int(b), int(935056320u)))) & 1) == 0) {
      [forcecase] switch ((c * a) & 7) {
      case 1: {
        v ^= uint(max(int((uniforms[0].z - 16777215u)), int((u ^ uniforms[3].z))));
        array[array[b & 3] & 3] = (array[id & 3] | (int(b) < int(id) ? b : d));
        break;
      }
      case 0: {
        v += i0;
        { uint t = d; d = b; b = t; }
        break;
      }
      case 4:
      case 6: {
        b += (countbits(max(a, c)));
        break;
      }
      case 5: {
        u = ((i0 / (3662683227u | 1)) >> ((firstbithigh(i0)) & 31));
        break;
      }
      }
      v = (u < uniforms[1].z ? (reversebits(i0)) : (int(u) < int(u) ? v : i0));
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        array[id & 3] = (array[d & 3] << (2484264037u & 31));
      } }
    }
    [branch] if ((((b & id) ^ (d >= c ? a : id)) & 1) == 0) {
      d = b;
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        u += uint(min(int(min(u, 1483703948u)), int((firstbithigh(i1)))));
        [branch] if ((v / (d | 1)) < max(d, a)) { continue; }
        b = max((d | c), (b % (64u | 2)));
      } }
      [branch] if (int(texels.Load(int3(v & 7, a & 7, 0)).y) < int((reversebits(c)))) { break; }
    } else {
      array[(b | id) & 3] = max(uint(int(image.SampleLevel(nearest, (float2(c & 7, a & 7) + 0.5) / 8.0, 0).y)), (b >= i0 ? id : c));
      [branch] if ((id & 7) < 1) { v ^= min((uniforms[1].z + u), 2897343543u); continue; }
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        a += (~array[i1 & 3]);
        v = uint(int(v) >> ((~uniforms[1].z) & 31));
        u = (int((v * i0)) < int((i0 >> (3189431828u & 31))) ? (uniforms[1].z & 715231796u) : u);
        u += uint(int(u) >> ((uniforms[1].z / (u | 1)) & 31));
      } }
    }
    c += b;
    { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
      v += u;
      { [loop] for (uint i2 = 0; i2 < (uniforms[1].x & 3) + 1; ++i2) {
        c ^= (uint(abs(int((d * 5u)))));
        [branch] if (int((uniforms[0].z >= v ? u : uniforms[3].z)) >= int(texels.Load(int3(i0 & 7, uniforms[3].z & 7, 0)).y)) { a = texels.Load(int3((i1 + 2u) & 7, id & 7, 0)).x; continue; }
        a = (max(i0, 2203317816u) << (d & 31));
      } }
      [branch] if (((uint(int(i1) >> (178468993u & 31)) ^ (id | c)) & 1) == 0) { v ^= uniforms[uint(max(int(v), int(641u))) & 3].w; continue; }
      [branch] if (int((i0 + u)) < int(i0)) {
        array[d & 3] = (id - array[d & 3]);
      }
    } }
  } }
  [branch] if (max(u, 3615206560u) < (v & v)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  d += ((a ^ b) >= (id % (c | 2)) ? b : uint(min(int(a), int(c))));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 17) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 18) % 42];
  float positive = float(r.x & 0xFFFF) * 0.125 + 0.25, angle = float(int(r.y & 0x3FF) - 512) * 0.01;
  float power = float(int(r.z & 0xFF) - 128) * 0.0625, divisor = float(r.w & 0xFF) + 1.0;
  approximate[id] = float4(positive / divisor + sqrt(positive), rsqrt(positive) + log2(positive),
                           exp2(power), sin(angle) + cos(angle));
  result[id] = r;
}
