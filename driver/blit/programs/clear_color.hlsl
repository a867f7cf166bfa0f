// Pixel 1: the clear colour, as floats or as the target's packed integers.
cbuffer Pixel : register(b0) { float4 color; };

float4 ps() : SV_Target { return color; }
