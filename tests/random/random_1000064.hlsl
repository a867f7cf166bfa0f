cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  d ^= (uint(min(int(b), int(4294967280u))) + 623132044u);
  a ^= (~(a - 2424232653u));
  [branch] if ((firstbithigh(b)) >= uniforms[3].z) {
    [branch] if (int((((d ^ a) & 1) == 0 ? a : c)) < int((b % (a | 2)))) {
      [branch] if (int(v) < int((firstbithigh(v)))) {
        [branch] if ((uint(min(int(u), int(a))) & 3) != (u & 3)) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        { uint t = b; b = d; d = t; }
        c = uint(int((u + u)) >> (1782717249u & 31));
      } else {
        u += (countbits(v));
        [branch] if (int((id >> (d & 31))) < int((a * b))) { array[id & 3] = uint(int(texels.Load(int3(uniforms[3].z & 7, d & 7, 0)).x) >> (uint(int(image.SampleLevel(nearest, (float2(c & 7, c & 7) + 0.5) / 8.0, 0).z)) & 31)); return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        v += uniforms[(v % (32u | 2)) & 3].w;
        a = array[(b & b) & 3];
      }
      { [loop] for (uint i0 = 0; i0 < 3; ++i0) {
        array[(d | a) & 3] = min((countbits(a)), 650948076u);
        [branch] if ((((d / (4175702658u | 1)) ^ (d >> (d & 31))) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
        array[array[a & 3] & 3] = (countbits(array[id & 3]));
      } }
      c = ((a & 3) != (d & 3) ? ((id & 7) < 3 ? a : c) : uniforms[c & 3].w);
    }
    { [loop] for (uint i0 = 0; i0 < (uniforms[1].x & 3) + 1; ++i0) {
      [branch] if ((((((d ^ id) & 1) == 0 ? a : id) ^ d) & 1) == 0) {
        b += ((id << (d & 31)) | uint(int(d) >> (id & 31)));
      } else {
        b = uint(int(image.SampleLevel(nearest, (float2(id & 7, uniforms[c & 3].w & 7) + 0.5) / 8.0, 0).z));
        b = (uint(max(int(a), int(65535u))) | min(b, id));
        [branch] if (int((int(a) >= int(id) ? d : a)) < int(uniforms[id & 3].w)) { break; }
        a = (max(d, c) + 1441051587u);
      }
      [forcecase] switch ((b % (b | 2)) & 7) {
      case 1: {
        { precise uint t = (id % ((c % (d | 2)) | 2)); c ^= t; }
        d = (uint(int(image.SampleLevel(nearest, (float2(v & 7, v & 7) + 0.5) / 8.0, 0).x)) - 2677746316u);
        break;
      }
      default: {
        [branch] if (int((i0 + u)) < int(uniforms[u & 3].w)) { break; }
        [branch] if (int((b / (b | 1))) >= int((((d ^ b) & 1) == 0 ? c : id))) { break; }
        break;
      }
      case 7: {
        c = (-uint(int(image.SampleLevel(nearest, (float2(id & 7, a & 7) + 0.5) / 8.0, 0).x)));
        [branch] if (int(uniforms[u & 3].w) < int(v)) { break; }
        break;
      }
      case 2: {
        [branch] if ((id & 7) < 1) { a += ((((u ^ v) & 1) == 0 ? c : id) | c); break; }
        b += ((id >= a ? b : id) << (c & 31));
        break;
      }
      }
      [branch] if (int((i0 - 64u)) < int((u - i0))) { b += max(a, 311601571u); continue; }
      [branch] if (int(u) >= int((u & u))) { continue; }
    } }
  }
  a ^= max((c * c), (d & 878989471u));
  c ^= d;
  { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
    a = ((a << (b & 31)) % (uint(int(b) >> (1666250155u & 31)) | 2));
  } }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

RWStructuredBuffer<uint4> result : register(u0);
[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint4 r = Run(id);
  result[id] = r;
}
