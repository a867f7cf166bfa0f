// Stores one value in a rectangle of every slice of a view.
#include "standard_swizzle.hlsli"
#if defined(LINE)
RWTexture1DArray<uint4> destination : register(u0);
#define PLACE(p) p.xz
#elif defined(PLANE)
RWTexture2DArray<uint4> destination : register(u0);
#define PLACE(p) p
#elif defined(SWIZZLED)
RWBuffer<uint4> destination : register(u0);
#define PLACE(p) SwizzledIndex(p, tiles)
#else
RWTexture3D<uint4> destination : register(u0);
#define PLACE(p) p
#endif

cbuffer Constants : register(b0) {
  uint4 value;
  uint4 origin;
  uint2 size;
  uint4 tiles;
};

[numthreads(GROUP_X, GROUP_Y, 1)]
void cs(uint3 thread : SV_DispatchThreadID) {
  uint3 place = origin.xyz + thread;
  if (all(thread.xy < size)) destination[PLACE(place)] = value;
}
