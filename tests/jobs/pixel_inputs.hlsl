// Every way to interpolate, and inputs that an index chooses.
struct Varyings {
  float4 position : SV_Position;
  float2 smooth : A;
  noperspective float2 straight : B;
  centroid float centred : C;
  float4 table[3] : T;
  nointerpolation uint flat : D;
};

Varyings vs(uint id : SV_VertexID) {
  float2 corner = float2(id << 1 & 2, id & 2);
  Varyings v;
  v.position = float4(corner * float2(2, -2) + float2(-1, 1), 0, 1) * (1 + id);
  v.smooth = corner;
  v.straight = corner.yx;
  v.centred = id;
  [unroll] for (uint i = 0; i < 3; ++i) v.table[i] = float4(corner * (i + 1), i, id);
  v.flat = 7 + id;
  return v;
}

float4 ps(Varyings v) : SV_Target {
  if (uint(v.position.x) == 2) discard;
  float4 chosen = v.table[uint(v.position.x + v.position.y) % 3];
  return chosen + float4(v.smooth + v.straight, v.centred, v.flat);
}
