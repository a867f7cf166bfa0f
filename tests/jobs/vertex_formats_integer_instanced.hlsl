// Every integer vertex format class fetched for each instance of a list of points: each vertex and instance writes its
// own pixel with a weighted sum of its attributes, so that a wrong fetch shows.
struct Attributes {
  uint4 a0 : A0;
  uint4 a1 : A1;
  uint4 a2 : A2;
  uint4 a3 : A3;
  uint4 a4 : A4;
  uint4 a5 : A5;
  uint4 a6 : A6;
  uint4 a7 : A7;
  uint4 a8 : A8;
  uint4 a9 : A9;
  uint4 a10 : A10;
  uint4 a11 : A11;
  uint4 a12 : A12;
  uint4 a13 : A13;
  uint4 a14 : A14;
  uint4 a15 : A15;
  uint4 a16 : A16;
  uint4 a17 : A17;
  uint4 a18 : A18;
  uint4 a19 : A19;
  uint4 a20 : A20;
  uint vertex : SV_VertexID;
  uint instance : SV_InstanceID;
};

struct Varyings {
  float4 position : SV_Position;
  nointerpolation uint4 sum : SUM;
};

static const uint kVertices = 3, kPixels = 12;

Varyings vs(Attributes a) {
  Varyings o;
  const uint pixel = a.vertex + kVertices * a.instance;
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
             a.a20 * 41 + a.instance;
  return o;
}

uint4 ps(Varyings v) : SV_Target { return v.sum; }
