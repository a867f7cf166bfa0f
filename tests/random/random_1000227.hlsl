// Compiled without optimisation.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
    { precise uint t = max(max(id, d), 3308204771u); b += t; }
    { precise uint t = uint((max(float(a), image.SampleLevel(nearest, (float2(u & 7, d & 7) + 0.5) / 8.0, 0).x) - (float(uniforms[2].z) - float(b)))); b = t; }
    c = c;
    [forcecase] switch ((i0 >> (i0 & 31)) & 7) {
    default:
    case 6:
    case 0: {
      d ^= array[(countbits(d)) & 3];
      a += ((a >> (b & 31)) ^ 255u);
      break;
    }
    case 2: {
      b += ((a ^ d) | 32u);
      break;
    }
    }
  } }
  a += (uniforms[v & 3].w & 16u);
  { precise uint t = c; b = t; }
  [branch] if (b < id) {
    b = min(uint(max(int(a), int(b))), array[b & 3]);
    u = u;
  } else {
    [branch] if ((v >> (u & 31)) < (v * uniforms[0].z)) {
      b ^= ((d % (31u | 2)) - (c << (1935489773u & 31)));
      [forcecase] switch (b & 7) {
      case 1:
      case 3:
      case 7: {
        b += ((firstbitlow(u)) ^ uint(int(a) >> (1284453591u & 31)));
        break;
      }
      case 4: {
        { uint t = b; b = c; c = t; }
        break;
      }
      default: {
        c += ((int(a) >= int(id) ? c : v) & 2147483648u);
        { precise uint t = a; b += t; }
        break;
      }
      }
      v = ((v + u) ^ 3356252260u);
    }
  }
  c = d;
  d += u;
  { uint t = a; a = d; d = t; }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 ps(float4 position : SV_Position) : SV_Target { return Run(uint(position.y) * 7 + uint(position.x)); }
