// Loops of three around stores to a local array, which the compiler unrolls whole. After the unrolling the second
// pass of the outer loop reads array[b & 3] after two stores that write what two stores of the first pass wrote; the
// load must still see the stores between, not the value that the first pass loaded.
StructuredBuffer<uint4> source : register(t0);
RWStructuredBuffer<uint4> result : register(u0);

[numthreads(42, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint b = source[id].y, d = source[id].w;
  uint array[4] = {b, d, id, 9};
  [loop] for (uint i = 0; i < 3; ++i) {
    d ^= i * 7 + 1;
    [loop] for (uint j = 0; j < 3; ++j) {
      array[id & 3] = array[b & 3] ^ d;
      array[d & 3] = min(j, 1u);
    }
  }
  result[id] = uint4(array[0], array[1], array[2], array[3]);
}
