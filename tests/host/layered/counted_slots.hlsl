// Each lane takes the next slot of the buffer's hidden counter and writes the slot's number, plus one, into it.
RWStructuredBuffer<uint> result : register(u0);

[numthreads(8, 1, 1)]
void cs() {
  uint slot = result.IncrementCounter();
  result[slot] = slot + 1;
}
