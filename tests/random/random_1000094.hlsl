cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  v ^= ((v | uniforms[3].z) % (161290573u | 2));
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    d += uint(min(int((d + d)), int((i0 / (1214039374u | 1)))));
  } }
  [forcecase] switch (max(uniforms[3].z, v) & 7) {
  case 1: {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      v = (max(u, 3384321270u) ^ (i0 ^ uniforms[1].z));
      [branch] if (int(id) >= int((c | 117366426u))) { a ^= array[(d % (c | 2)) & 3]; break; }
      [branch] if (((d ^ d) & 1) == 0) { continue; }
    } }
    u ^= (uniforms[uniforms[0].z & 3].w < (uniforms[0].z >> (894928119u & 31)) ? max(u, v) : uniforms[2].z);
    break;
  }
  case 0: {
    array[min(u, uniforms[1].z) & 3] = array[(b & d) & 3];
    break;
  }
  case 4: {
    c ^= (uint(max(int(d), int(3418511045u))) & 1u);
    break;
  }
  default: {
    [branch] if (int((d ^ 64u)) < int((a ^ d))) {
      array[(b + v) & 3] = d;
      [branch] if ((id / (166026243u | 1)) >= (b | 3893988261u)) {
        b ^= (-c);
        u = v;
        array[b & 3] = ((b >= b ? d : b) ^ (int(id) >= int(b) ? d : c));
      }
    }
    v ^= uniforms[min(u, v) & 3].w;
    break;
  }
  }
  d += (int(d) >= int(d) ? (a - b) : uint(max(int(a), int(974491902u))));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 10) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 7) % 42];
  result[id] = r;
}
