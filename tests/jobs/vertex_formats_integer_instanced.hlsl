// Every integer vertex format class fetched for each instance of a list of points: each vertex and instance writes its
// own pixel with a weighted sum of its attributes, so that a wrong fetch shows.
#include "vertex_formats_integer.hlsli"

struct Varyings {
  float4 position : SV_Position;
  nointerpolation uint4 sum : SUM;
};

static const uint kVertices = 3, kPixels = 12;

Varyings vs(Attributes a, uint vertex : SV_VertexID, uint instance : SV_InstanceID) {
  Varyings o;
  const uint pixel = vertex + kVertices * instance;
  o.position = float4((pixel + 0.5) / kPixels * 2 - 1, 0, 0, 1);
  o.sum = a.a0 * 1 +
             a.a1 * 3 +
             a.a2 * 5 +
             a.a3 * 7 +
             a.a4 * 9 +
             a.a5 * 11 +
             a.a6 * 13 +
             a.a7 * 15 +
             a.a8 * 17 +
             a.a9 * 19 +
             a.a10 * 21 +
             a.a11 * 23 +
             a.a12 * 25 +
             a.a13 * 27 +
             a.a14 * 29 +
             a.a15 * 31 +
             a.a16 * 33 +
             a.a17 * 35 +
             a.a18 * 37 +
             a.a19 * 39 +
             a.a20 * 41 + instance;
  return o;
}

uint4 ps(Varyings v) : SV_Target { return v.sum; }
