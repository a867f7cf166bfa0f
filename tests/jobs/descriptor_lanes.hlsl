// Buffers chosen per lane where only some lanes run: in a branch, and in a loop that lanes leave one by one.
StructuredBuffer<uint> sources[4] : register(t2);
RWStructuredBuffer<uint> result : register(u0);

[numthreads(64, 1, 1)]
void cs(uint id : SV_DispatchThreadID) {
  uint x = id;
  [branch] if (id % 3 != 0) {
    x = sources[NonUniformResourceIndex(id * 5 % 4)][id];
    [loop] for (uint i = 0; i < id % 4; ++i) {
      [branch] if ((x ^ i) & 1) x += sources[NonUniformResourceIndex((x + i) % 4)][(id + i) & 63];
    }
  }
  result[id] = x;
}
