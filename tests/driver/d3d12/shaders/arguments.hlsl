// Copies one value of each of its bindings to `output`, as a compute or a pixel shader.
cbuffer B0 : register(b0) { uint one; };
cbuffer B1 : register(b1) { uint3 three; };
cbuffer B2 : register(b2) { uint4 eight[2]; };
cbuffer B3 : register(b3) { uint4 twenty[5]; };
ByteAddressBuffer t0 : register(t0);
ByteAddressBuffer t1 : register(t1);
RWByteAddressBuffer u2 : register(u2);
RWByteAddressBuffer output : register(u1);
Texture2D<float> image : register(t2);
SamplerState addressing : register(s0);

void Record() {
  output.Store4(0, uint4(one, three.z, eight[1].w, twenty[4].w));
  output.Store4(16, uint4(t0.Load(4), t1.Load(4), u2.Load(4), image.SampleLevel(addressing, float2(1.25, 0.5), 0)));
}

[numthreads(1, 1, 1)] void cs() { Record(); }
void ps() { Record(); }
float4 vs(uint id : SV_VertexID) : SV_Position { return float4(id == 1 ? 3 : -1, id == 2 ? 3 : -1, 0, 1); }
