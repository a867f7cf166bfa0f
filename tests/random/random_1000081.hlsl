cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  b ^= ((id & 7) < 6 ? (d ^ b) : (uint(abs(int(v)))));
  [branch] if ((id + 1931607629u) >= (d ^ a)) {
    v += uniforms[2].z;
    a = (array[b & 3] * (u - d));
    { precise uint t = (firstbitlow((b - a))); b ^= t; }
    d = ((a / (c | 1)) + (c + d));
  } else {
    c ^= ((v >> (v & 31)) >> (355953713u & 31));
    [forcecase] switch ((d / (4294967280u | 1)) & 7) {
    case 7:
    case 0:
    case 6: {
      array[(d | id) & 3] = uint(max(int((id ^ b)), int(c)));
      break;
    }
    case 5:
    default: {
      { precise uint t = (c % (2u | 2)); b ^= t; }
      b = ((a + v) >> ((int(d) >= int(b) ? a : b) & 31));
      break;
    }
    }
    b ^= uint(max(int(array[u & 3]), int((countbits(c)))));
    array[(d + b) & 3] = (a >> (array[a & 3] & 31));
  }
  { uint old; InterlockedMin(slots[id], array[uniforms[0].z & 3], old); c ^= old; }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if ((i0 * 3518059711u) >= (uniforms[0].z - 3471645505u)) {
      [branch] if (int(v) < int(uniforms[2].z)) {
        { precise uint t = ((int(id) < int(i0) ? id : id) >> (2584420131u & 31)); b ^= t; }
        [branch] if (int(uint(max(int(a), int(3621395435u)))) >= int((d - 1341113514u))) { { precise uint t = uniforms[b & 3].w; b += t; } continue; }
      }
      [branch] if ((firstbitlow(i0)) >= (firstbithigh(c))) { continue; }
    } else {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        c += (v - uint(int(b) >> (b & 31)));
        u = uint(int(uint(min(int(v), int(v)))) >> (i1 & 31));
      } }
      [branch] if (int(min(c, 2147483647u)) < int((((a ^ id) & 1) == 0 ? i0 : a))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        array[(reversebits(c)) & 3] = array[c & 3];
      } }
      [branch] if (((d ^ b) & 1) == 0) {
        [branch] if ((id & 7) < 5) { b ^= ((d + id) | c); break; }
        u += uint(int((i0 << (v & 31))) >> (3066795816u & 31));
        array[(c ^ c) & 3] = array[(c + 4294967295u) & 3];
      } else {
        c = d;
      }
    }
    b = max(array[i0 & 3], 3127582269u);
    [branch] if (uint(int(id) >> (55604283u & 31)) >= max(c, 2147483647u)) { continue; }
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
  { uint old; InterlockedMin(exchange[id * 5 % 42], r.y, old); r.z ^= old; }
  GroupMemoryBarrierWithGroupSync();
  InterlockedOr(exchange[36], r.w & 0x11111111);
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 33) % 42];
  result[id] = r;
}
