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
    { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
      [branch] if (int(u) < int(uniforms[1].z)) { break; }
      d ^= (max(c, d) % ((c >> (id & 31)) | 2));
      [branch] if (int(uniforms[0].z) >= int(uniforms[uniforms[0].z & 3].w)) { array[(c << (3874382659u & 31)) & 3] = typed[(c >> (16777215u & 31)) & 63]; continue; }
    } }
  } }
  [branch] if (((a ^ 32u) & 3) != ((uint(abs(int(b)))) & 3)) {
    d = u;
    c += ((b ^ b) & (a - 205468216u));
  } else {
    c ^= (uint(max(int(c), int(a))) ^ (b * d));
    [branch] if (((b / (a | 1)) & 3) != ((b >> (0u & 31)) & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  }
  [branch] if (uint(int(b) >> (1770558692u & 31)) < (d + 2319698178u)) {
    b += (((id & 3) != (c & 3) ? v : a) >= uint(max(int(uniforms[1].z), int(110421025u))) ? uint(min(int(c), int(a))) : (d << (1175736482u & 31)));
    b ^= (d | 3493423199u);
  }
  [branch] if ((source[uniforms[1].z % 42].y & 3) != (uniforms[1].z & 3)) {
    { precise uint t = uint(min(((float(d) * float(int(v))) - float(b)), (float(v & 0xFFFF) * 0.25))); b ^= t; }
  } else {
    b += (firstbitlow((uniforms[1].z >> (5u & 31))));
  }
  u ^= ((v >> (uniforms[0].z & 31)) & 2147483648u);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 26) % 42];
  GroupMemoryBarrierWithGroupSync();
  { uint old; InterlockedAdd(exchange[id * 5 % 42], r.w, old); r.z ^= old; }
  GroupMemoryBarrierWithGroupSync();
  InterlockedOr(exchange[30], r.w & 0x11111111);
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 26) % 42];
  float positive = float(r.x & 0xFFFF) * 0.125 + 0.25, angle = float(int(r.y & 0x3FF) - 512) * 0.01;
  float power = float(int(r.z & 0xFF) - 128) * 0.0625, divisor = float(r.w & 0xFF) + 1.0;
  approximate[id] = float4(positive / divisor + sqrt(positive), rsqrt(positive) + log2(positive),
                           exp2(power), sin(angle) + cos(angle));
  result[id] = r;
}
