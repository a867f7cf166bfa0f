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
  c += b;
  u ^= (int(uniforms[0].z) >= int((uniforms[0].z >> (u & 31))) ? (u + uniforms[2].z) : uniforms[2].z);
  a ^= ((b & a) / (min(id, id) | 1));
  [branch] if ((uniforms[3].z | u) < (v >> (5u & 31))) {
    d += id;
    b = ((b ^ 4294967280u) << (((id & 7) < 6 ? id : b) & 31));
    [branch] if (((uint(min(int(id), int(3523064358u))) ^ uniforms[v & 3].w) & 1) == 0) {
      u += ((((v ^ u) & 1) == 0 ? u : u) < v ? v : min(u, v));
    }
    c = ((id & 7) < 6 ? (-uniforms[1].z) : c);
  } else {
    [branch] if (int((d << (898948066u & 31))) < int((~v))) { return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]); }
    array[c & 3] = texels.Load(int3(uint(int(image.SampleLevel(nearest, (float2(c & 7, uniforms[3].z & 7) + 0.5) / 8.0, 0).z)) & 7, (d << (3565945318u & 31)) & 7, 0)).x;
    array[(uniforms[3].z / (id | 1)) & 3] = uint(max(int(uint(min(int(c), int(2471913801u)))), int((d ^ c))));
  }
  return uint4(a + u, b ^ v, c + array[0] + 3 * array[1], d + array[2] + 5 * array[3]);
}

uint4 Prepare(uint id) {
  uint a = source[id].x, b = source[id].y, c = source[id].z, d = source[id].w;
  uint u = uniforms[0].x, v = uniforms[0].y;
  uint array[4] = {a, v, id, 9};
  a = ((c & 3) != (array[v & 3] & 3) ? (-uniforms[2].z) : (int(a) < int(b) ? u : b));
  b = uint(max(int((reversebits(id))), int(uint(int(v) >> (a & 31)))));
  b += ((id | 641u) % ((a >= c ? c : d) | 2));
  { uint t = c; c = b; b = t; }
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
