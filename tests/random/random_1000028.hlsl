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
  [forcecase] switch ((d % (3956549597u | 2)) & 7) {
  case 6: {
    [branch] if (int(v) >= int(max(u, u))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  case 7:
  case 4:
  case 2: {
    { uint t = c; c = d; d = t; }
    b ^= ((int(u) < int(a) ? c : u) - 65u);
    break;
  }
  case 3: {
    [branch] if ((((c & 3) != (d & 3) ? a : v) & 3) != (source[a % 42].w & 3)) { { uint old; InterlockedMax(slots[id], (b % (a | 2)), old); b ^= old; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  }
  d ^= min((d >> (id & 31)), uint(max(int(u), int(65535u))));
  { precise uint t = (int((asfloat(id) < float(d) ? uniforms[2].z : 103775202u)) < int(c) ? uint((float(d & 0xFFFF) * 0.25)) : max(b, id)); b ^= t; }
  [branch] if (b < ((b & 3) != (c & 3) ? u : c)) {
    [forcecase] switch (uint(min(int(a), int(1524255152u))) & 7) {
    default:
    case 4: {
      [branch] if ((u | 3993183255u) < min(v, 850533779u)) {
        array[(b + 31u) & 3] = source[(d ^ 1421601041u) % 42].y;
      }
      a = (firstbitlow(c));
      break;
    }
    case 0: {
      [branch] if (int((c * d)) < int(uint(int(b) >> (255u & 31)))) {
        { precise uint t = (uint(min(int(d), int(uniforms[2].z))) << ((uint(abs(int(b)))) & 31)); b ^= t; }
      } else {
        c ^= (uint(int(d) >> (id & 31)) >> ((d * a) & 31));
        b ^= (uniforms[0].z & (a ^ c));
        b = uint(int(uint(int(id) >> (a & 31))) >> (a & 31));
        d ^= source[(-id) % 42].z;
      }
      break;
    }
    }
    b += max((d & id), (a & c));
  }
  a ^= uint(min(int(id), int((b >> (d & 31)))));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 16) % 42];
  GroupMemoryBarrierWithGroupSync();
  { uint old; InterlockedOr(exchange[id * 5 % 42], r.y, old); r.z ^= old; }
  GroupMemoryBarrierWithGroupSync();
  InterlockedOr(exchange[30], r.w & 0x11111111);
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 24) % 42];
  float positive = float(r.x & 0xFFFF) * 0.125 + 0.25, angle = float(int(r.y & 0x3FF) - 512) * 0.01;
  float power = float(int(r.z & 0xFF) - 128) * 0.0625, divisor = float(r.w & 0xFF) + 1.0;
  approximate[id] = float4(positive / divisor + sqrt(positive), rsqrt(positive) + log2(positive),
                           exp2(power), sin(angle) + cos(angle));
  result[id] = r;
}
