// Neighbouring and distant words of group-shared memory, written and read around barriers: words that another thread
// reads before this one writes them again, words read back by their own writer, and pairs of two-word elements.
RWStructuredBuffer<uint> result : register(u0);
groupshared uint words[640];
groupshared uint2 pairs[128];

[numthreads(64, 1, 1)]
void cs(uint id : SV_DispatchThreadID, uint lane : SV_GroupIndex) {
  words[2 * lane] = lane * 3;
  words[2 * lane + 1] = lane * 5 + 1;
  words[lane + 128] = lane ^ 0x55;
  words[lane + 384] = lane + 7;
  pairs[lane] = uint2(lane, lane * lane);
  pairs[lane + 64] = uint2(~lane, lane + 100);
  uint own = words[lane + 128] + words[2 * lane + 1];
  GroupMemoryBarrierWithGroupSync();
  uint next = (lane + 1) % 64;
  uint a = words[2 * next] + words[2 * next + 1];
  uint b = words[next + 128] * words[next + 384];
  uint2 p = pairs[next] + pairs[next + 64];
  GroupMemoryBarrierWithGroupSync();
  words[2 * next] = a;
  words[2 * next + 1] = b + own;
  words[next + 256] = p.x;
  GroupMemoryBarrierWithGroupSync();
  uint c = words[2 * lane] ^ words[2 * lane + 1];
  uint d = words[2 * lane + 2] + words[lane + 256];
  result[id * 4 + 0] = a;
  result[id * 4 + 1] = b ^ own;
  result[id * 4 + 2] = p.x ^ p.y;
  result[id * 4 + 3] = c + d;
}
