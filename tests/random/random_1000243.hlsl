cbuffer Constants : register(b0) { uint4 uniforms[4]; };
StructuredBuffer<uint4> source : register(t0);
Texture2D<uint4> texels : register(t3);
Texture2D<float4> image : register(t4);
SamplerState nearest : register(s0);
RWStructuredBuffer<uint> slots : register(u1);

uint4 Run(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  [branch] if (((countbits(uniforms[3].z)) & 3) != ((-u) & 3)) {
    [branch] if ((((uniforms[0].z ^ 2397341279u) ^ uint(max(int(v), int(4294967280u)))) & 1) == 0) { c ^= array[(-b) & 3]; discard; }
    a = (min(id, b) & (v + uniforms[3].z));
    [branch] if (int((((a ^ c) & 1) == 0 ? uniforms[3].z : b)) < int((id << (a & 31)))) {
      u ^= texels.Load(int3(v & 7, uint(min(int(u), int(uniforms[0].z))) & 7, 0)).w;
    }
  } else {
    { precise uint t = (int(uint(int(image.SampleLevel(nearest, (float2(d & 7, c & 7) + 0.5) / 8.0, 0).z))) >= int((int(c) < int(d) ? c : b)) ? uint(int(-4294967296.5)) : uint(int(double(d)))); b ^= t; }
    a ^= (firstbitlow(texels.Load(int3(c & 7, u & 7, 0)).y));
    [branch] if (int(texels.Load(int3(a & 7, uniforms[2].z & 7, 0)).x) < int((reversebits(id)))) {
      { [loop] for (uint i0 = 0; i0 < (id & 3); ++i0) {
        v += ((i0 << (u & 31)) * (v << (2697195018u & 31)));
        b ^= b;
        array[(reversebits(v)) & 3] = uniforms[a & 3].w;
      } }
      c ^= (uint(max(int(d), int(d))) - array[d & 3]);
    } else {
      [branch] if (((c ^ (v & b)) & 1) == 0) {
        c ^= (uint(abs(int((id / (65535u | 1))))));
        a = ((firstbitlow(d)) / ((d & 2745157230u) | 1));
      } else {
        array[max(c, 2445144273u) & 3] = (firstbithigh(array[c & 3]));
        { precise uint t = (int((((d ^ c) & 1) == 0 ? d : id)) < int(max(b, d)) ? (countbits(a)) : (u & d)); a += t; }
        a ^= (firstbithigh((v | d)));
      }
      a ^= c;
    }
    { [loop] for (uint i0 = 0; i0 < (source[id].x & 3) + 1; ++i0) {
      [branch] if ((((a << (309415254u & 31)) ^ (c ^ 1748616480u)) & 1) == 0) { d ^= a; continue; }
      { [loop] for (uint i1 = 0; i1 < 3; ++i1) {
        v += (reversebits((i1 % (i1 | 2))));
        v ^= ((u & i0) * 339286948u);
        c += (countbits((id ^ a)));
        { uint old; InterlockedMin(slots[id], min(c, 133923493u), old); c ^= old; }
      } }
    } }
  }
  u += uniforms[(uniforms[0].z >= v ? v : uniforms[0].z) & 3].w;
  { uint old; InterlockedMax(slots[id], b, old); a ^= old; }
  { uint old; InterlockedXor(slots[id], uint(max(int(d), int(a))), old); c ^= old; }
  [branch] if (((uniforms[id & 3].w ^ d) & 1) == 0) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
  { precise uint t = (v & uint(int(double(int(id))))); d ^= t; }
  c += (min(b, 3574255789u) << (4294967295u & 31));
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  d ^= id;
  array[(id - id) & 3] = id;
  array[(firstbithigh(b)) & 3] = ((id / (d | 1)) ^ 2725700719u);
  [branch] if (min(v, 3558934705u) >= uniforms[1].z) {
    u = ((v | u) + uniforms[3].z);
  }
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
