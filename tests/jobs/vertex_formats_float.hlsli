// The vertex attributes of every floating-point and normalised format, one for each element of the jobs' vertex layout.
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
};
