// Writes to shared memory at indices past its declaration, which a buffer gives: Direct3D leaves where they land to
// the driver, inside the group's memory, and the words that the group wrote in range keep their values for the other
// threads to read.
groupshared uint words[65];
StructuredBuffer<uint> far : register(t0);
RWStructuredBuffer<uint> result : register(u0);

[numthreads(64, 1, 1)]
void cs(uint id : SV_GroupIndex) {
  words[id] = id * 3;
  GroupMemoryBarrierWithGroupSync();
  if (id % 2 == 1) words[far[0] + id * far[1]] = 7;
  GroupMemoryBarrierWithGroupSync();
  result[id] = words[63 - id];
}
