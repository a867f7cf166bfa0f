cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [forcecase] switch (v & 7) {
  case 4: {
    v += uint(min(int((v / (2866999529u | 1))), int(2946521859u)));
    break;
  }
  case 7: {
    v += uniforms[uint(max(int(u), int(uniforms[0].z))) & 3].w;
    b += ((a + c) < (c ^ 2011570185u) ? uint(min(int(d), int(b))) : (id - d));
    break;
  }
  case 3: {
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        b ^= (d >= uniforms[d & 3].w ? (reversebits(i0)) : (int(b) >= int(a) ? d : id));
        d ^= (uint(min(int(b), int(c))) / (raw.Load((b & 63) * 4) | 1));
        array[(firstbitlow(b)) & 3] = (u ^ (id * c));
      } }
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        u ^= (firstbithigh((i1 ^ i0)));
      } }
    } }
    break;
  }
  case 6: {
    d = v;
    break;
  }
  case 0: {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [branch] if (int((a + 3042354244u)) < int(v)) {
        [branch] if (int(i0) >= int((a | c))) { array[(countbits(id)) & 3] = c; break; }
        b = (uint(max(int(d), int(a))) << (d & 31));
        { uint t = b; b = c; c = t; }
        [branch] if (int((-i0)) < int((uniforms[3].z < uniforms[1].z ? i0 : v))) { continue; }
      } else {
        [branch] if ((((uint(abs(int(uniforms[0].z)))) ^ (u % (i0 | 2))) & 1) == 0) { continue; }
        b = uint(int((int(b) >= int(c) ? b : a)) >> (2859221889u & 31));
      }
      [branch] if ((a / (id | 1)) >= array[id & 3]) {
        array[min(b, 632405708u) & 3] = d;
      }
      { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
        d += ((firstbitlow(uniforms[0].z)) % ((firstbitlow(u)) | 2));
        b = max((id + a), uint(max(int(i1), int(2u))));
        b = ((reversebits(a)) - ((b & 3) != (i0 & 3) ? d : b));
        [branch] if (((uint(int(id) >> (b & 31)) ^ uint(min(int(uniforms[0].z), int(1176984358u)))) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } }
      a ^= uint(int((uint(abs(int(id))))) >> ((c + id) & 31));
    } }
    u = u;
    break;
  }
  default: {
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      [branch] if (int((a < b ? d : uniforms[1].z)) >= int(array[d & 3])) { d += d; break; }
      b ^= ((uint(abs(int(id)))) & uint(min(int(a), int(i0))));
    } }
    a ^= a;
    break;
  }
  }
  a ^= (array[uniforms[3].z & 3] + 2147483648u);
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    [branch] if (int(max(c, id)) < int((i0 ^ id))) {
      u += ((u >> (i0 & 31)) | (firstbithigh(u)));
      [branch] if (int((~uniforms[1].z)) >= int((i0 ^ c))) { continue; }
      [branch] if ((id & 7) < 1) { continue; }
    } else {
      u += ((~uniforms[0].z) << ((v - 4196022828u) & 31));
    }
    [branch] if (int((b - 65535u)) < int((reversebits(b)))) { break; }
    { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
      { uint t = b; b = d; d = t; }
    } }
  } }
  u += v;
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
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 21) % 42];
  result[id] = r;
}
