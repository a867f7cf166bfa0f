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
  c ^= b;
  v ^= ((firstbithigh(uniforms[2].z)) & v);
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
      [forcecase] switch ((-id) & 7) {
      case 0: {
        a += (int(id) < int(id) ? (c - c) : array[id & 3]);
        break;
      }
      case 2: {
        [branch] if ((firstbitlow(c)) >= c) { break; }
        break;
      }
      case 5: {
        u += (-(i0 | i0));
        break;
      }
      case 4: {
        { uint old; InterlockedCompareExchange(slots[id], uint(min(int(c), int(d))), (((b ^ c) & 1) == 0 ? id : b), old); c ^= old; }
        break;
      }
      }
      [branch] if ((id & 7) < 1) { continue; }
    } }
    [branch] if ((uniforms[3].z ^ v) < max(v, v)) {
      [forcecase] switch ((c >= c ? d : d) & 7) {
      default: {
        v ^= ((v - i0) | 255u);
        break;
      }
      case 7: {
        u += uint(min(int((int(u) < int(uniforms[2].z) ? u : v)), int(3253480772u)));
        break;
      }
      case 1:
      case 3:
      case 2: {
        a ^= array[b & 3];
        u = (v + max(uniforms[2].z, 5u));
        break;
      }
      }
      [branch] if (((c >= id ? uniforms[3].z : a) & 3) != ((a - c) & 3)) { continue; }
    } else {
      [branch] if ((d % (a | 2)) >= (a ^ 2209666119u)) { u += uint(min(int(v), int(2784822150u))); continue; }
      u ^= ((countbits(uniforms[1].z)) % ((v * v) | 2));
      d = max(uint(max(int(a), int(u))), (uniforms[3].z % (c | 2)));
      v += u;
    }
    [branch] if (int((u / (370261954u | 1))) < int((firstbitlow(b)))) {
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        array[a & 3] = id;
        b += uint(min(int(a), int(5u)));
      } }
    }
  } }
  c += ((c >> (d & 31)) >> (32u & 31));
  [branch] if ((uniforms[3].z >> (u & 31)) >= (u / (v | 1))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    a += a;
  } }
  u += uniforms[(u + uniforms[2].z) & 3].w;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 13) % 42];
  GroupMemoryBarrierWithGroupSync();
  { uint old; InterlockedAnd(exchange[id * 5 % 42], r.x, old); r.z ^= old; }
  GroupMemoryBarrierWithGroupSync();
  InterlockedOr(exchange[30], r.w & 0x11111111);
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 35) % 42];
  float positive = float(r.x & 0xFFFF) * 0.125 + 0.25, angle = float(int(r.y & 0x3FF) - 512) * 0.01;
  float power = float(int(r.z & 0xFF) - 128) * 0.0625, divisor = float(r.w & 0xFF) + 1.0;
  approximate[id] = float4(positive / divisor + sqrt(positive), rsqrt(positive) + log2(positive),
                           exp2(power), sin(angle) + cos(angle));
  result[id] = r;
}
