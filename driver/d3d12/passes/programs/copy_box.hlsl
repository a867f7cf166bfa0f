// Copies a box of raw elements. The three numbers of a side are an image's corner, or the pitches of rows in a buffer.
// A side in the standard swizzle is a buffer of its elements, with its corner in those three and its tiles apart.
#include "standard_swizzle.hlsli"
#define IN_ROWS(side, p) (p.x + p.y * side.y + p.z * side.z)

#if defined(FROM_ROWS)
Buffer<uint4> source : register(t0);
#define FROM(p) IN_ROWS(from, p)
#elif defined(FROM_SWIZZLED)
Buffer<uint4> source : register(t0);
#define FROM(p) SwizzledIndex(from.xyz + p, fromTiles)
#elif defined(FROM_PLANE)
Texture2DArray<uint4> source : register(t0);
#define FROM(p) (from.xyz + p)
#else
Texture3D<uint4> source : register(t0);
#define FROM(p) (from.xyz + p)
#endif

#if defined(TO_ROWS)
RWBuffer<uint4> destination : register(u0);
#define TO(p) IN_ROWS(to, p)
#elif defined(TO_SWIZZLED)
RWBuffer<uint4> destination : register(u0);
#define TO(p) SwizzledIndex(to.xyz + p, toTiles)
#elif defined(TO_PLANE)
RWTexture2DArray<uint4> destination : register(u0);
#define TO(p) (to.xyz + p)
#else
RWTexture3D<uint4> destination : register(u0);
#define TO(p) (to.xyz + p)
#endif

cbuffer Constants : register(b0) {
  uint4 to;
  uint4 from;
  uint2 size;
  uint4 toTiles;
  uint4 fromTiles;
};

static const uint kLargestDepth = 0xFFFFFF;

// Scaling by 2^24 is exact, so every 24-bit value survives the round trip.
uint PackDepth(float depth) { return min(uint(saturate(depth) * 16777216.0), kLargestDepth); }
float UnpackDepth(uint depth) { return depth == kLargestDepth ? 1.0 : depth / 16777216.0; }

[numthreads(GROUP_X, GROUP_Y, 1)]
void cs(uint3 thread : SV_DispatchThreadID) {
  if (all(thread.xy < size)) {
    uint4 element = source[FROM(thread)];
#if defined(PACK_DEPTH)
    element.x = PackDepth(asfloat(element.x));
#elif defined(UNPACK_DEPTH)
    element.x = asuint(UnpackDepth(element.x & kLargestDepth));
#endif
    destination[TO(thread)] = element;
  }
}
