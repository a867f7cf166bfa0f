// Like arguments.hlsl, but with register spaces, and with one buffer that is the third of an array.
cbuffer B0 : register(b0) { uint one; };
cbuffer B1 : register(b0, space1) { uint3 three; };
cbuffer B2 : register(b0, space7) { uint4 eight[2]; };
cbuffer B3 : register(b3, space1) { uint4 twenty[5]; };
ByteAddressBuffer t0 : register(t0, space1);
ByteAddressBuffer t1[3] : register(t1, space2);
RWByteAddressBuffer u2 : register(u1, space3);
RWByteAddressBuffer output : register(u1);
Texture2D<float> image : register(t0);
SamplerState addressing : register(s0, space4);

void Record() {
  output.Store4(0, uint4(one, three.z, eight[1].w, twenty[4].w));
  output.Store4(16, uint4(t0.Load(4), t1[three.x].Load(4), u2.Load(4),
                          image.SampleLevel(addressing, float2(1.25, 0.5), 0)));
}

[numthreads(1, 1, 1)] void cs() { Record(); }
void ps() { Record(); }
