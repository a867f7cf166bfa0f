// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (((array[d & 3] ^ array[u & 3]) & 1) == 0) { array[(c * id) & 3] = max(max(d, 4294967295u), 2570924471u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [branch] if ((uniforms[0].z & 3) != (uniforms[3].z & 3)) {
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      a += u;
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        [branch] if (int((u - u)) < int((v - uniforms[2].z))) { break; }
        [branch] if ((uniforms[1].z - 1173064716u) < (uniforms[0].z * 2869836263u)) { a = uint(int((u + 510416591u)) >> ((firstbithigh(d)) & 31)); continue; }
      } }
    } }
    array[(id % (3001752314u | 2)) & 3] = ((c % (3125986426u | 2)) / ((reversebits(b)) | 1));
    array[uint(max(int(u), int(1175278010u))) & 3] = b;
    a = array[((id & 7) < 4 ? id : d) & 3];
  }
  d += ((a >> (id & 31)) & 1029307151u);
  array[u & 3] = array[(d + 782950199u) & 3];
  [branch] if ((-b) >= (b ^ id)) {
    [branch] if (id >= (a >> (d & 31))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    v += u;
  } else {
    d ^= (firstbithigh((a & b)));
    { uint t = a; a = d; d = t; }
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        [branch] if (id < (firstbitlow(d))) { v ^= (firstbithigh((v & uniforms[1].z))); break; }
        v ^= i1;
        a = (i0 - 641u);
      } }
      { uint t = c; c = a; a = t; }
    } }
  }
  [branch] if (id < (c * d)) {
    a = min((a ^ 255u), (firstbithigh(b)));
  } else {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if (((countbits(a)) & 3) != (uint(min(int(v), int(id))) & 3)) { continue; }
      [branch] if (int(uint(max(int(a), int(2388028476u)))) >= int(a)) { break; }
      [branch] if (int(uint(max(int(v), int(32u)))) < int((reversebits(u)))) {
        c ^= a;
        [branch] if ((id & 7) < 1) { continue; }
        b += max(b, (~a));
      } else {
        [branch] if ((uint(int(a) >> (3335623090u & 31)) & 3) != (min(i0, 4109153635u) & 3)) { break; }
      }
      array[(a >= b ? d : b) & 3] = uint(max(int(a), int((uint(abs(int(a)))))));
    } }
    [branch] if (int((v << (v & 31))) < int(v)) {
      [branch] if ((u & 3) != (uniforms[3].z & 3)) {
        a = (-(b * id));
        a += uniforms[1].z;
      } else {
        b = uniforms[3].z;
        d += ((d - c) >= (((b ^ v) & 1) == 0 ? d : id) ? (u / (c | 1)) : min(b, 2185673247u));
        { uint t = d; d = b; b = t; }
      }
      [branch] if ((((id % (id | 2)) ^ (uniforms[3].z % (3599215578u | 2))) & 1) == 0) {
        u ^= ((uniforms[3].z | 4294967280u) << (uint(int(u) >> (3332373310u & 31)) & 31));
        c ^= (uint(max(int(a), int(b))) | max(d, 5u));
        [branch] if (uniforms[0].z >= (v / (v | 1))) { u ^= ((firstbitlow(v)) & 3935109870u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } else {
        { uint t = a; a = d; d = t; }
        array[(d & 1994639561u) & 3] = ((uniforms[1].z & id) + array[d & 3]);
      }
    } else {
      [branch] if (int(((u & 3) != (u & 3) ? u : v)) >= int((firstbitlow(uniforms[2].z)))) {
        u = ((u | uniforms[2].z) & max(v, 2527574244u));
      } else {
        u ^= uint(max(int((countbits(u))), int(2147483648u)));
        d ^= (((-d) & 3) != ((c << (b & 31)) & 3) ? (int(c) < int(u) ? u : c) : (v * a));
      }
      [branch] if ((id & 7) < 3) {
        array[min(id, id) & 3] = ((d % (b | 2)) + 3363049901u);
        u ^= uniforms[(v * uniforms[1].z) & 3].w;
        u = uint(int(uniforms[uniforms[1].z & 3].w) >> (2u & 31));
        array[c & 3] = min(uint(min(int(id), int(1385258132u))), (d * u));
      } else {
        v ^= (uint(min(int(v), int(uniforms[0].z))) - 2567005308u);
      }
      d = ((b * 2842611210u) ^ (reversebits(a)));
    }
    v = ((uniforms[0].z ^ uniforms[2].z) | (firstbitlow(v)));
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
