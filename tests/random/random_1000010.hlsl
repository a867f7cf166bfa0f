cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  d += (reversebits((a / (d | 1))));
  d = uint(min(int((u >= b ? a : a)), int(2391254702u)));
  [branch] if (uint(min(int(id), int(v))) < (b * b)) {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      d ^= array[(b | u) & 3];
      [branch] if ((((id * id) ^ a) & 1) == 0) { continue; }
    } }
    { precise uint t = ((c + 641u) * 3641971331u); d ^= t; }
    d = (uniforms[b & 3].w ^ (id ^ id));
  } else {
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if ((d >= id ? uniforms[1].z : c) >= (id / (b | 1))) {
        d = uint(min(int(a), int(min(d, d))));
        { precise uint t = ((c & 2u) ^ a); a ^= t; }
        c ^= ((((id ^ c) & 1) == 0 ? d : uniforms[2].z) >= (firstbitlow(i0)) ? (uint(abs(int(d)))) : min(u, 3045825723u));
      }
      array[(id * a) & 3] = d;
      c = ((b >> (c & 31)) % (b | 2));
      array[uniforms[c & 3].w & 3] = b;
    } }
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      [branch] if (v < uniforms[1].z) {
        { precise uint t = ((c * a) / (b | 1)); c ^= t; }
        array[array[a & 3] & 3] = uint(int((b << (3532065646u & 31))) >> ((c ^ v) & 31));
        c += d;
        [branch] if (int((i0 + i0)) < int(min(uniforms[2].z, v))) { break; }
      } else {
        b += min(array[i0 & 3], 2147483648u);
        [branch] if ((uint(max(int(v), int(u))) & 3) != ((uniforms[2].z >= v ? uniforms[3].z : v) & 3)) { break; }
      }
    } }
    [branch] if (uint(max(int(b), int(700451967u))) >= c) {
      d ^= uint(int((c ^ a)) >> (4294967295u & 31));
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        [branch] if (int(b) >= int((c | 4265007120u))) { continue; }
      } }
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        a ^= min(uint(int(b) >> (uniforms[0].z & 31)), (d - 32u));
        d = (countbits((c >> (2147483648u & 31))));
        d ^= (-max(b, 3741089344u));
      } }
      d = ((c - b) | 2320724265u);
    } else {
      { precise uint t = uint(int(id) >> ((~u) & 31)); d ^= t; }
      c += (uniforms[d & 3].w ^ uint(int(b) >> (id & 31)));
      { precise uint t = ((float(c & 0xFFFF) * 0.25) != max(float(d), float(int(id))) ? d : 3996685513u); a ^= t; }
    }
    array[max(d, a) & 3] = d;
  }
  c ^= (array[a & 3] / (uint(int(uniforms[0].z) >> (4294967280u & 31)) | 1));
  { precise uint t = (uint(int(0.5)) / (2032482905u | 1)); d = t; }
  d = (reversebits((a << (65u & 31))));
  { precise uint t = array[(c << (1u & 31)) & 3]; a += t; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
