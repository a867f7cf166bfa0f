// Variant MipLevelRow: DIMENSIONS=1
// Variant MipLevelPlane: DIMENSIONS=2
// Variant MipLevelVolume: DIMENSIONS=3
// Pixels 39, 40 and 41: a level of a mip chain from the level before it, read in the source's own dimensionality (a
// row, a plane, a volume). Along each dimension a destination texel covers two source texels where the source's size
// is even, one where it is a single texel, and three where it is odd, 2n + 1 texels shrinking to n: those weigh
// (n - i, n, i + 1) / (2n + 1) under destination texel i, which is how much of each it covers.
// A row is read as an image of one row: the library describes no one-dimensional images.
#if DIMENSIONS <= 2
Texture2D<float4> source : register(t0);
#else
Texture3D<float4> source : register(t0);
#endif
cbuffer Pixel : register(b0) {
  float4 inverse;  // 1 / the source's width, height and depth
  float4 ratio;    // the source's size over the destination's, along each
  uint4 taps;      // along each: 1 for a single texel, 2 for an even size, 3 for an odd one
  float4 slice;    // the destination's slice, as a float or as an integer
};

struct Axis {
  int first;
  float w0, w1, w2;
};

// `place` is the destination texel's centre, in destination texels.
Axis AxisOf(uint count, float place, float inverseSize) {
  const int i = int(place);
  Axis axis;
  axis.first = count == 1 ? i : 2 * i;
  const float n = floor(0.5 / inverseSize);
  axis.w0 = count == 1 ? 1 : count == 2 ? 0.5 : (n - i) * inverseSize;
  axis.w1 = count == 1 ? 0 : count == 2 ? 0.5 : n * inverseSize;
  axis.w2 = count == 3 ? (i + 1) * inverseSize : 0;
  return axis;
}

float4 Texel(int x, int y, int z) {
#if DIMENSIONS <= 2
  return source.Load(int3(x, y, 0));
#else
  return source.Load(int4(x, y, z, 0));
#endif
}

// The texels of one row of the footprint; one past an even footprint weighs nothing and is not read.
float4 Row(Axis x, int y, int z) {
  float4 sum = x.w0 * Texel(x.first, y, z);
  if (x.w1 != 0) sum += x.w1 * Texel(x.first + 1, y, z);
  if (x.w2 != 0) sum += x.w2 * Texel(x.first + 2, y, z);
  return sum;
}

float4 Plane(Axis x, Axis y, int z) {
  float4 sum = y.w0 * Row(x, y.first, z);
  if (y.w1 != 0) sum += y.w1 * Row(x, y.first + 1, z);
  if (y.w2 != 0) sum += y.w2 * Row(x, y.first + 2, z);
  return sum;
}

float4 ps(float4 position : SV_Position, float4 coord : TEXCOORD0) : SV_Target {
  // The source coordinates, counted in destination texels.
  const float2 place = coord.xy / (inverse.xy * ratio.xy);
  const Axis x = AxisOf(taps.x, place.x, inverse.x);
#if DIMENSIONS == 1
  return Row(x, 0, 0);
#else
  const Axis y = AxisOf(taps.y, place.y, inverse.y);
#if DIMENSIONS == 2
  return Plane(x, y, 0);
#else
  // A target that counts its slices as integers is given the slice as one; below 2^23 its bits are those of no float
  // of 1 or more, and 0 is 0 either way.
  const uint bits = asuint(slice.x);
  const float first = bits < 0x800000 ? float(bits) : slice.x;
  const Axis z = AxisOf(taps.z, first + 0.5, inverse.z);
  float4 sum = z.w0 * Plane(x, y, z.first);
  if (z.w1 != 0) sum += z.w1 * Plane(x, y, z.first + 1);
  if (z.w2 != 0) sum += z.w2 * Plane(x, y, z.first + 2);
  return sum;
#endif
#endif
}
