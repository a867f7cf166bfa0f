cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  a ^= ((d >> (d & 31)) & (firstbithigh(id)));
  { precise uint t = uint(float((0.75 - double(float(int(id)))))); c = t; }
  c ^= array[(id + 1889894689u) & 3];
  [branch] if (c < array[c & 3]) {
    [branch] if ((((c / (3519401436u | 1)) ^ array[a & 3]) & 1) == 0) { { uint t = a; a = d; d = t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    [branch] if (int((d + uniforms[3].z)) >= int((int(id) < int(d) ? uniforms[1].z : b))) {
      c += uint(min(int(id), int(a)));
      a += c;
      [forcecase] switch (a & 7) {
      default: {
        { uint t = d; d = a; a = t; }
        { precise uint t = (((a ^ a) & 1) == 0 ? ((id & 7) < 1 ? c : a) : b); c ^= t; }
        break;
      }
      case 7: {
        b = b;
        c ^= uint(max(int(id), int((~d))));
        break;
      }
      case 1: {
        { precise uint t = (a + array[u & 3]); a = t; }
        [branch] if (int((a - 4294967295u)) < int(array[b & 3])) { array[id & 3] = ((firstbitlow(v)) >> (c & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        break;
      }
      }
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        { precise uint t = ((countbits(id)) & (d >> (64u & 31))); a = t; }
        b = (((b & 3) != (d & 3) ? c : u) % (2231548634u | 2));
      } }
    }
    [branch] if (((u | u) & 3) != (uint(min(int(uniforms[2].z), int(uniforms[1].z))) & 3)) {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        a = uint(min(int((d << (id & 31))), int(min(a, a))));
        [branch] if (((i0 * 2147483647u) & 3) != (u & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        c ^= ((c | c) & 1u);
        d = ((d + 641u) >= a ? (d * id) : min(b, 1648943624u));
      } }
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        c ^= uniforms[(((d ^ d) & 1) == 0 ? i0 : c) & 3].w;
        v ^= ((firstbithigh(uniforms[1].z)) ^ uint(int(u) >> (i0 & 31)));
        [branch] if ((id & 7) < 4) { array[uint(max(int(b), int(1u))) & 3] = (reversebits((id - 3362919928u))); continue; }
        c ^= id;
      } }
    } else {
      [branch] if (int((u & id)) >= int(max(u, c))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      u ^= u;
      [branch] if ((((b - id) ^ (c >= d ? b : c)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      b += a;
    }
    [branch] if ((uint(abs(int(u)))) < c) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  } else {
    [branch] if ((id & 7) < 6) {
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        { precise uint t = min(c, (d + 2u)); b ^= t; }
        b = ((d ^ uniforms[1].z) - 16777215u);
        [branch] if (((uniforms[b & 3].w ^ (uint(abs(int(a))))) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        { uint t = b; b = a; a = t; }
      } }
      { precise uint t = array[uint(max(int(d), int(100681935u))) & 3]; a ^= t; }
    } else {
      { uint t = c; c = d; d = t; }
      array[b & 3] = uint(min(int(d), int(16u)));
    }
    { uint t = a; a = d; d = t; }
    a ^= (firstbitlow(max(b, 618039383u)));
  }
  [branch] if (((uint(max(int(v), int(uniforms[1].z))) ^ v) & 1) == 0) {
    c ^= array[uint(int(image.SampleLevel(nearest, (float2(b & 7, u & 7) + 0.5) / 8.0, 0).y)) & 3];
    d ^= ((b * b) ^ 3601437989u);
    { precise uint t = uint(int(uint(max(int(d), int(c)))) >> (id & 31)); d ^= t; }
  } else {
    u += ((v ^ v) - (u >> (2147483647u & 31)));
    d ^= max((v | a), 4294967280u);
    u ^= (~(int(v) >= int(uniforms[2].z) ? uniforms[1].z : u));
    { precise uint t = max((u + 3811223149u), min(id, u)); c += t; }
  }
  { precise uint t = uint(min(int(uint(int(b) >> (c & 31))), int((c >> (1617864390u & 31))))); d += t; }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if (((uint(max(int(b), int(id))) ^ (countbits(c))) & 1) == 0) { d ^= ((a - 4076516537u) + d); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
