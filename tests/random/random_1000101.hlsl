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
  { uint t = a; a = d; d = t; }
  { uint t = b; b = a; a = t; }
  b ^= source[id % 42].y;
  u ^= ((u & 3) != ((int(uniforms[0].z) >= int(u) ? uniforms[1].z : uniforms[3].z) & 3) ? (u >> (v & 31)) : uint(max(int(u), int(v))));
  d ^= b;
  [branch] if ((v & 2942131237u) < (((v ^ v) & 1) == 0 ? u : u)) {
    a += (a + d);
    [branch] if (max(a, a) < (b - b)) {
      [branch] if ((array[v & 3] & 3) != ((c / (b | 1)) & 3)) {
        u ^= (v ^ v);
        [branch] if ((u - b) >= (b | 3315487978u)) { { uint old; InterlockedMax(slots[id], (c & d), old); c ^= old; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        b = a;
      } else {
        d ^= ((b + 31384645u) / ((c % (1342618929u | 2)) | 1));
      }
    }
  } else {
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      [forcecase] switch (max(a, c) & 7) {
      case 5: {
        v += (firstbithigh(uniforms[u & 3].w));
        break;
      }
      case 2:
      case 7:
      default: {
        c ^= c;
        a = (typed[c & 63] * 683388660u);
        break;
      }
      case 6: {
        { uint t = c; c = a; a = t; }
        d += source[raw.Load((b & 63) * 4) % 42].x;
        break;
      }
      }
    } }
    [branch] if ((countbits(a)) < uniforms[3].z) {
      a += array[(uniforms[0].z & c) & 3];
    }
    v ^= uint(max(int(uint(max(int(uniforms[2].z), int(u)))), int(min(u, u))));
    b += uint(int(max(id, u)) >> ((-b) & 31));
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 21) % 42];
  GroupMemoryBarrierWithGroupSync();
  { uint old; InterlockedAdd(exchange[id * 5 % 42], r.y, old); r.z ^= old; }
  GroupMemoryBarrierWithGroupSync();
  InterlockedOr(exchange[22], r.w & 0x11111111);
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 5) % 42];
  float positive = float(r.x & 0xFFFF) * 0.125 + 0.25, angle = float(int(r.y & 0x3FF) - 512) * 0.01;
  float power = float(int(r.z & 0xFF) - 128) * 0.0625, divisor = float(r.w & 0xFF) + 1.0;
  approximate[id] = float4(positive / divisor + sqrt(positive), rsqrt(positive) + log2(positive),
                           exp2(power), sin(angle) + cos(angle));
  result[id] = r;
}
