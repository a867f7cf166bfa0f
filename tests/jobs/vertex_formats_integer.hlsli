// The vertex attributes of every integer format, one for each element of the jobs' vertex layout.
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
};
