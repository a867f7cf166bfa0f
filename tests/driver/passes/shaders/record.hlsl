// Each group, or each pixel, stores root arguments where a root view points.
cbuffer Small : register(b0) { uint tag; };
cbuffer Large : register(b1) { uint4 large[4]; };
RWByteAddressBuffer output : register(u1);

[numthreads(1, 1, 1)]
void cs(uint group : SV_GroupID) {
  output.Store3(12 * group, uint3(tag, large[0].y, large[3].w));
}

void vs(float2 position : POSITION, uint color : COLOR, out float4 place : SV_Position,
        nointerpolation out uint value : VALUE) {
  place = float4(position, 0, 1);
  value = color + large[0].y + large[3].w;
}

uint ps(float4 place : SV_Position, nointerpolation uint value : VALUE) : SV_Target { return value + tag; }
