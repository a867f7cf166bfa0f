// Stores of whole elements whose data the program reads in another order, and negated.
Buffer<float4> colours : register(t0);
RWBuffer<float4> swapped : register(u0);
RWBuffer<float4> negated : register(u1);

[numthreads(64, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  const float4 colour = colours[id];
  swapped[id] = colour.wzyx;
  negated[63 - id] = -colour.yxwz;
}
