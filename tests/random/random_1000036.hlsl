cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { precise uint t = (countbits((d * 3408617794u))); c += t; }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
      d ^= ((firstbitlow(b)) & 0u);
      [branch] if ((u / (i0 | 1)) < (uniforms[2].z | 16777215u)) {
        { uint t = c; c = a; a = t; }
        array[array[i0 & 3] & 3] = id;
        { precise uint t = uint(min(int(((c & 3) != (id & 3) ? d : b)), int(4058718566u))); c ^= t; }
        d ^= ((firstbitlow(a)) ^ (-a));
      }
      [branch] if ((i0 - 641u) >= (v / (3613500706u | 1))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    } }
    { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
      [branch] if ((uniforms[2].z & 3) != (uint(min(int(uniforms[2].z), int(3856762096u))) & 3)) {
        [branch] if (int(min(v, u)) >= int((i0 * v))) { break; }
        b ^= (-(d >> (a & 31)));
        b ^= id;
        { uint t = c; c = d; d = t; }
      }
      [branch] if (((source[v % 42].y ^ (firstbitlow(u))) & 1) == 0) {
        [branch] if (int(array[b & 3]) < int(uint(int(c) >> (id & 31)))) { break; }
        array[(countbits(c)) & 3] = min((b * 1999521252u), (uint(abs(int(v)))));
        [branch] if (int(id) >= int((id + d))) { continue; }
        [branch] if (int(c) < int(uint(min(int(id), int(1506383853u))))) { continue; }
      } else {
        c += b;
        { precise uint t = v; a = t; }
        [branch] if ((id & 7) < 2) { c ^= ((c + 1u) >> (64u & 31)); break; }
      }
      { [loop] for (uint i2 = 0; i2 < (raw.Load((id & 15) * 4) & 3) + 1; ++i2) {
        d ^= (-(countbits(b)));
        [branch] if ((b >= d ? c : id) < (-c)) { continue; }
      } }
    } }
    [branch] if (int(b) < int(d)) { break; }
  } }
  [branch] if (int(id) >= int(a)) {
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      array[(~d) & 3] = uint(min(int((int(c) < int(b) ? b : i0)), int(min(id, 7u))));
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        [branch] if (int((v << (i1 & 31))) < int(min(v, uniforms[2].z))) { break; }
        { precise uint t = max(max(d, id), array[b & 3]); b = t; }
        { uint t = a; a = c; c = t; }
        [branch] if (((-v) & 3) != (i0 & 3)) { break; }
      } }
      [branch] if (((reversebits(a)) & 3) != ((((b ^ u) & 1) == 0 ? a : c) & 3)) {
        a += (firstbitlow(v));
        d = max((id ^ c), 364159873u);
        d ^= (int((v | 32u)) < int(v) ? array[id & 3] : (c & i0));
      }
    } }
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      [forcecase] switch ((v >> (v & 31)) & 7) {
      case 4: {
        u = u;
        { precise uint t = a; d += t; }
        break;
      }
      case 6: {
        a = raw.Load(((d >> (641u & 31)) & 63) * 4);
        [branch] if (((u ^ raw.Load((v & 63) * 4)) & 1) == 0) { break; }
        break;
      }
      default: {
        d += ((d | u) << (uint(int(c) >> (3584342772u & 31)) & 31));
        a += a;
        break;
      }
      }
      d = max(array[b & 3], typed[d & 63]);
      d += (firstbitlow((-id)));
      [branch] if (int((~u)) < int((v >> (3081302363u & 31)))) {
        [branch] if (int(uint(min(int(a), int(1315937606u)))) < int(min(a, b))) { continue; }
        d = uint(max(int(uint(int(c) >> (b & 31))), int(1679542962u)));
        b += uniforms[2].z;
        { precise uint t = ((id << (a & 31)) < (b | 996393391u) ? (a & 3785751341u) : max(i0, i0)); b ^= t; }
      } else {
        [branch] if (((id ^ (v ^ 7u)) & 1) == 0) { { precise uint t = ((b & c) ^ uint(saturate(float(int(id))) * 255.0)); a += t; } break; }
        [branch] if ((((u ^ i0) ^ u) & 1) == 0) { a += (b ^ 65u); break; }
        array[(((d ^ d) & 1) == 0 ? b : b) & 3] = array[(d - id) & 3];
      }
    } }
  }
  { precise uint t = ((id & 7) < 3 ? max(d, id) : (u << (a & 31))); d ^= t; }
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    { uint t = b; b = a; a = t; }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 25) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 32) % 42];
  result[id] = r;
}
