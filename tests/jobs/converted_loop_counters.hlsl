// Integer counters tested as floats against limits that are not whole numbers: each compare rounds the limit its own
// way (i <= 10.5 stops after 10, i < 6.5 after 6). Past 2^24 the conversion itself rounds to even.
StructuredBuffer<uint> source : register(t0);
RWStructuredBuffer<uint4> result : register(u0);

[numthreads(64, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  const uint s = source[id & 3];
  uint a = 0, b = 0, c = 0, d = 0;
  [loop] for (int i = 0; float(i) <= 10.5f; ++i) a += uint(i) * 3 + s;
  [loop] for (int j = 20; float(j) > 7.5f; --j) b += uint(j) ^ s;
  [loop] for (int k = 0; float(k) < 6.5f; ++k) c += uint(k) + s;
  [loop] for (int m = 0; 4.5f >= float(m); ++m) d += uint(m) * 5 + s;
  [loop] for (int n = 16777215; float(n) < 16777220.0f; ++n) d += uint(n) ^ s;
  result[id] = uint4(a, b, c, d);
}
