cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  array[(id + c) & 3] = uint(min(int(a), int(array[c & 3])));
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
      [branch] if ((int(b) < int(a) ? b : b) >= (a % (c | 2))) { b += ((countbits(b)) >> (434565114u & 31)); break; }
      [forcecase] switch ((v * uniforms[3].z) & 7) {
      default: {
        [branch] if (uint(int(c) >> (d & 31)) >= (firstbithigh(b))) { c ^= id; break; }
        { uint t = d; d = b; b = t; }
        break;
      }
      case 4: {
        b = c;
        d += a;
        break;
      }
      case 3: {
        [branch] if (int((d - 2034156760u)) < int((countbits(b)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 0: {
        { uint t = a; a = b; b = t; }
        u += (i1 * 1u);
        break;
      }
      case 1: {
        v ^= v;
        { uint t = d; d = a; a = t; }
        break;
      }
      }
      c = array[max(b, b) & 3];
      [branch] if ((((~u) ^ (u % (64u | 2))) & 1) == 0) { continue; }
    } }
    [branch] if ((b >> (428159129u & 31)) >= (-u)) {
      a ^= array[(~b) & 3];
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        [branch] if ((((id >> (id & 31)) ^ max(id, c)) & 1) == 0) { break; }
        [branch] if (int((b | 2471841555u)) >= int(uint(min(int(c), int(id))))) { c ^= (uint(min(int(d), int(d))) / (2u | 1)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } }
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        [branch] if (i1 < uint(min(int(v), int(16777215u)))) { continue; }
      } }
      a += array[(uint(abs(int(a)))) & 3];
    }
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      [branch] if ((reversebits(id)) < array[d & 3]) { { uint old; InterlockedExchange(slots[id], ((id & 7) < 5 ? b : d), old); c ^= old; } break; }
      v += (uniforms[1].z >> ((i0 - 65535u) & 31));
      b = ((b < b ? b : d) >= uint(max(int(b), int(id))) ? min(d, d) : b);
      v ^= uniforms[0].z;
    } }
    { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
      { [loop] for (uint i2 = 0; i2 < (id & 3); ++i2) {
        array[uint(min(int(c), int(d))) & 3] = id;
        d = uint(min(int(c), int((v << (u & 31)))));
        d = ((firstbithigh(c)) & 1851431011u);
      } }
      { uint old; InterlockedCompareExchange(slots[id], ((b & 3) != (a & 3) ? a : b), id, old); d ^= old; }
      [branch] if ((((uniforms[3].z >= d ? id : b) ^ array[c & 3]) & 1) == 0) { c = (-(id ^ 452703198u)); continue; }
      [branch] if (int((firstbithigh(a))) >= int((a / (c | 1)))) { break; }
    } }
  } }
  a ^= min(array[a & 3], 957031267u);
  [forcecase] switch (uint(min(int(uniforms[1].z), int(a))) & 7) {
  case 4:
  case 5: {
    a ^= uint(int(((id & 7) < 2 ? a : d)) >> ((c % (a | 2)) & 31));
    break;
  }
  case 3: {
    v = v;
    break;
  }
  case 7: {
    a += id;
    break;
  }
  }
  [forcecase] switch ((uniforms[3].z + uniforms[3].z) & 7) {
  case 0: {
    v += ((uniforms[2].z - v) | 3415783865u);
    break;
  }
  case 4: {
    [branch] if (int((uniforms[2].z % (32u | 2))) >= int((u + v))) {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        a ^= uint(int((countbits(a))) >> (32u & 31));
        [branch] if ((((b + b) ^ max(d, 2063899219u)) & 1) == 0) { d ^= (countbits(uint(max(int(d), int(7u))))); continue; }
      } }
      [branch] if ((uniforms[3].z >> (2u & 31)) < (v << (v & 31))) {
        b += array[b & 3];
        v += uint(int((-uniforms[0].z)) >> (max(uniforms[1].z, v) & 31));
        d ^= ((d >> (452177223u & 31)) >> (uint(int(b) >> (893090477u & 31)) & 31));
      } else {
        { uint t = c; c = d; d = t; }
        v += uint(int((uniforms[3].z | 1023219903u)) >> (1438342190u & 31));
      }
      u += (((u & 3) != (uniforms[2].z & 3) ? v : uniforms[3].z) >> ((int(v) >= int(u) ? uniforms[2].z : uniforms[3].z) & 31));
    } else {
      u ^= (v + (uniforms[3].z % (1013352427u | 2)));
    }
    break;
  }
  case 5: {
    [branch] if (id >= (a & d)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    break;
  }
  }
  [branch] if ((a + 3426104723u) >= array[d & 3]) { b ^= ((d % (id | 2)) % ((uint(abs(int(c)))) | 2)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
