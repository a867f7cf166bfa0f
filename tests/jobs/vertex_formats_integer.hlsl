// Vertex attributes of every integer format, as the vertex shader reads them.
// The views of a draw share their slots with its render targets where the older interfaces bind them: u0 is the target's.
RWStructuredBuffer<uint4> result : register(u1);
#include "vertex_formats_integer.hlsli"

float4 vs(Attributes a, uint vertex : SV_VertexID) : SV_Position {
  result[21 * vertex + 0] = a.a0;
  result[21 * vertex + 1] = a.a1;
  result[21 * vertex + 2] = a.a2;
  result[21 * vertex + 3] = a.a3;
  result[21 * vertex + 4] = a.a4;
  result[21 * vertex + 5] = a.a5;
  result[21 * vertex + 6] = a.a6;
  result[21 * vertex + 7] = a.a7;
  result[21 * vertex + 8] = a.a8;
  result[21 * vertex + 9] = a.a9;
  result[21 * vertex + 10] = a.a10;
  result[21 * vertex + 11] = a.a11;
  result[21 * vertex + 12] = a.a12;
  result[21 * vertex + 13] = a.a13;
  result[21 * vertex + 14] = a.a14;
  result[21 * vertex + 15] = a.a15;
  result[21 * vertex + 16] = a.a16;
  result[21 * vertex + 17] = a.a17;
  result[21 * vertex + 18] = a.a18;
  result[21 * vertex + 19] = a.a19;
  result[21 * vertex + 20] = a.a20;
  return float4(0, 0, 0, 1);
}

// The triangle has no area: this never runs.
float4 ps() : SV_Target { return 1; }
