cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  c = min((b >> (b & 31)), 65u);
  b += c;
  [branch] if ((c + d) >= (d << (b & 31))) {
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      v = v;
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        [branch] if ((((firstbitlow(i0)) ^ uint(int(uniforms[2].z) >> (3u & 31))) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        d ^= (a >> (3244499235u & 31));
        a += (uint(min(int(b), int(c))) >> ((firstbithigh(c)) & 31));
      } }
    } }
  } else {
    u ^= (uniforms[uniforms[2].z & 3].w - 370919165u);
  }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
      b += (d + (b | 3u));
      u += (uint(min(int(i0), int(2153294569u))) + 64u);
      { [loop] for (uint i2 = 0; i2 < 3; ++i2) {
        [branch] if ((d * 3914994709u) >= (((i0 ^ c) & 1) == 0 ? uniforms[3].z : d)) { u = (int((i0 >> (i0 & 31))) >= int(i0) ? min(v, 3u) : max(i1, i1)); break; }
      } }
    } }
    [branch] if (int((b >> (c & 31))) >= int((b < c ? d : c))) {
      c ^= (b / (2147483648u | 1));
      [branch] if ((id & 7) < 1) {
        [branch] if (int(uniforms[v & 3].w) >= int(uniforms[i0 & 3].w)) { b = array[(u >> (d & 31)) & 3]; continue; }
        c += ((u << (d & 31)) * uint(max(int(a), int(uniforms[0].z))));
        [branch] if ((c * b) >= (firstbitlow(id))) { d = (reversebits((d | id))); break; }
      }
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        { uint t = a; a = d; d = t; }
        u += (i0 - i0);
        [branch] if ((min(uniforms[2].z, i0) & 3) != ((firstbitlow(uniforms[0].z)) & 3)) { break; }
      } }
    } else {
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        d += array[(d | 65u) & 3];
      } }
      [forcecase] switch (uniforms[3].z & 7) {
      case 1: {
        [branch] if ((id & 7) < 1) { a ^= min(v, (b / (a | 1))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      case 7: {
        d += (firstbitlow((c - i0)));
        break;
      }
      }
    }
  } }
  b += uint(int(max(id, d)) >> (array[b & 3] & 31));
  [branch] if (int(uint(int(d) >> (2147483647u & 31))) >= int(uint(min(int(id), int(1u))))) {
    a = uint(max(int((int(a) < int(a) ? id : uniforms[0].z)), int(2054828145u)));
    [branch] if (((c * 2630221717u) & 3) != (id & 3)) {
      [branch] if (int(min(c, 612011070u)) >= int((firstbithigh(c)))) {
        v = (v << (uniforms[uniforms[0].z & 3].w & 31));
        [branch] if ((c & 3831673698u) >= array[d & 3]) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        [branch] if ((v / (uniforms[1].z | 1)) < uint(max(int(uniforms[0].z), int(65535u)))) { u = (uniforms[v & 3].w >> (2125859832u & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } else {
        a ^= id;
        v += u;
        v += v;
      }
      { uint t = a; a = c; c = t; }
    } else {
      [branch] if (int((id | 2215957585u)) >= int((b / (4294967280u | 1)))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      c ^= uint(max(int(c), int(c)));
      b += id;
      array[(c / (c | 1)) & 3] = uint(min(int((b | a)), int(d)));
    }
    [branch] if ((id & 7) < 3) {
      [branch] if (int(b) < int((id << (574340802u & 31)))) {
        a = (firstbithigh((c ^ d)));
        array[uint(max(int(u), int(65u))) & 3] = uint(int(d) >> (uint(int(uniforms[3].z) >> (3540156264u & 31)) & 31));
      }
      [forcecase] switch (c & 7) {
      case 0: {
        { uint t = c; c = b; b = t; }
        break;
      }
      default:
      case 6: {
        d += (~(b << (a & 31)));
        break;
      }
      case 4:
      case 2:
      case 5: {
        b ^= (array[d & 3] % (1975207376u | 2));
        break;
      }
      }
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        [branch] if ((u - u) < uniforms[v & 3].w) { array[(c & 2u) & 3] = ((b << (b & 31)) + (a * id)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        c = min(i0, uint(int(v) >> (3599152107u & 31)));
        [branch] if ((d % (id | 2)) >= (uint(abs(int(a))))) { u ^= (uint(int(uniforms[2].z) >> (i0 & 31)) | (uniforms[1].z / (474507897u | 1))); break; }
      } }
    }
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
        v = ((i0 + i0) + 3643964291u);
        d += ((uint(abs(int(d)))) | id);
      } }
      [branch] if (uint(min(int(a), int(c))) < (b >> (c & 31))) { continue; }
      [branch] if ((max(uniforms[3].z, uniforms[3].z) & 3) != ((-v) & 3)) { c = (firstbithigh((a << (d & 31)))); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    } }
  } else {
    v = ((uniforms[2].z >> (uniforms[2].z & 31)) + 3463655032u);
    c ^= (c * uint(max(int(c), int(id))));
  }
  a = v;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
