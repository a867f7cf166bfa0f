// Every floating-point and normalised vertex format class fetched for each instance of a list of points: each vertex
// and instance colours its own pixel with a weighted sum of its attributes, so that a wrong fetch shows.
#include "vertex_formats_float.hlsli"

struct Varyings {
  float4 position : SV_Position;
  float4 sum : SUM;
};

static const uint kVertices = 3, kPixels = 12;

Varyings vs(Attributes a, uint vertex : SV_VertexID, uint instance : SV_InstanceID) {
  Varyings o;
  const uint pixel = vertex + kVertices * instance;
  o.position = float4((pixel + 0.5) / kPixels * 2 - 1, 0, 0, 1);
  o.sum = a.a0 * 1 +
             a.a1 * 2 +
             a.a2 * 3 +
             a.a3 * 4 +
             a.a4 * 5 +
             a.a5 * 6 +
             a.a6 * 7 +
             a.a7 * 8 +
             a.a8 * 9 +
             a.a9 * 10 +
             a.a10 * 11 +
             a.a11 * 12 +
             a.a12 * 13 +
             a.a13 * 14 +
             a.a14 * 15 +
             a.a15 * 16 +
             a.a16 * 17 +
             a.a17 * 18 +
             a.a18 * 19 +
             a.a19 * 20 +
             a.a20 * 21 +
             a.a21 * 22 +
             a.a22 * 23 + instance;
  return o;
}

float4 ps(Varyings v) : SV_Target { return v.sum; }
