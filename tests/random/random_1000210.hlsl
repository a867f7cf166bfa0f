cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);
groupshared uint exchange[42];
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  b += (array[a & 3] >> (min(b, a) & 31));
  u = ((uniforms[1].z / (360228032u | 1)) & (countbits(uniforms[0].z)));
  a += c;
  array[(d % (id | 2)) & 3] = ((uint(abs(int(id)))) & 311348163u);
  b ^= uint(max(int((id - 3806160721u)), int(2147483648u)));
  [forcecase] switch ((u >= uniforms[3].z ? v : v) & 7) {
  case 0:
  case 5:
  case 4:
  case 7: {
    [branch] if ((((c / (a | 1)) ^ a) & 1) == 0) { c += ((a / (3525158342u | 1)) ^ 1u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  case 6:
  default: {
    { uint t = b; b = c; c = t; }
    break;
  }
  }
  [forcecase] switch ((firstbithigh(v)) & 7) {
  case 6: {
    b = c;
    break;
  }
  case 1:
  default: {
    b = (uint(int(c) >> (b & 31)) | 2147483647u);
    break;
  }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 40) % 42];
  GroupMemoryBarrierWithGroupSync();
  { uint old; InterlockedMin(exchange[id * 5 % 42], r.x, old); r.z ^= old; }
  GroupMemoryBarrierWithGroupSync();
  InterlockedOr(exchange[41], r.w & 0x11111111);
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 14) % 42];
  float positive = float(r.x & 0xFFFF) * 0.125 + 0.25, angle = float(int(r.y & 0x3FF) - 512) * 0.01;
  float power = float(int(r.z & 0xFF) - 128) * 0.0625, divisor = float(r.w & 0xFF) + 1.0;
  approximate[id] = float4(positive / divisor + sqrt(positive), rsqrt(positive) + log2(positive),
                           exp2(power), sin(angle) + cos(angle));
  result[id] = r;
}
