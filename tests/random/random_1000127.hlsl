cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
ByteAddressBuffer raw : register(t1);
Buffer<uint> typed : register(t2);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  d ^= (b | uint(min(int(c), int(b))));
  a = (int((d ^ v)) >= int((u % (3166313652u | 2))) ? c : d);
  { precise uint t = d; b = t; }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if (int((v | v)) >= int((d / (d | 1)))) {
      c += (((i0 / (a | 1)) & 3) != (uint(max(int(i0), int(2058158921u))) & 3) ? c : (c | u));
      [branch] if (((d >= b ? b : id) & 3) != ((b >> (3735488043u & 31)) & 3)) {
        [branch] if (c >= (-d)) { array[(a / (3157459742u | 1)) & 3] = a; continue; }
        [branch] if (int(v) >= int(uniforms[i0 & 3].w)) { { precise uint t = (uint(max(int(d), int(b))) << ((a ^ a) & 31)); c = t; } discard; }
        c += d;
      }
      [branch] if ((max(c, c) & 3) != (uint(min(int(c), int(a))) & 3)) {
        c += source[raw.Load((id & 63) * 4) % 42].x;
        a = min(b, typed[uniforms[2].z & 63]);
        b ^= ((max(b, uniforms[0].z) & 3) != (c & 3) ? raw.Load((id & 63) * 4) : uint(int(image.SampleLevel(nearest, (float2(d & 7, c & 7) + 0.5) / 8.0, 0).z)));
      } else {
        b = b;
      }
    } else {
      [branch] if ((d & 3) != ((u - d) & 3)) { { precise uint t = raw.Load(((c & v) & 63) * 4); c = t; } continue; }
    }
  } }
  { precise uint t = ((c | b) - (int(id) >= int(id) ? c : d)); c ^= t; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
