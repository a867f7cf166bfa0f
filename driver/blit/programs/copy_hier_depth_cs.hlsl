// Compute 5: the hierarchical depth of one surface into another's, one word for each tile, after the target's depth
// has been decompressed as the source's was. A word past either buffer's end is neither read nor written.
Buffer<uint> source : register(t0);
RWBuffer<uint> target : register(u0);

[numthreads(64, 1, 1)] void cs(uint id : SV_DispatchThreadID) { target[id] = source[id]; }
