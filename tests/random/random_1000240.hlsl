cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
groupshared uint exchange[42];

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((uniforms[1].z << (c & 31)) < max(c, d)) { a += (countbits(uint(max(int(c), int(c))))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [branch] if ((-v) >= (~u)) {
    a += (((((id ^ c) & 1) == 0 ? a : u) & 3) != (uint(int(v) >> (d & 31)) & 3) ? (firstbitlow(u)) : (c & 4294967280u));
    [branch] if (int((v % (uniforms[1].z | 2))) >= int(v)) {
      v = (uniforms[3].z >> (v & 31));
      a = ((~u) - max(id, 1298501255u));
    } else {
      [forcecase] switch (id & 7) {
      case 0: {
        a ^= uint(min(int(min(a, 4294967280u)), int(5u)));
        a = uint(max(int((d % (2824004544u | 2))), int(2814320305u)));
        break;
      }
      case 5: {
        c = uint(max(int((id / (2262851635u | 1))), int(d)));
        break;
      }
      }
      a ^= b;
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        b ^= max((d | 3704957700u), c);
        { uint t = b; b = a; a = t; }
        [branch] if ((b - d) < (firstbithigh(u))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        v = uniforms[2].z;
      } }
    }
  } else {
    array[uint(max(int(b), int(a))) & 3] = (a ^ uint(min(int(d), int(a))));
    [branch] if (uniforms[1].z >= (u < u ? v : v)) {
      v = (uint(abs(int(uniforms[2].z))));
    } else {
      [forcecase] switch ((d / (b | 1)) & 7) {
      case 6: {
        array[(id >> (uniforms[0].z & 31)) & 3] = (uint(min(int(d), int(id))) - uniforms[u & 3].w);
        break;
      }
      case 3:
      default: {
        v ^= uint(max(int((uniforms[2].z % (3140862841u | 2))), int((int(u) >= int(uniforms[1].z) ? u : v))));
        [branch] if (((uint(int(d) >> (d & 31)) ^ ((id & 7) < 1 ? id : a)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
    }
    d = (id < a ? (firstbitlow(b)) : source[u % 42].w);
    [branch] if ((firstbithigh(d)) >= (a >> (1u & 31))) {
      [forcecase] switch ((b / (4120537300u | 1)) & 7) {
      case 7: {
        d ^= id;
        break;
      }
      case 1:
      case 0:
      case 6: {
        { uint t = c; c = b; b = t; }
        { uint t = a; a = c; c = t; }
        break;
      }
      }
      [forcecase] switch ((((a ^ u) & 1) == 0 ? a : v) & 7) {
      case 7: {
        d += (max(uniforms[1].z, 31u) * (d / (a | 1)));
        b ^= array[(uniforms[0].z << (2147483648u & 31)) & 3];
        break;
      }
      case 1: {
        d += ((uint(abs(int(uniforms[1].z)))) & b);
        break;
      }
      case 0:
      case 4: {
        [branch] if (int(uint(int(c) >> (id & 31))) >= int(max(id, a))) { u += v; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        v += (uniforms[2].z < v ? (u << (v & 31)) : uniforms[2].z);
        break;
      }
      default: {
        v = (~v);
        break;
      }
      }
      { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
        [branch] if ((d - 2181411238u) >= uint(max(int(d), int(b)))) { break; }
      } }
      u ^= ((v << (3813246440u & 31)) ^ (v % (u | 2)));
    }
  }
  d += ((id & 2147483648u) & uniforms[d & 3].w);
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    [branch] if (((uint(max(int(uniforms[1].z), int(2u))) ^ min(uniforms[0].z, i0)) & 1) == 0) {
      d ^= c;
      a = (~max(c, 348054558u));
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        u += uint(min(int(v), int(1473766354u)));
      } }
    }
    [branch] if (int((v - b)) < int(uint(min(int(b), int(c))))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  } }
  v += uniforms[uniforms[3].z & 3].w;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  exchange[id] = r.x ^ r.z;
  GroupMemoryBarrierWithGroupSync();
  r.y += exchange[(id + 25) % 42];
  GroupMemoryBarrierWithGroupSync();
  GroupMemoryBarrierWithGroupSync();
  r.w += exchange[(id + 18) % 42];
  result[id] = r;
}
