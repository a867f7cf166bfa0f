// A geometry program that sends each triangle to the viewport of its primitive.
struct Vertex { float4 position : SV_Position; };
struct Output { float4 position : SV_Position; uint viewport : SV_ViewportArrayIndex; };

[maxvertexcount(3)]
void gs(triangle Vertex input[3], uint primitive : SV_PrimitiveID, inout TriangleStream<Output> stream) {
  for (uint i = 0; i < 3; ++i) {
    Output v;
    v.position = input[i].position;
    v.viewport = primitive & 1;
    stream.Append(v);
  }
}
