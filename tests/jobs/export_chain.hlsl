// A geometry shader that appends more points than it declares on some paths: only the first two of each
// invocation count, so the compiler may drop the writes of the others.
struct Point {
  float4 position : SV_Position;
};

Point vs(uint id : SV_VertexID) {
  Point p = {float4(id, 0, 0, 1)};
  return p;
}

[maxvertexcount(2)]
void gs(point Point centre[1], inout PointStream<Point> points) {
  Point p = centre[0];
  points.Append(p);
  if (p.position.x > 0) {
    p.position.y += 1;
    points.Append(p);
  }
  p.position.z += 1;
  points.Append(p);
  p.position.w += 1;
  points.Append(p);
  points.RestartStrip();
}

float4 ps(Point p) : SV_Target { return p.position; }
