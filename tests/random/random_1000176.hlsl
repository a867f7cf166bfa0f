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
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    u ^= u;
    { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
      { [loop] for (uint i2 = 0; i2 < (uniforms[1].x & 3) + 1; ++i2) {
        { uint t = c; c = b; b = t; }
        [branch] if (int((v / (b | 1))) >= int(b)) { break; }
        v += source[i2 % 42].z;
      } }
      u += ((u / (i0 | 1)) * (uniforms[3].z ^ i1));
      [branch] if (((typed[b & 63] ^ uint(max(int(c), int(b)))) & 1) == 0) { break; }
      a = array[max(id, 0u) & 3];
    } }
  } }
  { uint t = c; c = b; b = t; }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if (int(uniforms[v & 3].w) < int((v / (uniforms[2].z | 1)))) { continue; }
  } }
  [forcecase] switch ((id * 551405664u) & 7) {
  case 1: {
    a = u;
    c = a;
    break;
  }
  case 6: {
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      { precise uint t = b; a += t; }
      array[uint(min(int(b), int(d))) & 3] = uint(min(int(uniforms[i0 & 3].w), int(906942452u)));
      [branch] if ((uint(int(c) >> (2722642927u & 31)) & 3) != (a & 3)) { continue; }
      [forcecase] switch (a & 7) {
      case 7:
      default: {
        { uint t = b; b = d; d = t; }
        [branch] if (i0 >= (v << (65u & 31))) { break; }
        break;
      }
      case 0: {
        c = ((d >> (u & 31)) * 2961162942u);
        break;
      }
      }
    } }
    break;
  }
  case 5: {
    { precise uint t = (max(id, 2147483648u) ^ (d & id)); c = t; }
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        b += ((d / (b | 1)) | 0u);
        a ^= (id % (a | 2));
        { precise uint t = a; a ^= t; }
      } }
    } }
    break;
  }
  case 3:
  case 4: {
    [branch] if (int((uniforms[1].z + v)) >= int(u)) {
      d += uint(min(int((d - 3150051577u)), int(16777215u)));
      { uint t = c; c = b; b = t; }
      b ^= ((a << (b & 31)) & 2694403422u);
      array[(b | b) & 3] = ((b & 3) != (b & 3) ? array[b & 3] : d);
    } else {
      b += (v << ((d & 2258214055u) & 31));
      [forcecase] switch (max(v, 3216532874u) & 7) {
      case 5: {
        { precise uint t = d; c ^= t; }
        break;
      }
      case 7: {
        { precise uint t = (-(id >> (uniforms[0].z & 31))); a ^= t; }
        c += (a >= (id * a) ? (v ^ c) : (~c));
        break;
      }
      }
      [branch] if (uniforms[0].z >= min(v, 2147483648u)) { array[uint(int(id) >> (2684634052u & 31)) & 3] = (uniforms[0].z + (a - 5u)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
    { uint old; InterlockedAnd(slots[id], (c ^ id), old); b ^= old; }
    break;
  }
  }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if ((((i0 >> (3536351509u & 31)) ^ (uniforms[2].z & i0)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if ((((b * 1u) ^ (uint(abs(int(i0))))) & 1) == 0) { break; }
  } }
  c ^= (int(raw.Load((a & 63) * 4)) < int((id << (d & 31))) ? (d + a) : array[u & 3]);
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
  { uint old; InterlockedExchange(exchange[id * 5 % 42], r.w, old); r.z ^= old; }
  GroupMemoryBarrierWithGroupSync();
  InterlockedOr(exchange[27], r.w & 0x11111111);
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 9) % 42];
  float positive = float(r.x & 0xFFFF) * 0.125 + 0.25, angle = float(int(r.y & 0x3FF) - 512) * 0.01;
  float power = float(int(r.z & 0xFF) - 128) * 0.0625, divisor = float(r.w & 0xFF) + 1.0;
  approximate[id] = float4(positive / divisor + sqrt(positive), rsqrt(positive) + log2(positive),
                           exp2(power), sin(angle) + cos(angle));
  result[id] = r;
}
