cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  d += min((a % (65535u | 2)), (a / (3868662408u | 1)));
  [forcecase] switch ((d >> (b & 31)) & 7) {
  case 4: {
    u = v;
    c += (int((id | d)) < int((d / (b | 1))) ? v : (id % (d | 2)));
    break;
  }
  case 5: {
    d = ((d - 3890184463u) << (1304875002u & 31));
    break;
  }
  default:
  case 3:
  case 0: {
    v = uint(int(uint(int(uniforms[2].z) >> (uniforms[2].z & 31))) >> (u & 31));
    v ^= (-u);
    break;
  }
  }
  [branch] if ((((~a) ^ array[u & 3]) & 1) == 0) {
    a = max(max(b, c), id);
    a = d;
    c ^= min((uniforms[1].z + b), 31u);
  }
  u = (uint(abs(int(min(v, uniforms[0].z)))));
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    v ^= (countbits((uniforms[2].z << (uniforms[2].z & 31))));
    d ^= (a >= (c & 31u) ? (d + b) : (id / (166026243u | 1)));
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 20) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 14) % 42];
  result[id] = r;
}
