// A random program, cut down; compiled without optimisation (-Od). Each lane reads the four words of its element in
// four loads of one, and the fourth word, at byte 12, stays live in the whole register that it was loaded into. That
// load must stay one word wide: four words from byte 12 of the last element reach past the end of the buffer, and a
// chip that checks buffer ranges in bytes then returns nothing for the whole load, so lane 41 lost its d.
cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (int((u ^ 1738286321u)) < int(uint(int(image.SampleLevel(nearest, (float2(uniforms[0].z & 7, u & 7) + 0.5) / 8.0, 0).x)))) {
    [branch] if (int((int(id) >= int(uniforms[3].z) ? b : v)) >= int(d)) {
      [branch] if (min(v, u) < (u + u)) {
        { precise uint t = c; d += t; }
      }
      [branch] if (a >= max(b, 7u)) { u += (reversebits(u)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
  }
  [branch] if ((((u << (4294967295u & 31)) ^ (u / (65535u | 1))) & 1) == 0) { v ^= ((u << (u & 31)) + 3927175102u); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  [forcecase] switch (b & 7) {
  case 1:
  case 4: {
    [branch] if (((u / (uniforms[1].z | 1)) & 3) != ((uniforms[2].z % (v | 2)) & 3)) {
      d += (~(countbits(a)));
    } else {
      [branch] if (((uint(min(int(u), int(4294967295u))) ^ (u ^ uniforms[2].z)) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    }
    break;
  }
  }
  [branch] if (int(array[id & 3]) >= int(uint(int(image.SampleLevel(nearest, (float2(uniforms[1].z & 7, uniforms[2].z & 7) + 0.5) / 8.0, 0).w)))) {
    [branch] if ((c / (v | 1)) < (id - c)) {
      [branch] if (((int(uniforms[3].z) >= int(u) ? v : v) & 3) != (uniforms[v & 3].w & 3)) {
        { uint t = c; c = b; b = t; }
      }
    } else {
      d ^= uint(int((countbits(b))) >> (3022403180u & 31));
    }
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
