cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  a ^= ((uniforms[2].z | 576316478u) - (d | c));
  a = (uniforms[a & 3].w ^ (firstbithigh(id)));
  [branch] if (int((u % (v | 2))) >= int((firstbitlow(uniforms[3].z)))) {
    b ^= a;
    d ^= max(array[id & 3], (a << (uniforms[1].z & 31)));
    array[uint(min(int(d), int(1352740725u))) & 3] = raw.Load(((c ^ 3831440025u) & 63) * 4);
    [branch] if (((id & 7) < 4 ? c : c) < (v >> (id & 31))) {
      [branch] if (((array[d & 3] ^ raw.Load((b & 63) * 4)) & 1) == 0) {
        v = raw.Load((v & 63) * 4);
      }
      [branch] if (((id ^ (id - 383287440u)) & 1) == 0) {
        [branch] if (int((c - b)) >= int(b)) { { uint t = c; c = d; d = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        d += (typed[u & 63] - (a * 1707431657u));
      } else {
        d = (uint(min(int(b), int(a))) ^ (c & c));
      }
      [branch] if (int((firstbithigh(c))) >= int((a + v))) {
        { uint t = b; b = a; a = t; }
        array[(d << (b & 31)) & 3] = (firstbitlow(a));
        { uint t = d; d = a; a = t; }
      } else {
        u = ((uniforms[0].z - 838743241u) * uniforms[uniforms[2].z & 3].w);
        v ^= max((v << (u & 31)), uniforms[u & 3].w);
        a ^= ((id ^ 1659850121u) / (79851879u | 1));
        u ^= uniforms[(int(u) >= int(u) ? uniforms[1].z : v) & 3].w;
      }
      a ^= c;
    } else {
      [branch] if ((id & 7) < 5) {
        d += (firstbitlow(raw.Load((u & 63) * 4)));
      } else {
        v ^= ((uniforms[2].z * 7u) << (u & 31));
        u = (u / (255u | 1));
        { uint old; InterlockedOr(slots[id], uint(min(int(c), int(b))), old); b ^= old; }
      }
      [forcecase] switch (uint(int(a) >> (a & 31)) & 7) {
      case 5: {
        a ^= (uint(abs(int((c ^ 16u)))));
        b = (array[b & 3] / ((b >> (5u & 31)) | 1));
        break;
      }
      default: {
        c = uint(max(int((uint(abs(int(uniforms[3].z))))), int(3u)));
        break;
      }
      case 1: {
        a ^= (firstbithigh(uint(min(int(a), int(4294967295u)))));
        break;
      }
      }
    }
  }
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    v = uint(max(int((uniforms[0].z ^ 1380518057u)), int(3047902886u)));
    [branch] if (uniforms[3].z < (u - 1917295664u)) { c = ((id | 4294967280u) >> (c & 31)); break; }
  } }
  d = d;
  { uint t = a; a = b; b = t; }
  a = max((b / (c | 1)), 1628144673u);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
