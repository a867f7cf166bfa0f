// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);
RWStructuredBuffer<float4> approximate : register(u2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  a ^= (firstbithigh(min(b, 2451361770u)));
  u += uniforms[(v & uniforms[2].z) & 3].w;
  d += typed[max(b, b) & 63];
  [branch] if ((id & 7) < 6) {
    v += source[(u + u) % 42].z;
  } else {
    [branch] if ((countbits(id)) >= v) {
      [branch] if ((((c << (id & 31)) ^ b) & 1) == 0) {
        d += (countbits(a));
      } else {
        d += source[(d * c) % 42].x;
        a = ((id % (b | 2)) << (a & 31));
        array[array[c & 3] & 3] = (d / (id | 1));
        c ^= ((firstbithigh(c)) / (c | 1));
      }
      [forcecase] switch (id & 7) {
      default:
      case 3: {
        a = d;
        break;
      }
      case 5: {
        { uint t = b; b = a; a = t; }
        { uint old; InterlockedXor(slots[id], uint(max(int(id), int(d))), old); c ^= old; }
        break;
      }
      }
    } else {
      a += uniforms[array[v & 3] & 3].w;
    }
    a = source[(id % (a | 2)) % 42].x;
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if ((i0 ^ 3209292023u) >= (i0 % (i0 | 2))) { { uint t = c; c = b; b = t; } continue; }
      b = (uint(int(id) >> (b & 31)) << ((a << (a & 31)) & 31));
      c ^= ((d / (d | 1)) & array[b & 3]);
      [branch] if ((i0 + u) < (firstbitlow(u))) { a ^= ((d & a) >> (min(b, 3801658024u) & 31)); break; }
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
