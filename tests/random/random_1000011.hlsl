cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [branch] if (int(texels.Load(int3(d & 7, id & 7, 0)).y) < int(uint(int(image.SampleLevel(nearest, (float2(b & 7, u & 7) + 0.5) / 8.0, 0).x)))) { c = c; continue; }
    [branch] if (int((uniforms[2].z - 2409756678u)) >= int((firstbithigh(u)))) {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        a = ((int(d) < int(id) ? d : c) ^ 766526088u);
        [branch] if ((a >> (a & 31)) >= b) { array[min(a, b) & 3] = b; discard; }
        array[(i1 / (id | 1)) & 3] = (uint(int(id) >> (id & 31)) | (a & 2924529398u));
        v += i0;
      } }
      [branch] if (int(min(d, id)) < int(uniforms[d & 3].w)) { d ^= array[(int(u) >= int(b) ? v : v) & 3]; return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    } else {
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        c ^= (uint(int(image.SampleLevel(nearest, (float2(a & 7, a & 7) + 0.5) / 8.0, 0).z)) >> ((d / (c | 1)) & 31));
        array[(uniforms[2].z & a) & 3] = uint(int(image.SampleLevel(nearest, (float2(uint(min(int(i1), int(7u))) & 7, id & 7) + 0.5) / 8.0, 0).z));
        { uint t = d; d = c; c = t; }
        u = uint(int(image.SampleLevel(nearest, (float2(uint(min(int(i0), int(5u))) & 7, texels.Load(int3(i1 & 7, v & 7, 0)).w & 7) + 0.5) / 8.0, 0).w));
      } }
      c = (b | (b << (id & 31)));
      c = b;
    }
  } }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    { uint t = d; d = c; c = t; }
    a += uniforms[b & 3].w;
    b = uint(int((d < id ? b : b)) >> (64u & 31));
    [forcecase] switch ((uniforms[2].z ^ i0) & 7) {
    case 6: {
      [branch] if (int(uniforms[u & 3].w) < int((((u ^ i0) & 1) == 0 ? u : v))) { break; }
      break;
    }
    default: {
      v ^= i0;
      break;
    }
    case 4: {
      [branch] if (int(uint(int(uniforms[1].z) >> (uniforms[3].z & 31))) >= int((v >> (i0 & 31)))) {
        d += (firstbitlow((i0 >> (255u & 31))));
      } else {
        { uint t = a; a = b; b = t; }
        c ^= uint(min(int(max(b, d)), int((c / (u | 1)))));
      }
      d = texels.Load(int3(array[i0 & 3] & 7, (v & c) & 7, 0)).w;
      break;
    }
    }
  } }
  b ^= uint(int(min(b, id)) >> ((c & c) & 31));
  v ^= max(u, (uniforms[3].z >> (2025626583u & 31)));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
