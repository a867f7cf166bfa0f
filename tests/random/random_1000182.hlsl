cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (int(min(d, 763249170u)) < int(d)) {
    [forcecase] switch (((u & 3) != (uniforms[0].z & 3) ? u : v) & 7) {
    case 4:
    case 2: {
      c += (raw.Load((c & 63) * 4) + (-a));
      [branch] if (int(uint(min(int(b), int(d)))) < int((c << (a & 31)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      break;
    }
    }
  }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    array[uint(max(int(c), int(3755720592u))) & 3] = array[(a * c) & 3];
    [branch] if (uniforms[a & 3].w < min(c, b)) { break; }
  } }
  { uint t = d; d = c; c = t; }
  [branch] if (int(uniforms[3].z) >= int((u % (u | 2)))) {
    b += ((d - id) + (d % (d | 2)));
    b = (~id);
  } else {
    b = d;
    u ^= ((firstbitlow(v)) % ((u + 2689221785u) | 2));
    { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        b += (int((a + a)) >= int((c % (1203883139u | 2))) ? uniforms[uniforms[0].z & 3].w : (b % (id | 2)));
        { uint t = c; c = b; b = t; }
      } }
      [forcecase] switch (u & 7) {
      case 4: {
        u = uniforms[1].z;
        break;
      }
      case 5: {
        c += ((a * 3u) - 3886224477u);
        break;
      }
      case 1: {
        b ^= b;
        [branch] if ((((uniforms[2].z / (uniforms[0].z | 1)) ^ (u | 1017948244u)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 7: {
        [branch] if ((id ^ 3586008448u) < id) { v += v; break; }
        break;
      }
      default: {
        a ^= max(array[b & 3], 65u);
        b = source[(reversebits(b)) % 42].x;
        break;
      }
      }
    } }
  }
  [branch] if (((uniforms[3].z % (3340327909u | 2)) & 3) != (uint(int(v) >> (v & 31)) & 3)) {
    u += (((min(v, uniforms[3].z) ^ max(uniforms[1].z, u)) & 1) == 0 ? (v << (u & 31)) : min(uniforms[3].z, uniforms[3].z));
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if (((id >= c ? c : c) & 3) != (uniforms[a & 3].w & 3)) { break; }
      [branch] if ((v << (v & 31)) >= (u ^ i0)) { b = (array[d & 3] * id); continue; }
      c += ((((d ^ v) & 1) == 0 ? uniforms[0].z : id) ^ (countbits(c)));
      [branch] if (int(array[d & 3]) >= int(c)) {
        a += (countbits(source[c % 42].z));
      } else {
        a += (int(v) >= int((reversebits(v))) ? uint(min(int(d), int(467087680u))) : uint(int(a) >> (301596385u & 31)));
        d += min((b / (356904392u | 1)), 1u);
      }
    } }
    u = (typed[v & 63] / (uniforms[u & 3].w | 1));
  } else {
    [branch] if (int(array[c & 3]) < int(a)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    v += (uint(int(u) >> (788673876u & 31)) < min(uniforms[2].z, 3083889209u) ? v : uniforms[u & 3].w);
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 15) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 31) % 42];
  result[id] = r;
}
