// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);
groupshared uint exchange[42];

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
      { precise uint t = uint(((double(b) - double(int(uniforms[2].z))) + (-4294967296.5 * -4294967296.5))); c = t; }
      c ^= a;
      [branch] if (int(((a & 3) != (id & 3) ? b : d)) < int(b)) {
        c ^= min((c * b), 3920187368u);
        [branch] if ((uniforms[3].z & 3) != (min(u, u) & 3)) { continue; }
      }
      v += (uniforms[v & 3].w | (uniforms[3].z & 641u));
    } }
    break;
  }
  case 5: {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        b += ((d / (b | 1)) | 0u);
        a ^= (id % (a | 2));
        { precise uint t = uint(int(((double(d) + -4294967296.5) + (double(b) - 0.75)))); a = t; }
      } }
    } }
    [branch] if (((c >= c ? b : d) & 3) != (uint(max(int(d), int(1158451365u))) & 3)) {
      a ^= (b | (v | 5u));
      { uint t = a; a = d; d = t; }
    }
    break;
  }
  case 3:
  case 4: {
    [branch] if (v >= (v | u)) {
      [branch] if (int((uniforms[1].z & 3552845675u)) < int((uniforms[0].z ^ 3209888886u))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [branch] if ((((c ^ 4294967295u) ^ b) & 1) == 0) {
        { precise uint t = (double(float(int(c))) == -4294967296.5 ? a : 760402322u); c += t; }
      } else {
        a = array[uint(min(int(c), int(255u))) & 3];
        array[(firstbitlow(b)) & 3] = uint(max(int(array[uniforms[0].z & 3]), int(id)));
      }
    }
    break;
  }
  }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    [branch] if ((((u | 0u) ^ (i0 - u)) & 1) == 0) { { uint t = a; a = d; d = t; } break; }
  } }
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
  { uint old; InterlockedOr(exchange[id * 5 % 42], r.w, old); r.z ^= old; }
  GroupMemoryBarrierWithGroupSync();
  InterlockedOr(exchange[8], r.w & 0x11111111);
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 30) % 42];
  result[id] = r;
}
