cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  uint e0 = source[(id + 1) % 42].x * 3u;
  uint e1 = source[(id + 2) % 42].y * 5u;
  uint e2 = source[(id + 3) % 42].z * 7u;
  uint e3 = source[(id + 4) % 42].w * 9u;
  uint e4 = source[(id + 5) % 42].x * 11u;
  uint e5 = source[(id + 6) % 42].y * 13u;
  uint e6 = source[(id + 7) % 42].z * 15u;
  uint e7 = source[(id + 8) % 42].w * 17u;
  uint e8 = source[(id + 9) % 42].x * 19u;
  uint e9 = source[(id + 10) % 42].y * 21u;
  uint e10 = source[(id + 11) % 42].z * 23u;
  uint e11 = source[(id + 12) % 42].w * 25u;
  uint e12 = source[(id + 13) % 42].x * 27u;
  uint e13 = source[(id + 14) % 42].y * 29u;
  uint e14 = source[(id + 15) % 42].z * 31u;
  uint e15 = source[(id + 16) % 42].w * 33u;
  uint e16 = source[(id + 17) % 42].x * 35u;
  uint e17 = source[(id + 18) % 42].y * 37u;
  uint e18 = source[(id + 19) % 42].z * 39u;
  uint e19 = source[(id + 20) % 42].w * 41u;
  e1 += ((reversebits(e11)) >> (1411396483u & 31));
  u = (~(uniforms[3].z >> (u & 31)));
  e12 = ((e16 - 64u) >= max(e7, e1) ? b : b);
  e16 ^= uint(int((e3 | e13)) >> (3u & 31));
  e11 ^= e13;
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    { uint t = e4; e4 = e6; e6 = t; }
    [branch] if (int((u - v)) >= int((int(v) >= int(v) ? v : i0))) { v ^= uint(min(int(uniforms[2].z), int(3317280076u))); discard; }
    [branch] if (int(e9) < int((e1 >> (u & 31)))) { break; }
  } }
  u ^= max((v & uniforms[3].z), 2147483647u);
  e4 ^= (e18 & (e4 + e18));
  [branch] if (int((u - v)) < int(((u & 3) != (v & 3) ? v : u))) { return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  e0 += (uint(abs(int(e10))));
  e13 ^= d;
  [branch] if (int((uniforms[3].z % (v | 2))) < int(uniforms[2].z)) {
    u = max(v, v);
    u = uniforms[min(v, u) & 3].w;
  } else {
    d += ((int(e11) < int(c) ? e16 : e13) << (2382947562u & 31));
    [forcecase] switch ((e3 | 65u) & 7) {
    case 3: {
      array[(e7 << (e15 & 31)) & 3] = uniforms[e4 & 3].w;
      e0 = e18;
      break;
    }
    case 0: {
      array[(e3 % (e12 | 2)) & 3] = (b - (e3 | 32u));
      break;
    }
    }
  }
  return uint4(a + u + 1 * e0 + 3 * e1 + 5 * e2 + 7 * e3 + 9 * e4 + 11 * e5 + 13 * e6 + 15 * e7 + 17 * e8 + 19 * e9 + 21 * e10 + 23 * e11 + 25 * e12 + 27 * e13 + 29 * e14 + 31 * e15 + 33 * e16 + 35 * e17 + 37 * e18 + 39 * e19, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
