cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    u += uint(min(int(uint(min(int(i0), int(u)))), int((u >> (v & 31)))));
    b = uint(max(int(uint(int(a) >> (3407632839u & 31))), int(2664387482u)));
  } }
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    c ^= (((id & 3) != (b & 3) ? id : v) << (array[id & 3] & 31));
    v ^= ((i0 + 3228050424u) & (i0 / (2413615914u | 1)));
  } }
  b = (~(~b));
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
      v ^= (uint(max(int(v), int(uniforms[1].z))) & 32u);
      [forcecase] switch ((v >> (515398099u & 31)) & 7) {
      case 3: {
        [branch] if (int((c | 435759160u)) < int((id << (c & 31)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 2: {
        u ^= (reversebits(v));
        d ^= ((~b) % (3887259975u | 2));
        break;
      }
      case 0: {
        c ^= (countbits(((id & 7) < 2 ? i0 : c)));
        a ^= u;
        break;
      }
      }
      [branch] if (int(c) >= int((a % (b | 2)))) { break; }
    } }
    [branch] if ((u < uniforms[2].z ? v : v) >= (v >> (uniforms[1].z & 31))) { a = d; break; }
    [branch] if (a >= (uint(abs(int(uniforms[0].z))))) {
      [branch] if (int((u | 2797603957u)) >= int((a < i0 ? a : d))) {
        [branch] if (((uniforms[2].z ^ uint(min(int(u), int(1106356680u)))) & 1) == 0) { break; }
      }
    }
    [branch] if (((i0 ^ 4088528790u) & 3) != (min(u, i0) & 3)) {
      u = i0;
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        array[(-b) & 3] = uint(int((b >= c ? c : a)) >> (31u & 31));
        d ^= b;
        [branch] if (array[a & 3] >= uint(int(c) >> (2066925488u & 31))) { continue; }
      } }
      [branch] if (((uint(min(int(i0), int(b))) ^ (reversebits(a))) & 1) == 0) {
        [branch] if (uint(int(u) >> (d & 31)) < uint(int(b) >> (id & 31))) { b += uint(min(int((a / (3804321516u | 1))), int(0u))); continue; }
      }
      b = (uint(int(d) >> (c & 31)) >> ((c | c) & 31));
    } else {
      [branch] if (int((reversebits(u))) < int(a)) {
        c ^= uint(int(uint(min(int(d), int(2147483647u)))) >> (16u & 31));
        c = ((d & id) >= a ? (a * a) : (a >> (2066712802u & 31)));
        d += ((d ^ a) / (2314968938u | 1));
        v ^= min((u + 3594455339u), u);
      } else {
        [branch] if (((i0 & v) & 3) != ((-v) & 3)) { continue; }
        array[(b >> (32u & 31)) & 3] = (array[uniforms[2].z & 3] + 32u);
        [branch] if (((((d & 3) != (i0 & 3) ? c : uniforms[1].z) ^ min(d, d)) & 1) == 0) { break; }
        c += uint(int((c << (1513908664u & 31))) >> (74927495u & 31));
      }
      v ^= v;
      c ^= c;
      d = (uint(max(int(d), int(3032084318u))) & 4294967280u);
    }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
