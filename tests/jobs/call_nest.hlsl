// Subroutines that call subroutines, six deep, under a caller that keeps values live across its calls.
// Each `x ^= 0xCA1100KK` becomes `call labelKK` (../../tools/patch_dxbc.py --call-markers); the arms of the switch
// are the subroutines label0 to label6 in their order.
StructuredBuffer<uint> source : register(t0);
RWStructuredBuffer<uint> result : register(u0);

[numthreads(64, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint x = source[id];
  uint a = x * 3 + 1, b = x ^ 0x5a5a5a5a, c = reversebits(x), d = x >> 3, e = x * x, f = id * 0x9e3779b9;
  uint y = x + id;
  [call] switch ((x + id) % 7) {
    case 0: y = y * 5 + a; y ^= 0xCA110001; y = y * 3 + 11; break;
    case 1: y = reversebits(y) ^ b; y ^= 0xCA110002; y += c; break;
    case 2: y = y * 7 + c; y ^= 0xCA110003; y = ~y; break;
    case 3: y = (y >> 5) + d; y ^= 0xCA110004; y *= 9; break;
    case 4: y = y * 13 + e; y ^= 0xCA110005; y ^= f; break;
    case 5: y = reversebits(y) + f; y ^= 0xCA110006; y = y * 17 + 3; break;
    default: y = ~y * 19 + a; break;
  }
  result[id] = y + a * b + c * d + e * f + x;
}
