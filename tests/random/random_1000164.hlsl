// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  array[b & 3] = max(id, 65535u);
  b = ((u + d) + 4294967295u);
  [forcecase] switch (d & 7) {
  case 5: {
    d = ((a - 845457266u) * (uint(abs(int(a)))));
    break;
  }
  default: {
    [branch] if ((array[c & 3] & 3) != (id & 3)) {
      c ^= c;
    }
    break;
  }
  case 3: {
    d += u;
    d += uniforms[(a * id) & 3].w;
    break;
  }
  case 6: {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        array[(a & b) & 3] = c;
        d = ((a >> (v & 31)) >> ((d | i1) & 31));
        a ^= ((((i0 ^ id) & 1) == 0 ? id : b) << (1055923017u & 31));
      } }
      v = ((i0 ^ 2268005018u) / (64u | 1));
    } }
    [forcecase] switch ((c / (a | 1)) & 7) {
    case 7: {
      a = ((u | c) * 31u);
      d = (uint(int(c) >> (d & 31)) & 4174951983u);
      break;
    }
    default: {
      [branch] if (uint(int(a) >> (a & 31)) >= max(id, id)) {
        [branch] if ((min(v, 0u) & 3) != (u & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        a = (max(b, u) << (32u & 31));
      } else {
        u += uint(min(int((uniforms[1].z >> (uniforms[3].z & 31))), int(min(u, 4038334023u))));
      }
      break;
    }
    case 0: {
      [branch] if ((max(b, 4294967280u) & 3) != (a & 3)) {
        u ^= (uniforms[3].z * (v >> (u & 31)));
        d = ((countbits(c)) >> ((b & 3839514966u) & 31));
        b += id;
      }
      [branch] if (int(uint(min(int(v), int(uniforms[0].z)))) < int((uniforms[1].z / (u | 1)))) {
        d = (u & (d - 641u));
        b = c;
      } else {
        a += d;
        array[(d - d) & 3] = ((-d) * (b >> (2075157474u & 31)));
        b ^= ((-c) + 1593037445u);
      }
      break;
    }
    case 1: {
      array[(b + b) & 3] = ((firstbitlow(d)) ^ (c << (id & 31)));
      break;
    }
    }
    break;
  }
  case 0: {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        a += array[(int(a) < int(u) ? id : b) & 3];
        d = b;
        [branch] if (((i1 % (399195792u | 2)) & 3) != ((-i0) & 3)) { u ^= ((u & i0) >> ((i0 & i1) & 31)); break; }
        v = uniforms[(int(uniforms[2].z) < int(i0) ? v : u) & 3].w;
      } }
      [branch] if (int(uint(min(int(a), int(b)))) < int(d)) {
        u = ((u + v) % ((v + u) | 2));
      } else {
        a += (uint(abs(int(d))));
      }
    } }
    [branch] if ((a < d ? b : id) < (a << (uniforms[2].z & 31))) { d += u; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  case 4: {
    v = uint(min(int((uniforms[3].z >> (uniforms[0].z & 31))), int(2147483647u)));
    b ^= (firstbitlow(max(id, u)));
    break;
  }
  }
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      [branch] if (int(i0) < int(uint(max(int(u), int(16777215u))))) {
        [branch] if ((id & 7) < 5) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        u ^= min((u < i1 ? uniforms[2].z : u), uniforms[uniforms[0].z & 3].w);
        [branch] if (int((id | id)) >= int((d % (a | 2)))) { d += (uint(min(int(a), int(c))) | 2161702884u); break; }
      } else {
        { uint t = c; c = d; d = t; }
        { uint t = b; b = c; c = t; }
        a ^= (firstbithigh(min(b, a)));
      }
    } }
  } }
  b ^= array[(d - 16u) & 3];
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 18) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 8) % 42];
  result[id] = r;
}
