// Vertex kind 0: the destination rectangles of a rectangle list, three corners each.
// Positions leave in pixels: the library draws without a viewport transform.

ByteAddressBuffer rects : register(t0);  // 16 bytes a rectangle
cbuffer Vertex : register(b0) {
  float4 corners[3];  // which of x0, x1 (x, z) and of y0, y1 (y, w) a corner takes
  float4 target;      // width, height, depth
};

float4 vs(uint id : SV_VertexID) : SV_Position {
  const float4 rect = float4(asint(rects.Load4(16 * (id / 3))));
  // Chosen, not indexed: the constants stay scalar loads.
  const uint k = id % 3;
  const float4 corner = k == 0 ? corners[0] : k == 1 ? corners[1] : corners[2];
  return float4(dot(corner.xz, rect.xz), dot(corner.yw, rect.yw), target.z, 1);
}
