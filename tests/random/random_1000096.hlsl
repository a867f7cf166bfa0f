cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  u = uint(int(uniforms[2].z) >> (641u & 31));
  d = id;
  v ^= (((v & 3) != (u & 3) ? u : u) - 2506819161u);
  a += ((b << (368870088u & 31)) | (a & 3147775887u));
  u += (u ^ (countbits(v)));
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [branch] if (c >= array[c & 3]) { { uint t = c; c = d; d = t; } continue; }
    [branch] if (int(uniforms[0].z) < int(c)) {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        a = (((min(id, 4294967280u) ^ min(c, 5u)) & 1) == 0 ? min(c, a) : (a % (2478349354u | 2)));
        u ^= (countbits((i0 << (uniforms[2].z & 31))));
      } }
      [branch] if ((id >= a ? id : b) >= (b + 474674687u)) { b ^= uint(int(max(c, a)) >> ((b - 4066482519u) & 31)); continue; }
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        array[uint(int(uniforms[0].z) >> (id & 31)) & 3] = c;
        a = uint(max(int((-d)), int(3348367083u)));
        { precise uint t = (-(a / (d | 1))); b = t; }
      } }
    }
    [forcecase] switch (min(d, a) & 7) {
    case 1: {
      { precise uint t = u; a += t; }
      [branch] if (((v < c ? d : c) & 3) != (uint(min(int(d), int(3u))) & 3)) { break; }
      break;
    }
    case 3:
    default: {
      [branch] if (((a ^ b) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [forcecase] switch (((i0 & 3) != (u & 3) ? u : u) & 7) {
      case 4:
      case 1:
      default: {
        array[c & 3] = c;
        break;
      }
      }
      break;
    }
    }
    [branch] if ((u / (i0 | 1)) < uniforms[0].z) { c = c; continue; }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 2) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 27) % 42];
  result[id] = r;
}
