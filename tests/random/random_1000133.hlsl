cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (c < v) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    [branch] if ((int(b) < int(b) ? d : b) >= array[u & 3]) { c ^= ((b << (c & 31)) >> (618526056u & 31)); break; }
    array[d & 3] = (d | 631609649u);
  } }
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    array[uniforms[i0 & 3].w & 3] = (c % (641u | 2));
    { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
      [branch] if (int((d / (1712850693u | 1))) >= int((id & c))) {
        { uint t = b; b = a; a = t; }
        u += ((v ^ 255u) + 32u);
        v += uniforms[3].z;
        array[c & 3] = (uint(max(int(d), int(id))) >> (16777215u & 31));
      } else {
        d ^= (int((c << (d & 31))) < int((id << (d & 31))) ? array[b & 3] : uniforms[1].z);
        array[(d & b) & 3] = source[array[d & 3] % 42].x;
      }
      u = uniforms[(~i1) & 3].w;
      c = ((firstbitlow(c)) & min(a, 1363132400u));
      { [loop] for (uint i2 = 0; i2 < (raw.Load((id & 15) * 4) & 3) + 1; ++i2) {
        v ^= (countbits(raw.Load((u & 63) * 4)));
      } }
    } }
  } }
  [branch] if (((id & 7) < 5 ? b : b) >= (c - a)) {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if (int(min(d, 3089829670u)) >= int(raw.Load((c & 63) * 4))) { d += u; continue; }
    } }
    [branch] if (u < (uniforms[1].z >> (u & 31))) { b = uint(min(int(max(d, 658577867u)), int(468122397u))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      [branch] if (a >= (reversebits(a))) { continue; }
      c ^= ((c | d) % (1907225910u | 2));
      a += d;
    } }
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if ((((uniforms[2].z ^ v) & 1) == 0 ? i0 : u) >= (u ^ i0)) {
        array[(d << (1255995657u & 31)) & 3] = (b << (uint(max(int(c), int(3u))) & 31));
        a = (firstbitlow(uint(max(int(v), int(a)))));
      } else {
        u = (uniforms[u & 3].w ^ (i0 & v));
        b = c;
        { uint t = c; c = a; a = t; }
        v += uniforms[0].z;
      }
      [branch] if ((d % (7u | 2)) >= (int(b) >= int(d) ? c : id)) { break; }
      [branch] if ((((((v ^ u) & 1) == 0 ? u : v) ^ ((uniforms[3].z & 3) != (i0 & 3) ? v : uniforms[0].z)) & 1) == 0) {
        v += ((v >> (i0 & 31)) << (988816652u & 31));
        array[array[d & 3] & 3] = max(array[c & 3], 1u);
      }
    } }
  } else {
    d += array[(int(b) >= int(c) ? b : a) & 3];
    b = max(array[d & 3], (d + b));
  }
  v ^= uint(int((u >> (1019343363u & 31))) >> (min(v, u) & 31));
  [branch] if (((a >> (id & 31)) & 3) != (uint(max(int(a), int(255u))) & 3)) {
    v ^= u;
  } else {
    u ^= min(u, 255u);
    [branch] if (int(uint(min(int(b), int(2u)))) >= int((c >> (7u & 31)))) {
      array[(a << (id & 31)) & 3] = raw.Load(((b / (v | 1)) & 63) * 4);
      v ^= (uint(int(u) >> (2147483648u & 31)) + 4156546499u);
      { uint t = d; d = c; c = t; }
    } else {
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        a ^= ((int(u) >= int(i0) ? d : d) % (1267920808u | 2));
        d ^= i0;
        [branch] if ((((id | a) ^ (uint(abs(int(c))))) & 1) == 0) { b += (int(uint(int(b) >> (id & 31))) >= int(typed[d & 63]) ? typed[id & 63] : (d >> (a & 31))); continue; }
        [branch] if (v >= (i0 < v ? u : v)) { v += u; break; }
      } }
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        { uint t = c; c = a; a = t; }
        c += a;
        { uint t = a; a = c; c = t; }
      } }
      a += (countbits(c));
    }
    array[d & 3] = d;
    array[(id << (1369370035u & 31)) & 3] = (a | typed[id & 63]);
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 12) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 36) % 42];
  result[id] = r;
}
