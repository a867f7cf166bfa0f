// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((((u ^ 3115197075u) ^ u) & 1) == 0) {
    [branch] if ((min(v, uniforms[1].z) & 3) != ((u + uniforms[1].z) & 3)) {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        [branch] if (u < (firstbithigh(v))) { break; }
        array[uniforms[2].z & 3] = id;
        [branch] if ((firstbithigh(a)) >= (id % (255u | 2))) { { uint old; InterlockedAdd(slots[id], ((id & 7) < 5 ? c : c), old); c ^= old; } continue; }
        array[d & 3] = (uint(abs(int((d * b)))));
      } }
      v += (u << (7u & 31));
    }
    [branch] if ((id & 7) < 1) {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        array[(-a) & 3] = b;
        u += uint(int(u) >> ((uniforms[2].z << (u & 31)) & 31));
        v = (((i0 ^ (u << (uniforms[3].z & 31))) & 1) == 0 ? uniforms[uniforms[0].z & 3].w : u);
        a = (uint(abs(int((uniforms[0].z / (c | 1))))));
      } }
      { uint old; InterlockedOr(slots[id], (d / (u | 1)), old); a ^= old; }
    }
    { uint t = b; b = c; c = t; }
  } else {
    array[min(c, id) & 3] = (a << (max(a, 16777215u) & 31));
    [forcecase] switch (uniforms[u & 3].w & 7) {
    case 0: {
      [forcecase] switch (a & 7) {
      case 7: {
        array[(u % (a | 2)) & 3] = (((uint(max(int(id), int(c))) ^ (v >> (id & 31))) & 1) == 0 ? b : uniforms[v & 3].w);
        break;
      }
      case 2: {
        array[(firstbithigh(b)) & 3] = uint(int(d) >> (3830548802u & 31));
        break;
      }
      default: {
        a += uint(min(int(max(c, 1u)), int((id * id))));
        break;
      }
      }
      break;
    }
    case 4: {
      c += b;
      break;
    }
    }
  }
  [branch] if (int((uniforms[2].z >= d ? b : id)) < int(((id & 7) < 1 ? id : c))) {
    c = uniforms[a & 3].w;
    [branch] if (id >= (a % (id | 2))) {
      [branch] if (int((firstbitlow(u))) >= int((u % (255u | 2)))) { c ^= (uint(max(int(id), int(279136234u))) / (4294967280u | 1)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    } else {
      [branch] if (int((b << (c & 31))) >= int(min(v, 31u))) {
        b ^= id;
        [branch] if (int(max(u, v)) < int(uniforms[3].z)) { a = (reversebits(c)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        u += ((v / (uniforms[3].z | 1)) + 1u);
      }
    }
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      v ^= ((int(i0) < int(u) ? i0 : uniforms[1].z) & uint(int(u) >> (0u & 31)));
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        array[(uint(abs(int(a)))) & 3] = (max(id, c) / (46590157u | 1));
      } }
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        u = uint(max(int((countbits(i1))), int(65u)));
      } }
    } }
  }
  b += array[(id >> (d & 31)) & 3];
  a ^= ((id % (b | 2)) / (uint(max(int(d), int(a))) | 1));
  { uint old; InterlockedAdd(slots[id], min(id, 2043615551u), old); c ^= old; }
  a ^= (array[b & 3] - d);
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
