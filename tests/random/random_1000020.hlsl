cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if (int(u) < int(max(u, 1841356319u))) {
      a ^= ((id % (3733911513u | 2)) | b);
      [branch] if (min(u, i0) < uint(max(int(uniforms[2].z), int(u)))) { break; }
      [branch] if (int((-id)) >= int(v)) { break; }
    }
  } }
  array[d & 3] = (a | array[v & 3]);
  a += b;
  [branch] if ((uniforms[3].z & 3) != (min(uniforms[1].z, v) & 3)) {
    d += ((((d ^ a) & 1) == 0 ? v : b) - (id | c));
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        array[(c - c) & 3] = (array[b & 3] / ((a & 2150061170u) | 1));
        u += uint(max(int((i0 + 458343591u)), int((~i1))));
      } }
      [branch] if (int(b) < int((d - 2147483647u))) {
        v = uniforms[(countbits(u)) & 3].w;
      }
    } }
    c += (uint(int(d) >> (v & 31)) - c);
    v = u;
  } else {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [forcecase] switch (i0 & 7) {
      case 7:
      case 6: {
        c ^= (a / (min(c, 1555616575u) | 1));
        break;
      }
      case 4: {
        b = ((b - 475421123u) + id);
        break;
      }
      }
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        [branch] if (int((c + 4190610521u)) < int(((id & 7) < 4 ? d : c))) { continue; }
      } }
      [branch] if (int((uniforms[2].z * v)) < int((int(uniforms[3].z) >= int(i0) ? i0 : uniforms[3].z))) { v ^= i0; continue; }
    } }
    a = ((firstbitlow(b)) | (a & id));
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 36) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 19) % 42];
  result[id] = r;
}
