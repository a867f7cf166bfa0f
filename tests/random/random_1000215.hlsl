cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  b = (array[id & 3] << ((countbits(b)) & 31));
  [branch] if (min(id, 65u) < v) {
    u += uniforms[0].z;
    [branch] if (int(uint(min(int(uniforms[1].z), int(965710044u)))) < int((u | uniforms[2].z))) {
      { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
        [branch] if (int(min(id, id)) >= int((b + v))) { break; }
      } }
      array[uint(min(int(c), int(b))) & 3] = (((a / (b | 1)) & 3) != ((d & a) & 3) ? (id * 1460141374u) : (u & b));
      [branch] if (int((u / (1095671901u | 1))) >= int((v + 16u))) {
        a ^= (int(((d & 3) != (b & 3) ? id : d)) < int((id << (uniforms[2].z & 31))) ? (firstbitlow(d)) : max(c, 5u));
        a += (~uint(min(int(id), int(865647858u))));
        a = c;
        array[uint(int(a) >> (d & 31)) & 3] = (uniforms[uniforms[0].z & 3].w + 1439529444u);
      } else {
        v += max(v, uniforms[u & 3].w);
        a = max((d / (id | 1)), 1668043462u);
        { precise uint t = array[(countbits(v)) & 3]; c ^= t; }
        array[(b >> (id & 31)) & 3] = min((firstbithigh(u)), (id << (4077603634u & 31)));
      }
    } else {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        d = (reversebits((uniforms[3].z % (2147483648u | 2))));
        b += ((c * id) * (d % (c | 2)));
        d ^= array[(int(b) >= int(id) ? id : c) & 3];
      } }
    }
  } else {
    { uint old; InterlockedMax(slots[id], max(d, 1215554803u), old); d ^= old; }
    u = (uniforms[v & 3].w < (u >> (v & 31)) ? min(uniforms[0].z, v) : uniforms[v & 3].w);
    { precise uint t = (max(b, d) < (~c) ? (a ^ b) : d); b += t; }
    { precise uint t = array[(b << (3531306986u & 31)) & 3]; a ^= t; }
  }
  [branch] if (uint(min(int(v), int(7u))) >= (u * u)) { discard; }
  { precise uint t = b; d += t; }
  [branch] if ((v + v) >= uint(min(int(uniforms[2].z), int(uniforms[0].z)))) {
    a ^= (a | 4122421674u);
  }
  d ^= (b ^ 2u);
  [branch] if ((uniforms[2].z % (584025820u | 2)) >= min(v, 255u)) { discard; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
