cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (((uniforms[d & 3].w ^ (uniforms[1].z | 2365730008u)) & 1) == 0) {
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      v ^= raw.Load(((~uniforms[1].z) & 63) * 4);
      array[(id | a) & 3] = id;
      array[(id < c ? d : a) & 3] = min((id >> (i0 & 31)), (a - 16u));
      [branch] if ((b >> (a & 31)) < (d & d)) { break; }
    } }
    v ^= raw.Load((v & 63) * 4);
  }
  c ^= d;
  [branch] if ((((int(id) < int(b) ? a : a) ^ uniforms[0].z) & 1) == 0) {
    [branch] if ((b * id) >= (u / (c | 1))) {
      v += ((uniforms[2].z >> (uniforms[0].z & 31)) >> (max(v, 401148254u) & 31));
      [branch] if (int(c) < int((reversebits(a)))) { { uint t = d; d = c; c = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      [forcecase] switch ((id << (d & 31)) & 7) {
      case 5: {
        u ^= ((u < v ? u : v) | 5u);
        b += uint(min(int(min(d, d)), int((id ^ d))));
        break;
      }
      case 1: {
        b += (b < uniforms[2].z ? array[d & 3] : d);
        b ^= (int((a & 2375935280u)) >= int(a) ? (int(d) >= int(d) ? u : d) : u);
        break;
      }
      case 4: {
        [branch] if (((uint(min(int(v), int(v))) ^ (((v ^ v) & 1) == 0 ? v : v)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        c += array[id & 3];
        break;
      }
      case 6: {
        v += v;
        break;
      }
      }
      [forcecase] switch (uniforms[uniforms[1].z & 3].w & 7) {
      case 0: {
        a ^= max((u * c), uint(max(int(uniforms[1].z), int(d))));
        d += b;
        break;
      }
      case 1: {
        b += (reversebits(a));
        v = max((u + uniforms[2].z), 346246066u);
        break;
      }
      case 3: {
        b ^= (array[a & 3] & uint(min(int(d), int(b))));
        u ^= ((v * u) % ((u ^ 7u) | 2));
        break;
      }
      case 5: {
        array[((id & 7) < 3 ? d : d) & 3] = (a * 2147483647u);
        break;
      }
      case 7: {
        v += (-min(uniforms[2].z, 1u));
        v ^= ((((u ^ u) & 1) == 0 ? uniforms[3].z : uniforms[2].z) ^ min(v, uniforms[2].z));
        break;
      }
      default: {
        b = min(id, (b & 65u));
        break;
      }
      }
    } else {
      u = ((uniforms[1].z - 32u) - (v + 2147483648u));
      v += uniforms[uniforms[u & 3].w & 3].w;
    }
    array[u & 3] = min(typed[d & 63], (b * b));
    [branch] if (min(id, id) < uint(int(a) >> (b & 31))) {
      b ^= b;
      [branch] if ((id & 7) < 2) {
        v += (uint(abs(int((~u)))));
        u = min(v, (uniforms[3].z << (v & 31)));
      }
      v = min(typed[uniforms[2].z & 63], (uint(abs(int(u)))));
      [branch] if (c >= array[b & 3]) { c = c; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    } else {
      c += (min(uniforms[0].z, uniforms[2].z) >> (b & 31));
      [branch] if (((c ^ (a >> (id & 31))) & 1) == 0) { { uint t = b; b = c; c = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        u = (int(u) < int(max(v, uniforms[3].z)) ? uniforms[2].z : raw.Load((u & 63) * 4));
        [branch] if ((source[d % 42].z & 3) != (b & 3)) { break; }
      } }
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        a = ((((a ^ c) & 1) == 0 ? a : id) % (7u | 2));
        b = ((b - 2528521943u) << (2659659857u & 31));
        d += array[(b << (5u & 31)) & 3];
        [branch] if (typed[b & 63] < (d < d ? a : id)) { break; }
      } }
    }
  }
  { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
    a = ((id | 1716146028u) * (reversebits(b)));
    [branch] if ((d << (65535u & 31)) < uint(min(int(d), int(233827694u)))) { b ^= ((d >= u ? d : d) + (firstbitlow(c))); break; }
  } }
  u += uint(min(int((v << (4192188189u & 31))), int((u * u))));
  v = ((((int(u) < int(uniforms[1].z) ? u : v) ^ (reversebits(v))) & 1) == 0 ? (u - u) : v);
  c ^= uint(int((a & id)) >> ((a | id) & 31));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 24) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 37) % 42];
  result[id] = r;
}
