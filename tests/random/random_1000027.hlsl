cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  d += ((d + c) - uint(min(int(c), int(2937774689u))));
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    c += array[(((id ^ id) & 1) == 0 ? a : c) & 3];
    [branch] if (((c % (i0 | 2)) & 3) != ((c | 65u) & 3)) {
      a ^= d;
      d ^= (firstbithigh(c));
      [branch] if ((int(v) < int(v) ? i0 : uniforms[1].z) < min(v, 255u)) {
        [branch] if ((id & 7) < 4) { { uint t = c; c = b; b = t; } discard; }
        b += (d & (firstbitlow(d)));
        [branch] if (int(i0) < int(uint(int(i0) >> (uniforms[0].z & 31)))) { continue; }
        v = uint(min(int((v + u)), int(754347767u)));
      } else {
        array[(c >> (id & 31)) & 3] = (uint(abs(int((b | 3886173026u)))));
        b += max(id, 1370653168u);
        array[array[a & 3] & 3] = ((d | 3819883169u) + array[id & 3]);
        b ^= ((a - d) ^ (b & 4220856373u));
      }
      { [loop] for (uint i1 = 0; i1 < (raw.Load((id & 15) * 4) & 3) + 1; ++i1) {
        c ^= (max(d, 4294967280u) | (u / (a | 1)));
        { precise uint t = uint((double(int(i0)) + 0.75)); a += t; }
        [branch] if ((id & 7) < 1) { { precise uint t = (array[u & 3] | uint(int(65536.0))); a ^= t; } return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
      } }
    }
  } }
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    { uint t = c; c = d; d = t; }
    [branch] if ((id & 7) < 5) { continue; }
  } }
  [branch] if ((array[id & 3] & 3) != (uint(max(int(a), int(871735765u))) & 3)) {
    [branch] if (int(v) >= int(raw.Load((v & 63) * 4))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    array[array[b & 3] & 3] = ((a / (a | 1)) >> (max(v, d) & 31));
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
