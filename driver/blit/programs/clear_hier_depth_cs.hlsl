// Compute 9: a clear of a depth surface through its hierarchical depth alone, one word for each tile. A cleared depth
// takes the encoded range in the bits above the mask and its tile state (bits 0-3) at 0; a cleared stencil takes its
// state (bits 8-9) at 0. Every other bit below the mask stays.
RWBuffer<uint> words : register(u0);
cbuffer Compute : register(b0) {
  uint range;  // above the mask
  uint clearsDepth;
  uint clearsStencil;
  uint mask;
};

[numthreads(64, 1, 1)] void cs(uint id : SV_DispatchThreadID) {
  const uint word = words[id];
  uint kept = word & mask;
  if (clearsDepth != 0) kept &= ~0xFu;
  if (clearsStencil != 0) kept &= ~0x300u;
  words[id] = (clearsDepth != 0 ? range : word & ~mask) | kept;
}
