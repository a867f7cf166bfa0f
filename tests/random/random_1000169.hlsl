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
  b = (firstbithigh((countbits(d))));
  b = (id >> (255u & 31));
  b ^= id;
  [forcecase] switch (u & 7) {
  case 7: {
    [forcecase] switch ((b / (1073649794u | 1)) & 7) {
    case 2: {
      b += b;
      break;
    }
    case 0: {
      c ^= uniforms[2].z;
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        d += a;
        b ^= array[source[d % 42].w & 3];
        [branch] if (int(min(i0, i0)) < int(u)) { break; }
        c ^= id;
      } }
      break;
    }
    }
    break;
  }
  case 0: {
    { precise uint t = ((round((asfloat(id) * float(int(d))))) <= (float(u & 0xFFFF) * 0.25) ? id : 1037030681u); b += t; }
    { uint t = d; d = b; b = t; }
    break;
  }
  }
  a += c;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 21) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 20) % 42];
  result[id] = r;
}
