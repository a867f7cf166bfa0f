cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  array[(id % (16u | 2)) & 3] = (d - (~id));
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    [forcecase] switch ((id << (4294967295u & 31)) & 7) {
    case 3:
    case 0: {
      d ^= (uint(min(int(d), int(1312168025u))) & 1261537059u);
      break;
    }
    }
  } }
  [branch] if (int((d ^ b)) < int(id)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { [loop] for (uint i0 = 0; i0 < (raw.Load((id & 15) * 4) & 3) + 1; ++i0) {
    [branch] if ((id & 7) < 1) { break; }
  } }
  u += uint(min(int(uniforms[v & 3].w), int(min(v, v))));
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    v ^= (reversebits(uniforms[0].z));
    [branch] if (u >= (v + 1122767296u)) {
      [branch] if ((((i0 | i0) ^ uniforms[1].z) & 1) == 0) { { uint t = b; b = d; d = t; } break; }
      [branch] if (int((v >= u ? u : uniforms[3].z)) < int((i0 % (i0 | 2)))) { c ^= (c - 2050833787u); break; }
      [branch] if ((id & 7) < 4) { c += (max(b, b) * (id & a)); continue; }
    }
    [branch] if (max(uniforms[3].z, uniforms[2].z) < (int(v) < int(v) ? i0 : u)) { continue; }
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
