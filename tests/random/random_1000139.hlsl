cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if ((a ^ d) >= (a << (id & 31))) { { uint t = c; c = b; b = t; } discard; }
  { precise uint t = max((d * 16777215u), uint(min(3.25, -1.0))); c ^= t; }
  d ^= min((u ^ 2147483647u), 4294967295u);
  [branch] if (((d % (d | 2)) & 3) != ((b % (641u | 2)) & 3)) {
    d ^= ((id ^ b) >> (2187805952u & 31));
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      array[((id & 3) != (c & 3) ? id : d) & 3] = (((c + c) & 3) != ((c >= a ? c : v) & 3) ? c : id);
      { precise uint t = uint(min(int((b << (b & 31))), int(641u))); b += t; }
      [branch] if ((v | 2416107439u) < i0) { c ^= (uint(abs(int(((id & 7) < 6 ? c : id))))); continue; }
      [branch] if (array[id & 3] >= (((d ^ d) & 1) == 0 ? d : b)) { b ^= ((id + v) / (2284346930u | 1)); break; }
    } }
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if (int(uniforms[v & 3].w) < int((b - 2205944226u))) { { precise uint t = uint(int((id | 7u)) >> ((~u) & 31)); a ^= t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    } }
    u += (u < u ? (uniforms[3].z / (720275330u | 1)) : (v * u));
  }
  d += min(c, uniforms[uniforms[0].z & 3].w);
  [branch] if ((d & 3) != ((d * b) & 3)) {
    [branch] if (int(a) >= int((uint(abs(int(a)))))) {
      b = (uint(min(int(id), int(v))) >> (3325220339u & 31));
      array[((id & 7) < 3 ? c : c) & 3] = a;
    } else {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        c ^= uint(int((a * 3704627756u)) >> (c & 31));
        { precise uint t = b; b += t; }
      } }
      { precise uint t = ((uniforms[1].z >> (id & 31)) >> ((v << (65535u & 31)) & 31)); b ^= t; }
    }
    [branch] if ((max(u, u) & 3) != ((uniforms[3].z << (3u & 31)) & 3)) {
      { precise uint t = min((reversebits(b)), 2u); a = t; }
    }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { precise uint t = max((((c ^ id) & 1) == 0 ? c : d), (id >> (d & 31))); d += t; }
  d += uniforms[a & 3].w;
  { precise uint t = ((~uniforms[3].z) * (u ^ id)); c += t; }
  a ^= ((id & 7) < 5 ? (c * 32u) : (d % (3u | 2)));
  [forcecase] switch ((u * 2u) & 7) {
  case 2: {
    { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        a = uniforms[(countbits(d)) & 3].w;
        { precise uint t = (reversebits(uint(saturate(float(b)) * 255.0))); b = t; }
      } }
    } }
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      { uint t = c; c = b; b = t; }
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        a += uint(min(int(max(id, d)), int(3688321198u)));
        b = uint(min(int(c), int(uint(min(int(c), int(c))))));
      } }
      array[c & 3] = ((d ^ 641u) + (~a));
    } }
    break;
  }
  case 7: {
    { precise uint t = ((firstbithigh(d)) < (id << (a & 31)) ? (id ^ 3u) : (uint(abs(int(id))))); c ^= t; }
    break;
  }
  case 6: {
    { precise uint t = c; d ^= t; }
    [branch] if ((v & 3) != ((u / (v | 1)) & 3)) {
      [branch] if (((uint(int(v) >> (uniforms[2].z & 31)) ^ uniforms[u & 3].w) & 1) == 0) {
        b += (uint(int(a) >> (1914274373u & 31)) % ((uniforms[3].z % (3763049615u | 2)) | 2));
        a += ((u & 4028945901u) & (uniforms[3].z * b));
      } else {
        a ^= ((d | 641u) + b);
      }
      { uint t = b; b = c; c = t; }
      d ^= (countbits(array[id & 3]));
    } else {
      { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
        [branch] if ((id & 7) < 2) { c ^= ((a - u) << ((int(b) >= int(id) ? id : c) & 31)); continue; }
        [branch] if (i0 < uint(max(int(uniforms[2].z), int(32u)))) { { precise uint t = a; b ^= t; } continue; }
        [branch] if (((b ^ (id + b)) & 1) == 0) { break; }
      } }
      [branch] if ((a - 4294967280u) >= (b + id)) {
        { precise uint t = min(uniforms[u & 3].w, (uniforms[1].z % (16u | 2))); b += t; }
        c = (uint(abs(int((id % (3685391989u | 2))))));
        { precise uint t = a; b ^= t; }
      } else {
        c ^= ((id | 1932789042u) >> ((b < id ? id : a) & 31));
      }
    }
    break;
  }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

struct Varyings { float4 position : SV_Position; nointerpolation uint4 values : VALUES; };
Varyings vs(uint vertex : SV_VertexID) {
  Varyings output = {float4(float2(vertex << 1 & 2, vertex & 2) * float2(2, -2) + float2(-1, 1), 0, 1), Prepare(vertex * 5 + 1)};
  return output;
}
uint4 ps(Varyings input) : SV_Target {
  float4 position = input.position;
  return Run(uint(position.y) * 7 + uint(position.x)) ^ input.values.wzyx;
}
