cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (int(uint(int(c) >> (2510864499u & 31))) >= int(b)) {
    v = (firstbithigh(uniforms[v & 3].w));
  } else {
    [branch] if (int(uint(max(int(v), int(5u)))) < int((v >> (u & 31)))) { v = min(uniforms[v & 3].w, (v & uniforms[2].z)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    b ^= array[min(uniforms[0].z, c) & 3];
    [branch] if ((id & 7) < 2) { c ^= b; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    v += ((uniforms[0].z << (uniforms[2].z & 31)) >> (65535u & 31));
  }
  [branch] if (min(d, uniforms[1].z) < (d + d)) {
    u += uint(min(int((v & 65u)), int(3487783591u)));
    d = (uint(abs(int(max(b, b)))));
  } else {
    u = uniforms[u & 3].w;
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      v = (u & (uniforms[0].z << (65535u & 31)));
    } }
    v ^= (~(int(v) < int(u) ? uniforms[2].z : v));
    [branch] if (int((firstbithigh(v))) >= int((v ^ v))) {
      [branch] if (((uint(int(a) >> (b & 31)) ^ min(a, d)) & 1) == 0) {
        array[(b % (b | 2)) & 3] = (((b & 3) != (a & 3) ? id : d) * max(c, 16u));
        b += uint(int(max(id, d)) >> (uniforms[0].z & 31));
        array[(a | 365232514u) & 3] = ((a >> (b & 31)) >> (1u & 31));
        a = ((~a) / (uint(max(int(c), int(a))) | 1));
      }
      [branch] if ((uniforms[0].z / (137650554u | 1)) >= uniforms[3].z) {
        v = ((v + 31u) >> ((v % (1702718834u | 2)) & 31));
      }
      [branch] if ((uniforms[uniforms[1].z & 3].w & 3) != ((firstbithigh(uniforms[3].z)) & 3)) {
        b = (uint(abs(int((firstbithigh(d))))));
        c = (uniforms[0].z - 1486559201u);
      }
      d += id;
    } else {
      d ^= (a ^ (a - 3308061387u));
      [branch] if (((a + a) & 3) != (min(c, b) & 3)) {
        v = min((v + 641u), 280302774u);
        u = (~u);
      } else {
        array[uniforms[3].z & 3] = uint(min(int(array[id & 3]), int(32u)));
        d = ((b + 3924565356u) + 3198723608u);
      }
    }
  }
  a = (reversebits(uniforms[0].z));
  { uint t = d; d = b; b = t; }
  [branch] if (uint(min(int(uniforms[0].z), int(v))) < uint(int(u) >> (uniforms[3].z & 31))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
