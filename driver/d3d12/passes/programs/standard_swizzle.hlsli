// The element index of a place in memory in the standard swizzle. `tiles` holds the log2 of a tile's width, height and
// depth in elements (in bytes 0, 1 and 2 of x), the tiles in a row of tiles (y) and in a slab of them (z); and, for an
// array, the tiles of one slice (w), which the place's z then numbers. Within a tile the bits of x, y and z alternate
// from the lowest, an axis dropping out once its bits are used up.
static const uint kLargestTileLog2 = 8;

uint SwizzledIndex(uint3 place, uint4 tiles) {
  const uint3 bits = uint3(tiles.x & 0xFF, (tiles.x >> 8) & 0xFF, (tiles.x >> 16) & 0xFF);
  const uint slice = tiles.w != 0 ? place.z : 0;
  if (tiles.w != 0) place.z = 0;
  const uint3 tile = place >> bits;
  uint inTile = 0, used = 0;
  [unroll] for (uint bit = 0; bit < kLargestTileLog2; ++bit) {
    if (bit < bits.x) inTile |= ((place.x >> bit) & 1) << used++;
    if (bit < bits.y) inTile |= ((place.y >> bit) & 1) << used++;
    if (bit < bits.z) inTile |= ((place.z >> bit) & 1) << used++;
  }
  return ((slice * tiles.w + tile.z * tiles.z + tile.y * tiles.y + tile.x) << used) | inTile;
}
