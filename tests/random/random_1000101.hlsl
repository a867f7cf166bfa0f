// Compiled without optimisation.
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
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    [branch] if ((id & 7) < 2) { u ^= typed[i0 & 63]; break; }
    [branch] if (int(uint(int(b) >> (id & 31))) >= int((u >> (a & 31)))) { break; }
  } }
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    d ^= uint(min(int(b), int((b - id))));
    [branch] if (int((uniforms[1].z ^ v)) < int((u | 2144721020u))) {
      [branch] if ((id & 7) < 3) { a += ((id % (id | 2)) >> (a & 31)); continue; }
    } else {
      { uint old; InterlockedMax(slots[id], (reversebits(id)), old); a ^= old; }
      u ^= (i0 ^ uniforms[0].z);
      [branch] if ((v - b) >= (b | 3315487978u)) { { uint old; InterlockedMax(slots[id], (c & d), old); c ^= old; } continue; }
      [branch] if ((((uniforms[3].z ^ u) & 1) == 0 ? v : u) < (i0 % (1342618929u | 2))) { b = a; continue; }
    }
  } }
  u += uniforms[(v - v) & 3].w;
  b ^= (d % (2893092148u | 2));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 24) % 42];
  GroupMemoryBarrierWithGroupSync();
  { uint old; InterlockedAdd(exchange[id * 5 % 42], r.y, old); r.z ^= old; }
  GroupMemoryBarrierWithGroupSync();
  InterlockedOr(exchange[23], r.w & 0x11111111);
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 22) % 42];
  float positive = float(r.x & 0xFFFF) * 0.125 + 0.25, angle = float(int(r.y & 0x3FF) - 512) * 0.01;
  float power = float(int(r.z & 0xFF) - 128) * 0.0625, divisor = float(r.w & 0xFF) + 1.0;
  approximate[id] = float4(positive / divisor + sqrt(positive), rsqrt(positive) + log2(positive),
                           exp2(power), sin(angle) + cos(angle));
  result[id] = r;
}
