/*
 * Tests buffer and texture copies by running them through recorded command lists and applying the
 * same moves to byte arrays on the CPU, then comparing the two. Textures start as noise, so a
 * misplaced element shows up as a mismatch. The fixture pairs a texture with its expected bytes,
 * and random or fixed boxes change both together. Often one queue writes and another reads back,
 * so that an addressing error has to occur in both to stay hidden. Two tests go further and
 * compare raw GPU memory with an address computed separately, for the driver's own tiling and for
 * the standard swizzle.
 */
#include "driver/d3d12/passes/programs.h"
#include "driver/formats/layout/gpu_addressing.h"
#include "tests/driver/passes/pass_fixture.h"

namespace qor::test {
namespace {

using ddi::ResourceDimension;
using enum DxgiFormat;

// Width and height count texels, while elementBytes is the size of one element: a whole block when
// block is 4, and a single pixel for the formats that share colour in pairs. The depthOrArraySize
// field counts depth slices of a volume and array slices otherwise.
struct Shape {
  DxgiFormat format;
  u32 elementBytes;
  ResourceDimension dimension;
  u32 width, height;
  u16 depthOrArraySize, mips;
  u32 block = 1;
  ddi::TextureLayout layout = ddi::TextureLayout::Undefined;
};

constexpr auto k1D = ResourceDimension::Texture1D, k2D = ResourceDimension::Texture2D,
               k3D = ResourceDimension::Texture3D;

// Odd sizes make the smaller levels round down, as 67x35 gives 33x17 and then 16x8. The BC1 entry
// goes down to one texel, so its last three levels, of 4, 2 and 1 texels, each still occupy one
// block.
constexpr Shape kShapes[] = {
    {R8Unorm, 1, k2D, 67, 35, 2, 3},
    {R16Float, 2, k2D, 21, 9, 1, 1},
    {R8G8B8A8Unorm, 4, k2D, 40, 30, 2, 3},
    {R16G16B16A16Float, 8, k3D, 20, 12, 9, 3},
    {R8G8Unorm, 2, k3D, 33, 10, 3, 2},
    {R32G32B32A32Float, 16, k2D, 17, 18, 3, 2},
    {R32G32B32Float, 12, k2D, 19, 7, 2, 2},
    {R32Float, 4, k1D, 100, 1, 3, 2},
    {BC1Unorm, 8, k2D, 64, 64, 2, 7, 4},
    {BC3Unorm, 16, k2D, 40, 24, 1, 3, 4},
    {R8G8B8A8Unorm, 4, k2D, 30, 11, 1, 1, 1, ddi::TextureLayout::RowMajor},
};

// Large enough for macro tiles in their first levels.
constexpr Shape kLargeShapes[] = {
    {R32G32B32A32Uint, 16, k2D, 258, 65, 2, 3},
    {BC1Unorm, 8, k2D, 520, 264, 1, 2, 4},
    {R32G32B32A32Uint, 16, k3D, 65, 64, 4, 2},
};

// Pixels that share their colour in pairs are copied pair by pair.
u32 PixelsPerElement(DxgiFormat format) { return format == R8G8B8G8Unorm || format == G8R8G8B8Unorm ? 2 : 1; }

ddi::ResourceDesc DescOf(const Shape& shape) {
  ddi::ResourceDesc desc = host::Texture2DDesc(shape.format, shape.width, shape.height);
  desc.dimension = shape.dimension;
  desc.depthOrArraySize = shape.depthOrArraySize;
  desc.mipLevels = shape.mips;
  desc.layout = shape.layout;
  return desc;
}

// Works in elements, so the coordinates of compressed textures are in blocks. The source is taken
// by value on purpose: callers pass the same subresource as source and destination, and the copy
// keeps rows already written from being read back as source.
void CopyBox(Texels& dst, u32 x, u32 y, u32 z, Texels src, const ddi::Box& box) {
  for (u32 layer = box.front; layer < box.back; ++layer) {
    for (u32 row = box.top; row < box.bottom; ++row) {
      std::copy_n(src.At(box.left, row, layer), (box.right - box.left) * src.elementBytes,
                  dst.At(x, y + row - box.top, z + layer - box.front));
    }
  }
}

// A test that records a copy must apply the same move to the subresources of its Texture, or
// Expect compares against stale bytes.
class Copies : public PassTest {
 protected:
  // The expected bytes are in subresource order, level first: index = level + slice * levels.
  // Several tests rely on this to find a level by arithmetic.
  struct Texture {
    host::Resource& resource;
    std::vector<Texels> subresources;
  };

  // Creates a texture and uploads fresh noise into each subresource through the given queue. A
  // volume has one subresource per level and its depth shrinks with the level; an array keeps its
  // slices, each with all its levels.
  Texture Filled(QueueType type, const Shape& shape) {
    Texture texture{Create(DescOf(shape))};
    const bool isVolume = shape.dimension == k3D;
    for (u32 index = 0; index < u32{shape.mips} * (isVolume ? 1 : shape.depthOrArraySize); ++index) {
      // The remainder is taken before the shift, so it selects the level. For a 67x35 texture with
      // 3 levels, index 5 is level 2 of slice 1, 16x8 texels; the maximum keeps a size that shifts
      // to zero at 1.
      const auto shrunk = [&](u32 size) { return std::max(size >> index % shape.mips, 1u); };
      // Sizes become counts of blocks here, rounded up so that a level smaller than a block still
      // has one.
      Texels texels{shape.format,
                    shape.elementBytes,
                    DivRoundUp(shrunk(shape.width), shape.block),
                    DivRoundUp(shrunk(shape.height), shape.block),
                    isVolume ? shrunk(shape.depthOrArraySize) : 1,
                    shape.block};
      // The size comes from the dimensions given above, so only the contents are replaced.
      texels.bytes = Noise(texels.bytes.size());
      Upload(type, InTexture(texture.resource, index), texels);
      texture.subresources.push_back(texels);
    }
    return texture;
  }

  // The queue given here does the reading, and it may differ from the one that wrote the texture.
  void Expect(QueueType type, const Texture& texture) {
    for (u32 index = 0; const Texels& texels : texture.subresources) {
      EXPECT_TRUE(Holds(type, InTexture(texture.resource, index), texels)) << "subresource " << index;
      ++index;
    }
  }

  // The bytes of each element where the driver's own layout and addressing of the texture put it. The slices of an
  // array are addressed as one surface, for the modes that rotate banks and pipes from slice to slice.
  testing::AssertionResult LiesWhereTheDriverSays(const Texture& texture) {
    const HwlZuResource& resource = *HwlResourceOf(texture.resource);
    const ResourceLayout& layout = resource.Layout();
    const SurfaceAddressing& library = *layout.context->library;
    const bool isVolume = layout.desc.dimension == LayoutDimension::Texture3D;
    for (u32 index = 0; const Texels& texels : texture.subresources) {
      const SubresourceIndex subresource = resource.Split(index++);
      const MipLayout& mip = resource.Mip(subresource.mip);
      // The surface is described in elements, so for a compressed texture pitch and height count
      // blocks. Both are derived from the padded sizes of the layout and not from the visible
      // texels, because padding takes part in the addressing.
      const AddressedSurface surface{.bitsPerElement = texels.elementBytes * 8,
                                     .pitch = mip.rowPitch / texels.elementBytes,
                                     .height = u32(mip.sliceSize2D / mip.rowPitch),
                                     .slices = isVolume ? mip.alignedDepth : layout.desc.arraySize,
                                     .tileMode = mip.tileMode,
                                     .tileIndex = mip.tileIndex};
      ElementAddresser addresser;
      if (library.CreateAddresser(surface, addresser) != AddrResult::Ok) {
        return testing::AssertionFailure() << "no addresser for subresource " << index - 1;
      }
      // The level is read with all of its array slices at once, starting at slice 0, since the
      // addresser takes the slice as its third coordinate and returns an offset from the start of
      // the level.
      Bytes level(isVolume ? mip.sliceSize : mip.sliceSize * layout.desc.arraySize);
      if (!Kernel().ReadGpuMemory(resource.Address({.mip = subresource.mip}),
                                  std::as_writable_bytes(std::span(level)))) {
        return testing::AssertionFailure() << "no memory under subresource " << index - 1;
      }
      for (u32 z = 0; z < texels.depth; ++z) {
        for (u32 y = 0; y < texels.height; ++y) {
          for (u32 x = 0; x < texels.width; ++x) {
            const u64 address = addresser.Address({x, y, isVolume ? z : subresource.slice});
            const u8* expected = &texels.bytes[((z * texels.height + y) * texels.width + x) * texels.elementBytes];
            // The range test has to come first: an address past the level is reported as a
            // mismatch instead of being used to index the vector.
            if (address + texels.elementBytes > level.size() ||
                !std::equal(expected, expected + texels.elementBytes, &level[address])) {
              return testing::AssertionFailure()
                     << "subresource " << index - 1 << " at " << x << ", " << y << ", " << z << " (mode "
                     << ToUnderlying(mip.tileMode) << ", index " << mip.tileIndex << ")";
            }
          }
        }
      }
    }
    return testing::AssertionSuccess();
  }

  // Random boxes, from a footprint, from another texture and from the destination's own subresource.
  void CopyBoxes(QueueType type, Texture& dst, const Texture& src) {
    // The expected bytes change while the list is being recorded, in the order of the copies. They
    // therefore match only if each copy on the GPU sees the results of the copies before it, above
    // all in the rounds that read the destination itself.
    Run(type, [&](host::CommandList& list) {
      for (u32 round = 0; round < 9; ++round) {
        const u32 to = Below(u32(dst.subresources.size())), from = Below(u32(src.subresources.size()));
        Texels& target = dst.subresources[to];
        // Taken by value, since in every third round it is the target's state at this point of the
        // list, including the boxes of earlier rounds.
        const Texels source = round % 3 == 2 ? target : src.subresources[from];
        const ddi::CopyLocation place = InTexture(dst.resource, to);
        const ddi::CopyLocation origins[] = {InBuffer(Buffer(Padded(source, NoiseFor(source))), source),
                                             InTexture(src.resource, from), place};
        // A box never splits a pair of pixels that share their colour.
        const u32 p = PixelsPerElement(source.format);
        // Sizes are chosen before positions so that the box fits both sides. With p = 2 and both
        // widths 300, w is an even number from 2 to 300, and the positions below are multiples of
        // 2 that leave room for w.
        const u32 w = p * (1 + Below(std::min(target.width, source.width) / p)),
                  h = 1 + Below(std::min(target.height, source.height));
        const u32 d = 1 + Below(std::min(target.depth, source.depth)), b = source.block;
        const u32 left = p * Below((source.width - w) / p + 1), top = Below(source.height - h + 1),
                  front = Below(source.depth - d + 1);
        const u32 x = p * Below((target.width - w) / p + 1), y = Below(target.height - h + 1),
                  z = Below(target.depth - d + 1);
        // The API takes texels where the expected bytes are in elements, hence the factor b:
        // blocks 2 to 5 of a BC1 row become texels 8 to 20. In a level smaller than a block the
        // box reaches the edge of the block, past the level's own size.
        const ddi::Box texels{left * b, top * b, front, (left + w) * b, (top + h) * b, front + d};
        list.Call(&Funcs::copyTextureRegion, &place, x * b, y * b, z, &origins[round % 3], &texels);
        CopyBox(target, x, y, z, source, {left, top, front, left + w, top + h, front + d});
      }
    });
  }

  // Runs two checks for each shape: random boxes written by one queue and read by the other, then
  // a whole-resource copy that must replace everything the boxes left, read back by the writer.
  void CheckTextures(QueueType writer, QueueType reader, std::span<const Shape> shapes = kShapes) {
    for (const Shape& shape : shapes) {
      SCOPED_TRACE(testing::Message() << "shape " << &shape - shapes.data());
      const Texture src = Filled(reader, shape);
      Texture dst = Filled(writer, shape);
      CopyBoxes(writer, dst, src);
      Expect(reader, dst);
      Run(writer, [&](host::CommandList& list) { list.Call(&Funcs::copyResource, dst.resource, src.resource); });
      // Pairs the destination with the source's expected bytes, as after a whole copy the two must
      // be equal.
      Expect(writer, {dst.resource, src.subresources});
    }
  }

  // Each triple is destination offset, source offset and byte count. The destination starts as
  // noise and is compared whole, so a byte written before or after the run fails, and a count of
  // zero must leave it unchanged.
  void CheckBuffers(QueueType type, std::initializer_list<std::array<u32, 3>> copies, u32 size) {
    const Bytes source = Noise(size);
    host::Resource& src = Buffer(source);
    for (const auto [to, from, count] : copies) {
      Bytes expected = Noise(size);
      host::Resource& dst = Buffer(expected);
      Run(type, [&](host::CommandList& list) { list.Call(&Funcs::copyBufferRegion, {dst, to}, {src, from}, count); });
      std::copy_n(&source[from], count, &expected[to]);
      EXPECT_TRUE(Same(dst.Read(), expected)) << count << " bytes from " << from << " to " << to;
    }
  }
};
QOR_ON_EACH_CHIP(Copies);

// A dispatch may have at most 65535 groups on an axis, and this program covers 64 items per group.
// 4194240 / 64 = 65535 still fits in one row; one group more folds into 256 x 256. 65537 groups
// need 257 x 256, which makes the folded row 257 * 64 = 16448 items wide. 180224 groups fit in 425
// x 425 = 180625.
TEST(GroupCounts, ARowThatIsTooLongIsFolded) {
  EXPECT_EQ(ComputeGroupCounts(PassProgram::CopyRun, {4194240}), (Extent3D{65535, 1, 1}));
  EXPECT_EQ(ComputeGroupCounts(PassProgram::CopyRun, {4194304}), (Extent3D{256, 256, 1}));
  EXPECT_EQ(ComputeGroupCounts(PassProgram::CopyRun, {4194368}), (Extent3D{257, 256, 1}));
  EXPECT_EQ(ComputeGroupCounts(PassProgram::CopyRun, {11534336}), (Extent3D{425, 425, 1}));
  EXPECT_EQ(FoldedRowWidth(PassProgram::CopyRun, 4194368), 16448u);
}

// A box copied over itself, moving on each axis and both ways, arrives as it was before the copy, also where the move
// is shorter than the box.
TEST_P(Copies, ABoxCopiedOverItselfArrivesAsItWas) {
  constexpr Shape kVolume{R8G8B8A8Unorm, 4, k3D, 40, 30, 9, 1};
  // Each move overlaps its own box. The first goes forward in x and y, the second back by 5 and 3,
  // the third shares only slice 4 with its source, the fourth goes two slices down, and the last
  // moves a box 8 wide by 5. No single fixed order of reading and writing texels would suit them
  // all.
  const struct {
    ddi::Box box;
    u32 x, y, z;
  } kMoves[] = {
      {{0, 0, 0, 30, 20, 1}, 3, 2, 0}, {{5, 4, 0, 40, 30, 1}, 0, 1, 0},  {{0, 0, 0, 20, 10, 5}, 1, 0, 4},
      {{0, 0, 2, 40, 30, 9}, 0, 0, 0}, {{7, 0, 0, 15, 30, 9}, 12, 0, 0},
  };
  for (QueueType type : {QueueType::Direct, QueueType::Compute}) {
    Texture texture = Filled(type, kVolume);
    Run(type, [&](host::CommandList& list) {
      for (const auto& move : kMoves) {
        const ddi::CopyLocation place = InTexture(texture.resource, 0);
        list.Call(&Funcs::copyTextureRegion, &place, move.x, move.y, move.z, &place, &move.box);
        CopyBox(texture.subresources[0], move.x, move.y, move.z, texture.subresources[0], move.box);
      }
    });
    Expect(type, texture);
  }
}

// The first run has offsets and count that are multiples of 4. The second starts at unaligned
// offsets and has an odd count, and the third has offsets that are both 2 past a multiple of 4.
// The size of 9000016 leaves bytes after the longest runs, where an overrun would show.
TEST_P(Copies, TheCopyEngineSplitsLongRuns) {
  CheckBuffers(QueueType::Copy, {{{4, 8, 9000000}}, {{1, 2, 8999999}}, {{6, 2, 1000}}, {{0, 0, 0}}}, 9000016);
}

TEST_P(Copies, TheCopyEngineCopiesAnyBox) { CheckTextures(QueueType::Copy, QueueType::Copy); }

// Cross-adapter textures in the standard swizzle, of each tile shape, across tiles, of 12-byte texels, which are rows,
// and of pixels that share their colour in pairs, each pair one element. Only the first level is in tiles.
constexpr Shape kSwizzledShapes[] = {
    {R32Uint, 4, k2D, 300, 70, 2, 1},          {R8Unorm, 1, k2D, 40, 300, 1, 1},
    {R32G32B32A32Uint, 16, k2D, 80, 70, 1, 2}, {R16G16B16A16Float, 8, k3D, 40, 20, 20, 1},
    {R8G8Unorm, 2, k3D, 70, 9, 33, 1},         {BC1Unorm, 8, k2D, 600, 40, 1, 1, 4},
    {R32G32B32Float, 12, k2D, 19, 7, 2, 1},    {R32Float, 4, k1D, 300, 1, 3, 1},
    {R8G8B8G8Unorm, 2, k2D, 300, 20, 2, 1},
};

// Where the standard swizzle puts an element of a first level: tiles of 64 KiB in rows, slabs of rows of them, array
// slices of whole slabs, and inside a tile the bits of x, y and z taken in turn from the lowest while each axis has
// bits left.
struct SwizzleModel {
  SwizzleModel(const Shape& shape) : pixels(PixelsPerElement(shape.format)), elementBytes(shape.elementBytes * pixels) {
    // Bits of x, y and z inside a tile, indexed by the base-2 logarithm of the element size. Each
    // row's bits plus that logarithm make 16, which is 64 KiB: 4-byte elements have 7 + 7 + 2 in
    // the flat table and 5 + 5 + 4 + 2 in the volume table.
    constexpr std::array<u32, 3> kFlat[] = {{8, 8, 0}, {8, 7, 0}, {7, 7, 0}, {7, 6, 0}, {6, 6, 0}};
    constexpr std::array<u32, 3> kVolume[] = {{6, 5, 5}, {5, 5, 5}, {5, 5, 4}, {5, 4, 4}, {4, 4, 4}};
    // 12-byte elements keep zero bits on each axis. Every element is then a tile of its own, and
    // the same formulas give plain rows, with tilesPerRow equal to the width.
    if (std::has_single_bit(elementBytes)) {
      // A 1D texture takes the volume tile as well, so the bits of x are spread out between the
      // zero bits of y and z.
      bits = (shape.dimension == k2D ? kFlat : kVolume)[std::countr_zero(elementBytes)];
    }
    const u32 width = DivRoundUp(shape.width, shape.block * pixels), height = DivRoundUp(shape.height, shape.block);
    tilesPerRow = DivRoundUp(width, 1u << bits[0]);
    tilesPerSlice = DivRoundUp(height, 1u << bits[1]) * tilesPerRow;
  }

  // Of the pixel, or of the block.
  u64 Offset(u32 pixel, u32 y, u32 z, u32 slice) const {
    // For 4-byte elements in a 2D texture 300 wide, x = 131 and y = 1 fall in tile 1 (131 >> 7) at
    // x = 3, y = 1. Interleaving gives x0, y0, x1 = bits 0, 1 and 2, so inTile is 7 and the offset
    // is (16384 + 7) * 4 = 65564.
    const u32 x = pixel / pixels;
    const std::array<u32, 3> place{x, y, z};
    u64 inTile = 0;
    u32 used = 0;
    for (u32 bit = 0; bit < 8; ++bit) {
      for (u32 axis = 0; axis < 3; ++axis) {
        // An axis that has run out of bits is skipped and uses no position, so the remaining axes
        // close up. After the loops, used is the number of element bits in a tile.
        if (bit < bits[axis]) inTile |= u64{place[axis] >> bit & 1} << used++;
      }
    }
    // Array slices and slabs of depth are added together because only one of them is ever nonzero
    // here: a volume is passed slice 0, and an array z = 0.
    const u64 tile = u64{slice + (z >> bits[2])} * tilesPerSlice + (y >> bits[1]) * tilesPerRow + (x >> bits[0]);
    // The last term finds a pixel inside a shared pair: with two pixels in a 4-byte element, pixel
    // 5 is in element 2 and lies 2 bytes into it.
    return ((tile << used) | inTile) * elementBytes + pixel % pixels * (elementBytes / pixels);
  }

  // Must stay declared before elementBytes, whose initializer uses it; members are initialized in
  // the order of declaration.
  u32 pixels;
  u32 elementBytes;
  std::array<u32, 3> bits{};
  u32 tilesPerRow = 0, tilesPerSlice = 0;
};

ddi::ResourceDesc SwizzledDescOf(const Shape& shape) {
  ddi::ResourceDesc desc = DescOf(shape);
  desc.layout = ddi::TextureLayout::Tile64KStandardSwizzle;
  desc.flags |= ddi::ResourceFlag::CrossAdapter;
  return desc;
}

// The programs fill each level of a texture in the standard swizzle from rows, and then copy boxes into it, and whole
// textures both ways; what it holds is read back through rows, and what lies in its memory is checked apart.
TEST_P(Copies, ProgramsConvertToAndFromTheStandardSwizzle) {
  for (const Shape& shape : kSwizzledShapes) {
    SCOPED_TRACE(testing::Message() << "swizzled shape " << &shape - kSwizzledShapes);
    const Texture src = Filled(QueueType::Copy, shape);
    Texture swizzled{Create(SwizzledDescOf(shape))};
    // Without this flag the comparison with SwizzleModel below would be made against some other
    // layout.
    ASSERT_TRUE(HwlResourceOf(swizzled.resource)->Has(LayoutFlag::StandardSwizzle));
    // Borrows only the dimensions of the source and fills the swizzled texture with noise of its
    // own, so the whole copies at the end have different contents to replace.
    for (u32 index = 0; const Texels& texels : src.subresources) {
      swizzled.subresources.push_back({texels.format, texels.elementBytes, texels.width, texels.height, texels.depth,
                                       texels.block, Noise(texels.bytes.size())});
      Upload(QueueType::Direct, InTexture(swizzled.resource, index++), swizzled.subresources.back());
    }

    const HwlZuResource& resource = *HwlResourceOf(swizzled.resource);
    const SwizzleModel model(shape);
    // Covers the first level of every array slice, which the model places one after another. The
    // memory is read before any box is copied, while it still holds just the uploads.
    Bytes memory(resource.Mip(0).sliceSize * resource.Desc().arraySize);
    ASSERT_TRUE(Kernel().ReadGpuMemory(resource.Address(), std::as_writable_bytes(std::span(memory))));
    const u32 slices = shape.dimension == k3D ? 1 : shape.depthOrArraySize;
    for (u32 slice = 0; slice < slices; ++slice) {
      // Multiplying by the number of levels selects level 0 of the slice; smaller levels are
      // checked only through readback.
      Texels& texels = swizzled.subresources[slice * shape.mips];
      for (u32 z = 0; z < texels.depth; ++z) {
        for (u32 y = 0; y < texels.height; ++y) {
          for (u32 x = 0; x < texels.width; ++x) {
            ASSERT_TRUE(std::equal(texels.At(x, y, z), texels.At(x, y, z) + texels.elementBytes,
                                   &memory[model.Offset(x, y, z, slice)]))
                << x << ", " << y << ", " << z << " of slice " << slice;
          }
        }
      }
    }

    Expect(QueueType::Direct, swizzled);
    CopyBoxes(QueueType::Direct, swizzled, src);
    Expect(QueueType::Direct, swizzled);
    Texture copy = Filled(QueueType::Copy, shape);
    // Copies out of the swizzle into a texture with its own noise, then below back in from the
    // untouched source, so each direction has to overwrite data that differs.
    Run(QueueType::Direct,
        [&](host::CommandList& list) { list.Call(&Funcs::copyResource, copy.resource, swizzled.resource); });
    Expect(QueueType::Copy, {copy.resource, swizzled.subresources});
    Run(QueueType::Direct,
        [&](host::CommandList& list) { list.Call(&Funcs::copyResource, swizzled.resource, src.resource); });
    Expect(QueueType::Compute, {swizzled.resource, src.subresources});
  }
}

TEST_P(Copies, TheCopyEngineRefusesTheStandardSwizzle) {
  // The region of 64x64 fits inside the 300x70 texture, so its size is no reason for the refusal.
  EXPECT_THROW(Upload(QueueType::Copy, InTexture(Create(SwizzledDescOf(kSwizzledShapes[0]))), {R32Uint, 4, 64, 64}),
               host::Error);
}

TEST_P(Copies, ABoxThatSplitsAPairOfPixelsInTheSwizzleIsRefused) {
  // Relies on the paired format being the last shape; the assertion below fails if another is
  // appended after it.
  const Shape& pairs = kSwizzledShapes[std::size(kSwizzledShapes) - 1];
  ASSERT_EQ(PixelsPerElement(pairs.format), 2u);
  // Three pixels end in the middle of the second pair.
  EXPECT_THROW(Upload(QueueType::Direct, InTexture(Create(SwizzledDescOf(pairs))), {pairs.format, 2, 3, 1}),
               host::Error);
}

TEST_P(Copies, ProgramsCopyBytesOfAnyAlignment) {
  // The offsets cover equal and different distances from a multiple of 4, an aligned run, the
  // whole buffer and an empty run.
  for (QueueType type : {QueueType::Direct, QueueType::Compute}) {
    CheckBuffers(type, {{{6, 2, 1000}}, {{6, 1, 1000}}, {{8, 4, 1004}}, {{0, 0, 2048}}, {{3, 3, 0}}}, 2048);
  }
}

// The two engines address tiles independently, so each checks the other.
TEST_P(Copies, ProgramsCopyAnyBox) {
  for (QueueType writer : {QueueType::Direct, QueueType::Compute}) CheckTextures(writer, QueueType::Copy);
}

TEST_P(Copies, BothEnginesAgreeOnMacroTiles) { CheckTextures(QueueType::Copy, QueueType::Compute, kLargeShapes); }

// What the copy engine and the programs write through the GPU's view of a tiled texture is where the driver's layout
// and its own addressing of that layout find it.
TEST_P(Copies, TheGpuWritesTexelsWhereTheDriverAddressesThem) {
  // Picks an 8-bit array, a volume and a compressed texture with levels down to one block, then
  // the three large shapes.
  for (const Shape& shape : {kShapes[0], kShapes[3], kShapes[8], kLargeShapes[0], kLargeShapes[1], kLargeShapes[2]}) {
    for (QueueType writer : {QueueType::Copy, QueueType::Compute}) {
      SCOPED_TRACE(testing::Message() << "shape of " << ToUnderlying(shape.format) << ", by queue " << u32(writer));
      EXPECT_TRUE(LiesWhereTheDriverSays(Filled(writer, shape)));
    }
  }
}

// Both lists are recorded before either runs, and they are submitted in the opposite order to
// their recording. If they shared storage for arguments, the later recording would replace the
// earlier one and a buffer would receive the wrong bytes.
TEST_P(Copies, ListsInFlightKeepTheirOwnArguments) {
  const Bytes bytes[] = {Noise(256), Noise(256)};
  host::Resource &first = Buffer(Bytes(256)), &second = Buffer(Bytes(256));
  host::CommandList direct(Device()), compute(Device(), QueueType::Compute);
  direct.Call(&Funcs::copyResource, first, Buffer(bytes[0]));
  compute.Call(&Funcs::copyResource, second, Buffer(bytes[1]));
  direct.Close();
  compute.Close();
  Execute(QueueType::Compute, compute);
  Execute(QueueType::Direct, direct);
  EXPECT_EQ(first.Read(), bytes[0]);
  EXPECT_EQ(second.Read(), bytes[1]);
}

// Each half of the value counts, and the copy after predication ends runs whatever the value.
TEST_P(Copies, APredicateSkipsACopy) {
  const Bytes source = Noise(64 << 10);  // longer than one packet of the copy engine
  for (QueueType type : test::kQueueTypes) {
    for (ddi::PredicationOp op : {ddi::PredicationOp::EqualZero, ddi::PredicationOp::NotEqualZero}) {
      // Zero, a value with only its low half set, and one with only its high half set; a test of
      // 32 bits would take one of the last two for zero.
      for (u64 value : {u64{0}, u64{2}, u64{1} << 63}) {
        host::Resource &predicate = Buffer(BytesOf(std::vector{value})), &src = Buffer(source);
        host::Resource &dst = Buffer(Bytes(source.size())), &after = Buffer(Bytes(source.size()));
        Run(type, [&](host::CommandList& list) {
          list.Call(&Funcs::setPredication, {predicate, 0}, op);
          list.Call(&Funcs::copyResource, dst, src);
          list.Call(&Funcs::setPredication, {}, op);
          list.Call(&Funcs::copyResource, after, src);
        });
        // The predicate skips when its condition holds: value 0 with EqualZero, or 2 with
        // NotEqualZero, where both comparisons are false and so equal.
        const bool skipped = (value == 0) == (op == ddi::PredicationOp::EqualZero);
        EXPECT_EQ(dst.Read(), skipped ? Bytes(source.size()) : source) << int(type) << ' ' << int(op) << ' ' << value;
        EXPECT_EQ(after.Read(), source);
      }
    }
  }
}

TEST_P(Copies, ABltCopiesItsRectangleInEverySlice) {
  const Shape shape{R32Uint, 4, k2D, 16, 16, 3, 2};
  const Texture src = Filled(QueueType::Copy, shape);
  Texture dst = Filled(QueueType::Copy, shape);
  // With two levels, destination subresource 2 is level 0 of slice 1 and source subresource 1 is
  // level 1 of slice 0. From slice 1 the destination has two slices left, so the source's third
  // slice goes unused and the destination's slice 0 must stay as it was.
  const ddi::BltArgs args{dst.resource, 2, 5, 6, src.resource, 1, {1, 2, 7, 5}};
  Run(QueueType::Direct, [&](host::CommandList& list) { list.Call(&Funcs::blt, &args); });
  for (u32 slice : {0, 1})
    CopyBox(dst.subresources[2 + 2 * slice], 5, 6, 0, src.subresources[1 + 2 * slice], {1, 2, 0, 7, 5, 1});
  Expect(QueueType::Copy, dst);
}

// A box that cuts into blocks of a compressed source takes every block that it touches, and the destination's point
// names the block that holds it.
TEST_P(Copies, ABoxOfACompressedTextureTakesEachBlockThatItTouches) {
  const Shape shape{BC1Unorm, 8, k2D, 16, 16, 1, 1, 4};
  const Texture src = Filled(QueueType::Copy, shape);
  Texture dst = Filled(QueueType::Copy, shape);
  const ddi::CopyLocation to = InTexture(dst.resource, 0), from = InTexture(src.resource, 0);
  const ddi::Box box{1, 1, 0, 6, 6, 1};
  for (QueueType type : test::kQueueTypes) {
    Run(type, [&](host::CommandList& list) { list.Call(&Funcs::copyTextureRegion, &to, 5u, 9u, 0u, &from, &box); });
  }
  // Texels 1 to 6 touch blocks 0 and 1 on each axis, and the point (5, 9) lies in block (1, 2).
  CopyBox(dst.subresources[0], 1, 2, 0, src.subresources[0], {0, 0, 0, 2, 2, 1});
  Expect(QueueType::Copy, dst);
}

TEST_P(Copies, DepthAndStencilGoThroughFootprintsPlaneByPlane) {
  for (DxgiFormat format : {D24UnormS8Uint, D32FloatS8X24Uint}) {
    const ddi::ResourceDesc desc = host::Texture2DDesc(format, 45, 20, ddi::ResourceFlag::DepthStencil);
    host::Resource &src = Create(desc), &dst = Create(desc);
    Texels depth{R32Typeless, 4, 45, 20}, stencil{R8Typeless, 1, 45, 20};
    depth.bytes = Noise(depth.bytes.size());
    stencil.bytes = Noise(stencil.bytes.size());
    // Makes the first depth 0x00FFFFFF once the loop below has cleared its top byte: the largest
    // value of 24 bits.
    std::fill_n(depth.bytes.begin(), 3, 0xFF);
    // Clears the top byte of each texel, which lies outside a 24-bit depth. Read as a 32-bit
    // float, the same bits are zero or a tiny positive number, never a NaN or an infinity.
    for (size_t top = 3; top < depth.bytes.size(); top += 4) depth.bytes[top] = 0;
    Upload(QueueType::Compute, InTexture(src, 0), depth);
    Upload(QueueType::Copy, InTexture(src, 1), stencil);
    Run(QueueType::Direct, [&](host::CommandList& list) { list.Call(&Funcs::copyResource, dst, src); });
    EXPECT_TRUE(Holds(QueueType::Direct, InTexture(dst, 0), depth));
    EXPECT_TRUE(Holds(QueueType::Direct, InTexture(dst, 1), stencil));
  }
}

// A buffer copy that names a depth-stencil texture moves a run of the first row of its depth plane, counted in
// elements, as memory holds it: out into a buffer and from there into another texture, leaving the stencil alone.
TEST_P(Copies, ABufferCopyMovesARunOfTheDepthPlaneAsItIsStored) {
  for (QueueType type : test::kQueueTypes) {
    for (DxgiFormat format : {D24UnormS8Uint, D32FloatS8X24Uint}) {
      SCOPED_TRACE(testing::Message() << "queue " << int(type) << ", format " << ToUnderlying(format));
      const ddi::ResourceDesc desc = host::Texture2DDesc(format, 45, 20, ddi::ResourceFlag::DepthStencil);
      host::Resource &src = Create(desc), &dst = Create(desc);
      Texels depths[] = {{R32Typeless, 4, 45, 20}, {R32Typeless, 4, 45, 20}}, stencil{R8Typeless, 1, 45, 20};
      for (Texels& depth : depths) {
        depth.bytes = Noise(depth.bytes.size());
        for (size_t top = 3; top < depth.bytes.size(); top += 4) depth.bytes[top] = 0;
      }
      stencil.bytes = Noise(stencil.bytes.size());
      Upload(QueueType::Compute, InTexture(src, 0), depths[0]);
      Upload(QueueType::Compute, InTexture(dst, 0), depths[1]);
      Upload(QueueType::Copy, InTexture(dst, 1), stencil);
      const Bytes before = Noise(256);
      host::Resource& buffer = Buffer(before);
      Run(type, [&](host::CommandList& list) {
        // Offsets and count are in 4-byte elements on the buffer's side too: 30 elements from
        // element 3 fill bytes 12 to 132, the limits used by the checks below. The second copy
        // depends on the first having finished in the same list.
        list.Call(&Funcs::copyBufferRegion, {buffer, 3}, {src, 5}, 30);
        list.Call(&Funcs::copyBufferRegion, {dst, 10}, {buffer, 3}, 30);
      });
      std::copy_n(depths[0].At(5, 0), 30 * 4, depths[1].At(10, 0));
      EXPECT_TRUE(Holds(QueueType::Direct, InTexture(dst, 0), depths[1]));
      EXPECT_TRUE(Holds(QueueType::Direct, InTexture(dst, 1), stencil));
      const Bytes after = buffer.Read();
      EXPECT_TRUE(std::equal(before.begin(), before.begin() + 12, after.begin()));
      EXPECT_TRUE(std::equal(before.begin() + 132, before.end(), after.begin() + 132));
      // Only the 32-bit depth is compared byte for byte in the buffer; the 24-bit format is
      // checked through its round trip into the second texture.
      if (format == D32FloatS8X24Uint) {
        EXPECT_TRUE(std::equal(after.begin() + 12, after.begin() + 132, depths[0].At(5, 0)));
      }
    }
  }
}

// The run must lie in the texture's first row, however far the count reaches past it.
TEST_P(Copies, ABufferCopyPastTheFirstRowOfADepthPlaneIsRefused) {
  host::Resource& depth = Create(host::Texture2DDesc(D32FloatS8X24Uint, 45, 20, ddi::ResourceFlag::DepthStencil));
  host::Resource& buffer = Buffer(Noise(1024));
  struct Span {
    u64 offset, count;
  };
  // The row has 45 elements, so 40 + 6 is one too many. The other two spans would pass if cut to
  // 32 bits, as a count of 6 or an offset of 1, so the check must be made in 64 bits.
  for (const auto [offset, count] : {Span{40, 6}, Span{0, (u64{1} << 32) + 6}, Span{(u64{1} << 32) + 1, 6}}) {
    EXPECT_THROW(Run(QueueType::Direct,
                     [&](host::CommandList& list) {
                       list.Call(&Funcs::copyBufferRegion, {depth, offset}, {buffer, 0}, count);
                     }),
                 host::Error)
        << count << " elements from " << offset;
  }
}

}  // namespace
}  // namespace qor::test
