// Vertex kind 1: destination rectangles with the source rectangles behind them; the count comes first.
// Positions leave in pixels: the library draws without a viewport transform.

ByteAddressBuffer rects : register(t0);  // 16 bytes a rectangle
cbuffer Vertex : register(b0) {
  float4 corners[3];
  float4 flip;       // -1 in x or w mirrors that axis of the source
  float4 turn;       // the 2 x 2 rotation of the source corners
  float4 unused;
  float4 texel;      // 1 / source width, 1 / source height, slice coordinate
};

struct Output {
  float4 position : SV_Position;
  float4 coord : TEXCOORD0;
};

Output vs(uint id : SV_VertexID) {
  const uint count = rects.Load(0);
  const float4 rect = float4(asint(rects.Load4(16 * (1 + id / 3))));
  const float4 source = float4(asint(rects.Load4(16 * (1 + count + id / 3))));
  // Chosen, not indexed: the constants stay scalar loads.
  const uint k = id % 3;
  const float4 corner = k == 0 ? corners[0] : k == 1 ? corners[1] : corners[2];
  // The corner as (0 or 1, 0 or 1), turned and mirrored about the centre.
  float2 at = corner.zw - 0.5;
  at = float2(dot(turn.xy, at), dot(turn.zw, at)) * flip.xw + 0.5;
  Output output;
  output.position = float4(dot(corner.xz, rect.xz), dot(corner.yw, rect.yw), 0, 1);
  output.coord = float4(lerp(source.xy, source.zw, at) * texel.xy, texel.z, 0);
  return output;
}
