// Every floating-point and normalised vertex format class fetched for each instance of a list of points: each vertex
// and instance colours its own pixel with a weighted sum of its attributes, so that a wrong fetch shows.
struct Attributes {
  float4 a0 : A0;
  float4 a1 : A1;
  float4 a2 : A2;
  float4 a3 : A3;
  float4 a4 : A4;
  float4 a5 : A5;
  float4 a6 : A6;
  float4 a7 : A7;
  float4 a8 : A8;
  float4 a9 : A9;
  float4 a10 : A10;
  float4 a11 : A11;
  float4 a12 : A12;
  float4 a13 : A13;
  float4 a14 : A14;
  float4 a15 : A15;
  float4 a16 : A16;
  float4 a17 : A17;
  float4 a18 : A18;
  float4 a19 : A19;
  float4 a20 : A20;
  float4 a21 : A21;
  float4 a22 : A22;
  uint vertex : SV_VertexID;
  uint instance : SV_InstanceID;
};

struct Varyings {
  float4 position : SV_Position;
  float4 sum : SUM;
};

static const uint kVertices = 3, kPixels = 12;

Varyings vs(Attributes a) {
  Varyings o;
  const uint pixel = a.vertex + kVertices * a.instance;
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
             a.a22 * 23 + a.instance;
  return o;
}

float4 ps(Varyings v) : SV_Target { return v.sum; }
