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
  [branch] if (int((int(v) < int(v) ? v : u)) >= int(v)) {
    a += (array[d & 3] << ((u | 641u) & 31));
    [forcecase] switch ((b >> (a & 31)) & 7) {
    case 0: {
      [branch] if ((u - 1188160417u) >= (v < v ? v : u)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      u += (uniforms[3].z | 32u);
      break;
    }
    default: {
      [branch] if (int((d / (d | 1))) < int((d & 707950984u))) {
        d = ((a ^ 255u) < (c | id) ? (int(a) >= int(id) ? a : id) : array[d & 3]);
      }
      break;
    }
    case 6:
    case 1: {
      v = v;
      break;
    }
    case 2: {
      u += uniforms[(v % (u | 2)) & 3].w;
      break;
    }
    }
    { uint t = b; b = c; c = t; }
  }
  [branch] if ((((int(v) >= int(uniforms[3].z) ? uniforms[1].z : uniforms[0].z) ^ v) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  c += (array[d & 3] - c);
  a = array[(~d) & 3];
  c = ((firstbitlow(c)) & min(a, 1363132400u));
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (typed[uniforms[2].y & 15] & 3); ++i1) {
      d = (firstbitlow(((i1 & 3) != (id & 3) ? a : id)));
      u ^= u;
      { [loop] for (uint i2 = 0; i2 < (id & 3); ++i2) {
        b = i1;
      } }
    } }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 27) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 5) % 42];
  result[id] = r;
}
