// Control points that are passed through, and a geometry shader with two streams that emits inside a loop and an if.
struct Point { float4 position : SV_Position; float2 value : A; };
struct Factors { float edges[4] : SV_TessFactor; float inside[2] : SV_InsideTessFactor; };

Point vs(uint id : SV_VertexID) { return (Point)id; }

Factors factors(InputPatch<Point, 4> patch) {
  Factors f;
  for (uint e = 0; e < 4; ++e) f.edges[e] = patch[e].value.x;
  f.inside[0] = f.inside[1] = patch[1].value.y;
  return f;
}

[domain("quad")] [partitioning("integer")] [outputtopology("triangle_cw")] [outputcontrolpoints(4)]
[patchconstantfunc("factors")]
Point hs(InputPatch<Point, 4> patch, uint id : SV_OutputControlPointID) { return patch[id]; }

[domain("quad")]
Point ds(Factors f, float2 place : SV_DomainLocation, const OutputPatch<Point, 4> patch, uint id : SV_PrimitiveID) {
  Point p = patch[id & 3];
  p.value = place * f.edges[2];
  return p;
}

[maxvertexcount(4)]
void gs(triangle Point points[3], uint id : SV_PrimitiveID, inout PointStream<Point> first,
        inout PointStream<Point> second) {
  [loop] for (uint i = 0; i < 3; ++i) {
    if (points[i].value.x > id) first.Append(points[i]);
    second.Append(points[2 - i]);
  }
}

float4 ps(Point p) : SV_Target { return p.value.xyxy; }
