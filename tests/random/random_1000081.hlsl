cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((uint(int(uniforms[2].z) >> (d & 31)) & 3) != ((b | 2130420385u) & 3)) {
    [branch] if ((((uint(abs(int(u)))) ^ array[b & 3]) & 1) == 0) {
      array[(d - d) & 3] = min(d, d);
    }
    a = uint(max(int((u / (id | 1))), int((b - a))));
  } else {
    { uint t = d; d = a; a = t; }
    [branch] if (int((u * v)) >= int((v + u))) {
      b += ((u >> (65535u & 31)) | 31u);
    } else {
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
    }
  }
  b ^= uint(max(int(array[u & 3]), int((countbits(c)))));
  array[(d + b) & 3] = (a >> (array[a & 3] & 31));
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
  c += ((id << (2u & 31)) / ((b - 1242274444u) | 1));
  d ^= a;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 28) % 42];
  GroupMemoryBarrierWithGroupSync();
  { uint old; InterlockedAnd(exchange[id * 5 % 42], r.x, old); r.z ^= old; }
  GroupMemoryBarrierWithGroupSync();
  InterlockedOr(exchange[30], r.w & 0x11111111);
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 36) % 42];
  result[id] = r;
}
