// Registers between the stages that hold several things: clip and cull distances, values of both precisions, and the
// primitive's id beside an ordinary value. The pixel shader reads only some of them.
struct Varyings {
  float4 position : SV_Position;
  min16float4 unread : A;
  min16float4 colour : B;
  min16float2 narrow : C;
  float2 wide : D;
  float2 clip : SV_ClipDistance;
  float cull : SV_CullDistance;
  nointerpolation uint2 flat : E;
};

Varyings vs(uint id : SV_VertexID) {
  float2 corner = float2(id << 1 & 2, id & 2);
  Varyings v;
  v.position = float4(corner * float2(2, -2) + float2(-1, 1), 0, 1) * (1 + id);
  v.unread = 100;
  v.colour = min16float4(corner, id, 3);
  v.narrow = min16float2(corner.yx);
  v.wide = corner * 3;
  v.clip = 1;
  v.cull = 2 + id;
  v.flat = uint2(3, 4) + id;
  return v;
}

float4 ps(Varyings v, uint primitive : SV_PrimitiveID) : SV_Target {
  return EvaluateAttributeCentroid(v.colour) + float4(v.narrow, v.wide) + v.cull + v.flat.xyxy + primitive;
}
