cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  c = ((b - 32u) - 1752182192u);
  b ^= min((id < id ? b : a), 46399231u);
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    u ^= (int(uint(int(u) >> (uniforms[0].z & 31))) >= int(uint(min(int(i0), int(uniforms[2].z)))) ? (uniforms[0].z >= i0 ? v : u) : uint(int(u) >> (2114690664u & 31)));
  } }
  u ^= ((v >> (v & 31)) * (u - 2292467745u));
  [branch] if (int((c + c)) < int(uint(int(id) >> (id & 31)))) {
    u ^= (uint(abs(int((countbits(u))))));
    v += uint(int((uniforms[3].z >= u ? v : uniforms[1].z)) >> ((v / (1u | 1)) & 31));
  } else {
    b += id;
    array[max(a, 65u) & 3] = ((c / (d | 1)) + uint(int(image.SampleLevel(nearest, (float2(a & 7, a & 7) + 0.5) / 8.0, 0).z)));
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      [branch] if (int(b) < int(texels.Load(int3(c & 7, a & 7, 0)).w)) {
        u = ((i0 * 495594410u) >= (firstbitlow(u)) ? u : (v / (v | 1)));
      } else {
        [branch] if ((countbits(d)) < ((c & 3) != (b & 3) ? c : i0)) { continue; }
        array[(d * uniforms[3].z) & 3] = (a >> (940118756u & 31));
        [branch] if (((uniforms[3].z ^ (reversebits(v))) & 1) == 0) { continue; }
      }
      d = ((int(b) < int(a) ? d : c) / (1500103009u | 1));
      v += (-u);
      { [loop] for (uint i1 = 0; i1 < (id & 3); ++i1) {
        a += (firstbitlow(uint(int(id) >> (4294967295u & 31))));
        v = uint(max(int((((uniforms[1].z ^ i0) & 1) == 0 ? uniforms[2].z : i0)), int(uniforms[i1 & 3].w)));
        b = max(uint(int(d) >> (id & 31)), 1770271843u);
      } }
    } }
    { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
      { [loop] for (uint i1 = 0; i1 < (source[id].x & 3) + 1; ++i1) {
        [branch] if ((id & 7) < 1) { discard; }
        c += (max(i1, id) << ((d | b) & 31));
        d += uint(min(int(array[id & 3]), int(4294967280u)));
      } }
    } }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
