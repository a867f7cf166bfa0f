cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  { precise uint t = array[(c >> (561502491u & 31)) & 3]; a = t; }
  a = (~(id | d));
  c += ((b / (c | 1)) * (reversebits(u)));
  a = d;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  d += uniforms[2].z;
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    [forcecase] switch (uint(int(d) >> (d & 31)) & 7) {
    case 3:
    case 6:
    default: {
      b += c;
      break;
    }
    }
    b ^= ((u & 2034505293u) < (a >> (3u & 31)) ? d : (int(uniforms[1].z) >= int(a) ? uniforms[3].z : d));
    { [loop] for (uint i1 = 0; i1 < (uniforms[1].x & 3) + 1; ++i1) {
      [branch] if (array[b & 3] >= (c + a)) {
        d ^= uint(max(int((a >> (d & 31))), int(c)));
      }
      [branch] if (((v ^ uniforms[i1 & 3].w) & 1) == 0) { continue; }
      [branch] if ((min(id, i0) & 3) != ((c >> (a & 31)) & 3)) { { uint t = d; d = a; a = t; } break; }
      [branch] if ((b << (2386855126u & 31)) >= c) {
        { precise uint t = array[(i0 >> (u & 31)) & 3]; c += t; }
        a ^= ((((i1 ^ a) & 1) == 0 ? a : d) & 32u);
      } else {
        a ^= (i1 | uint(int(u) >> (3105549516u & 31)));
        [branch] if (int((countbits(c))) >= int(min(d, i0))) { break; }
      }
    } }
    c ^= u;
  } }
  { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
    u += (v < v ? max(u, 7u) : uniforms[0].z);
    c += array[array[a & 3] & 3];
  } }
  a = max(d, 2622326940u);
  u += u;
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

struct Varyings { float4 position : SV_Position; nointerpolation uint4 values : VALUES; };
Varyings vs(uint vertex : SV_VertexID) {
  Varyings output = {float4(float2(vertex << 1 & 2, vertex & 2) * float2(2, -2) + float2(-1, 1), 0, 1), Prepare(vertex * 5 + 1)};
  return output;
}
uint4 ps(Varyings input) : SV_Target {
  float4 position = input.position;
  return Run(uint(position.y) * 7 + uint(position.x)) ^ input.values.wzyx;
}
