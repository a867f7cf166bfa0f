// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  d ^= (int((a * 2u)) >= int((id - 2147483648u)) ? (c ^ c) : (a >> (4294967295u & 31)));
  [branch] if (uniforms[id & 3].w < (c << (b & 31))) {
    [branch] if (((uniforms[0].z * 2238164600u) & 3) != ((u >> (uniforms[0].z & 31)) & 3)) {
      array[(b << (2177531010u & 31)) & 3] = ((c << (v & 31)) * 255u);
      [branch] if (int(c) >= int((v >> (3841507870u & 31)))) {
        v = v;
        b += ((b + id) >> (3800183832u & 31));
        v += uint(int((v & u)) >> (u & 31));
        b += (uint(min(int(b), int(c))) ^ uint(max(int(b), int(d))));
      }
      c = (uint(abs(int(uint(max(int(v), int(d)))))));
    }
  } else {
    [branch] if (((countbits(b)) & 3) != (raw.Load((b & 63) * 4) & 3)) {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        array[(id + b) & 3] = ((id & v) % (31u | 2));
        c = (array[uniforms[3].z & 3] + (c >= a ? b : c));
      } }
      v += (uint(min(int(v), int(v))) << (3388491328u & 31));
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        [branch] if (int(max(id, 255u)) >= int((countbits(a)))) { d ^= ((firstbitlow(c)) - 1121958974u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } }
      [branch] if (int((~v)) >= int((int(uniforms[0].z) < int(u) ? uniforms[1].z : v))) {
        u ^= ((uniforms[3].z >> (uniforms[1].z & 31)) / ((u ^ v) | 1));
        c ^= ((~d) / (459358995u | 1));
      } else {
        [branch] if (int(uint(int(c) >> (u & 31))) >= int((b | 687344989u))) { b ^= uint(max(int((id >> (b & 31))), int(554257832u))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if ((((countbits(u)) ^ uint(int(v) >> (v & 31))) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        array[uniforms[c & 3].w & 3] = ((a * 434555261u) | c);
      }
    }
    c = (int((c >> (c & 31))) >= int(d) ? ((b & 3) != (b & 3) ? a : d) : (id & c));
    c = (firstbithigh(uniforms[b & 3].w));
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      c ^= ((d ^ 157752544u) & 3108189159u);
      c = c;
      [branch] if (int((v | id)) >= int(max(c, id))) { continue; }
      [branch] if (int((a << (3470430792u & 31))) >= int((c & d))) {
        a = id;
      }
    } }
  }
  v ^= ((uniforms[2].z ^ v) << ((u + u) & 31));
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    [branch] if (int(array[a & 3]) < int((b % (1947228749u | 2)))) {
      [branch] if (c >= (b * v)) { continue; }
      { uint t = d; d = a; a = t; }
    } else {
      v = uint(min(int((uniforms[2].z << (v & 31))), int((uniforms[2].z - v))));
    }
    d += uint(min(int((firstbithigh(b))), int(65535u)));
    { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
      { uint t = c; c = a; a = t; }
      [branch] if ((((id & 7) < 3 ? a : c) & 3) != ((firstbitlow(b)) & 3)) {
        b ^= (firstbithigh((((d ^ b) & 1) == 0 ? a : id)));
      }
      v += ((v / (255u | 1)) & (i0 << (357257649u & 31)));
    } }
    [branch] if (int((v >> (116181723u & 31))) < int((firstbithigh(uniforms[0].z)))) {
      [branch] if (int(uniforms[0].z) < int((u + uniforms[0].z))) {
        c = array[uint(max(int(c), int(c))) & 3];
      } else {
        { uint t = a; a = c; c = t; }
        d += source[(id << (d & 31)) % 42].x;
        b ^= uint(min(int(c), int(32u)));
        b += id;
      }
    }
  } }
  u += u;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 6) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 31) % 42];
  result[id] = r;
}
