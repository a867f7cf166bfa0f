cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (int(uniforms[3].z) >= int(uniforms[0].z)) {
    [branch] if ((id | d) >= uint(min(int(b), int(2147483648u)))) {
      { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
        a ^= (countbits(typed[v & 63]));
      } }
      [branch] if (uniforms[v & 3].w >= (~u)) { discard; }
      [branch] if (int(uint(max(int(a), int(2742935609u)))) < int(uniforms[c & 3].w)) { discard; }
      { precise uint t = typed[(firstbithigh(b)) & 63]; b += t; }
    }
  }
  b = (firstbithigh((d / (7u | 1))));
  b ^= ((source[c % 42].z & 3) != ((u % (4294967295u | 2)) & 3) ? (a ^ b) : uint(min(int(b), int(d))));
  d += uint(min(int((b - b)), int((c / (a | 1)))));
  array[(d * c) & 3] = uint(int((int(c) < int(d) ? d : id)) >> ((a ^ a) & 31));
  array[(a - c) & 3] = d;
  [branch] if ((b / (1937061354u | 1)) < (v & a)) {
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      a ^= ((((d ^ b) & 1) == 0 ? a : b) >> (65u & 31));
      [branch] if (int((c ^ id)) < int((id - 3829626064u))) {
        { precise uint t = ((i0 | 3078376787u) << (2462464697u & 31)); a ^= t; }
      }
      { precise uint t = uint(max(int((c << (d & 31))), int(3038906715u))); a = t; }
    } }
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      v += (~uniforms[v & 3].w);
    } }
    { [loop] for (uint i0 = 0; i0 < (typed[uniforms[2].y & 15] & 3); ++i0) {
      b ^= ((c | 2147483647u) << ((c >= d ? c : id) & 31));
      [branch] if (((i0 ^ (v * 1077419987u)) & 1) == 0) {
        array[(uniforms[2].z | 3511050037u) & 3] = a;
        v += (max(uniforms[1].z, uniforms[1].z) >> (1u & 31));
      }
      [branch] if (int((i0 & i0)) < int(uint(min(int(v), int(2u))))) { discard; }
    } }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
