cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  d = uniforms[c & 3].w;
  [branch] if (int(uniforms[2].z) >= int((u ^ uniforms[3].z))) { b = id; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  c += ((id * c) ^ (c ^ 938325060u));
  [forcecase] switch ((((u ^ uniforms[3].z) & 1) == 0 ? u : u) & 7) {
  case 5:
  case 0: {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      b ^= uint(max(int((id % (2778970929u | 2))), int(2116475811u)));
      b = (min(d, a) << (3u & 31));
      c += max((uint(abs(int(id)))), 16u);
      b ^= d;
    } }
    v ^= ((u * 3963424177u) << (uniforms[2].z & 31));
    break;
  }
  case 6:
  default: {
    [branch] if (((int(c) < int(a) ? b : d) & 3) != ((b >> (1334243266u & 31)) & 3)) {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        c ^= (uint(max(int(c), int(i0))) + (b >> (id & 31)));
        array[(i0 % (2147483647u | 2)) & 3] = ((c >> (id & 31)) - (id & a));
        [branch] if ((id & 7) < 2) { continue; }
        v += uniforms[0].z;
      } }
    }
    u += (uint(int(v) >> (1025464304u & 31)) / ((uniforms[1].z + 1046458752u) | 1));
    break;
  }
  case 4: {
    c = uniforms[(c / (3392129679u | 1)) & 3].w;
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      v = i0;
    } }
    break;
  }
  }
  [branch] if (int(uint(max(int(a), int(a)))) >= int(uint(int(c) >> (b & 31)))) {
    v ^= u;
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        u = uint(min(int((v >= u ? i1 : u)), int((uniforms[0].z + i0))));
      } }
      [branch] if ((id & 7) < 1) { break; }
    } }
    [branch] if ((id & 7) < 2) {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        { uint t = d; d = b; b = t; }
        c ^= v;
      } }
      [branch] if ((id & 7) < 3) {
        d = (-d);
      } else {
        array[min(c, 1282569999u) & 3] = b;
        b = (d + 2346122745u);
      }
    }
    v ^= v;
  } else {
    c ^= (reversebits((b >> (2147483647u & 31))));
    array[((id & 3) != (c & 3) ? d : b) & 3] = (max(d, c) & b);
  }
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
  r.w += exchange[(id + 8) % 42];
  result[id] = r;
}
