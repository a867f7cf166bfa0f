cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  b += max(c, 1626589141u);
  [branch] if ((d * a) >= (~v)) {
    [forcecase] switch ((b % (v | 2)) & 7) {
    case 3: {
      c += ((countbits(u)) >> ((b >> (3746711660u & 31)) & 31));
      break;
    }
    case 0:
    case 4: {
      c = u;
      break;
    }
    case 2: {
      c += id;
      break;
    }
    }
    c = ((d >= d ? d : b) / (2617983218u | 1));
    u = uint(min(int(u), int(641u)));
  } else {
    c ^= a;
  }
  a ^= (array[c & 3] ^ uint(max(int(c), int(d))));
  [branch] if (int(min(a, 4294967295u)) >= int(uint(min(int(b), int(v))))) { b += (firstbithigh((b >> (id & 31)))); discard; }
  v += ((int(u) >= int(u) ? v : u) & (-v));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
