cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { uint t = a; a = d; d = t; }
  { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
    [branch] if (((uint(abs(int(id)))) & 3) != (((id & 3) != (d & 3) ? b : d) & 3)) {
      b ^= (uint(int(image.SampleLevel(nearest, (float2(b & 7, a & 7) + 0.5) / 8.0, 0).x)) % ((v | v) | 2));
      [branch] if (int(id) >= int((d - 4294967295u))) { array[u & 3] = min(id, uint(max(int(a), int(c)))); continue; }
      [branch] if (int(uniforms[uniforms[2].z & 3].w) >= int(max(i0, uniforms[1].z))) {
        [branch] if ((min(d, d) & 3) != (((id & 7) < 3 ? id : d) & 3)) { break; }
        { precise uint t = (~id); d += t; }
        v ^= (uint(int(u) >> (uniforms[3].z & 31)) - i0);
      } else {
        [branch] if (u >= uint(int(v) >> (3723995917u & 31))) { c = a; continue; }
      }
    }
  } }
  c += (uint(int(d) >> (d & 31)) % ((u - u) | 2));
  [branch] if ((c << (1935489773u & 31)) >= (id | a)) { a += max((d / (a | 1)), (uniforms[0].z - id)); discard; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
