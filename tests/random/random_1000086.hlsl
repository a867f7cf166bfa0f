// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [forcecase] switch (u & 7) {
  case 5:
  case 7: {
    v ^= (int((v ^ u)) < int(u) ? (uint(abs(int(u)))) : (u >> (u & 31)));
    break;
  }
  case 3: {
    [branch] if ((a & 3) != ((uniforms[1].z / (id | 1)) & 3)) {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        { uint t = b; b = c; c = t; }
      } }
      v += uniforms[(uniforms[2].z >> (641u & 31)) & 3].w;
    }
    v += v;
    break;
  }
  case 6: {
    u = ((((uniforms[3].z ^ 31u) ^ (int(v) >= int(uniforms[0].z) ? u : v)) & 1) == 0 ? (uniforms[1].z & 0u) : uint(max(int(uniforms[3].z), int(1949282220u))));
    [forcecase] switch (v & 7) {
    case 0:
    case 4: {
      v = max(uniforms[v & 3].w, 2523390981u);
      v = (max(u, u) - v);
      break;
    }
    default: {
      v = max((uniforms[2].z / (2226231368u | 1)), 4294967280u);
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        [branch] if (((u & 1622765648u) & 3) != (uniforms[v & 3].w & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        v ^= uint(int((i0 | 1630417002u)) >> (uint(int(u) >> (31u & 31)) & 31));
        c = b;
      } }
      break;
    }
    }
    break;
  }
  case 2: {
    array[max(u, c) & 3] = array[uint(min(int(id), int(u))) & 3];
    break;
  }
  default: {
    [branch] if (int(a) < int(uniforms[b & 3].w)) {
      d = ((int(d) < int(a) ? d : c) - max(c, 31u));
      v += (min(uniforms[0].z, u) | 2147483648u);
    } else {
      u ^= (~(u < uniforms[2].z ? uniforms[0].z : v));
      d ^= (-(-id));
    }
    u += (int(uniforms[1].z) >= int(max(u, v)) ? (-u) : uniforms[3].z);
    break;
  }
  }
  [branch] if (((c ^ d) & 3) != (v & 3)) { c += uniforms[1].z; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [branch] if ((int(u) < int(a) ? c : c) < (firstbitlow(v))) {
    { uint t = d; d = c; c = t; }
  }
  b ^= uint(int(max(id, u)) >> (975978014u & 31));
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    array[(firstbithigh(c)) & 3] = max((c - i0), (id ^ id));
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 40) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 12) % 42];
  result[id] = r;
}
