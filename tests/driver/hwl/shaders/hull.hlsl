// A hull program that caps its tessellation factors at 64.
struct Control { float3 position : POSITION; };
struct Factors { float edges[3] : SV_TessFactor; float inside : SV_InsideTessFactor; };

Factors factors(InputPatch<Control, 3> patch) {
  Factors result;
  for (uint i = 0; i < 3; ++i) result.edges[i] = 4;
  result.inside = 4;
  return result;
}

[domain("tri")] [partitioning("fractional_odd")] [outputtopology("triangle_cw")] [outputcontrolpoints(3)] [patchconstantfunc("factors")]
[maxtessfactor(64.0)]
Control hs(InputPatch<Control, 3> patch, uint id : SV_OutputControlPointID) { return patch[id]; }
