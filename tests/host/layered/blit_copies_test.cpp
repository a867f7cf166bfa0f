// The hardware layer's copies between subresources through the blit library, on every chip: a box copied through
// images or moved as memory gives the bytes of a plain model, and leaves every other byte as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "driver/blit/core/blit_device.h"
#include "driver/blit/core/blit_surface.h"
#include "driver/device/blit_client/blit_client.h"
#include "driver/device/blit_record.h"
#include "driver/device/copy_helper.h"
#include "driver/device/core_device.h"
#include "driver/device/resource.h"
#include "driver/device/resource_operations.h"
#include "driver/device/view_object.h"
#include "driver/formats/format_table.h"
#include "driver/hwl/hwl_blit_client.h"
#include "driver/hwl/hwl_device.h"
#include "driver/hwl/resource/hwl_resource.h"
#include "driver/memory/stream/cmd_stream.h"
#include "driver/services/ddi_device.h"
#include "driver/services/settings/settings_block.h"
#include "host/gpu/tile_tables.h"
#include "host/kernel/kernel.h"
#include "host/layered/layered_device.h"
#include "interface/kernel_escape.h"
#include "tests/host/layered/layered_fixture.h"
#include "tests/support/driver_fixture.h"
#include "tests/support/resource_requests.h"
#include "tests/support/setting_values.h"

namespace qor::host {
namespace {

struct Shape {
  ResourceDimension dimension;
  DxgiFormat format;
  u32 width, height, depth, slices;
  Flags<BindFlag> bind;
  u32 mips = 1;
  u32 samples = 1;
};

// One subresource's bytes, row after row, slice after slice, without padding.
struct Model {
  u32 rowBytes = 0, height = 0, depth = 0;
  std::vector<std::byte> bytes;

  std::byte* At(u32 byte, u32 y, u32 z) { return &bytes[(u64(z) * height + y) * rowBytes + byte]; }
};

class BlitCopies : public LayeredDeviceTest {
 protected:
  CoreDevice& Core() { return device_.Device().Core(); }

  Resource* Create(const Shape& shape) {
    Vector<MipSize> sizes;
    BuildMipSizeList(shape.slices, shape.mips, shape.width, shape.height, shape.depth, sizes);
    ResourceCreateRequest request{};
    request.mipSizes = sizes.begin();
    request.dimension = shape.dimension;
    request.format = shape.format;
    request.usage = ToUnderlying(ResourceUsage::Default);
    request.bindFlags = shape.bind;
    request.mipLevels = shape.mips;
    request.sampleCount = shape.samples;
    request.arraySize = shape.slices;
    return CreateResource(request);
  }

  u32 ElementBytes(const Subresource& subresource) const {
    return std::max(StaticFormatInfo(subresource.Layout().format).bitsPerElement / 8, 1u);
  }

  // Random bytes, uploaded as the model holds them.
  Model Fill(Subresource& subresource) {
    const SubresourceLayout& layout = subresource.Layout();
    Model model{layout.width * ElementBytes(subresource), layout.height, std::max(layout.depth, 1u)};
    model.bytes.resize(u64(model.rowBytes) * model.height * model.depth);
    for (std::byte& b : model.bytes) b = std::byte(random_() & 0xFF);
    const ddi::Box whole{0, 0, 0, layout.width, layout.height, model.depth};
    subresource.Upload(whole, model.bytes.data(), model.rowBytes, model.rowBytes * model.height, false, 0);
    return model;
  }

  // What a map for reading shows, once the recorded work has run.
  Model Read(Subresource& subresource) {
    const SubresourceLayout& layout = subresource.Layout();
    Model model{layout.width * ElementBytes(subresource), layout.height, std::max(layout.depth, 1u)};
    model.bytes.resize(u64(model.rowBytes) * model.height * model.depth);
    Mapping mapping;
    subresource.Owner().MapSubresource(layout.index, MapType::Read, 0, mapping);
    EXPECT_NE(mapping.data, nullptr);
    if (!mapping.data) return model;
    for (u32 z = 0; z < model.depth; ++z) {
      for (u32 y = 0; y < model.height; ++y) {
        std::memcpy(
            model.At(0, y, z),
            static_cast<const std::byte*>(mapping.data) + u64(z) * mapping.depthPitch + u64(y) * mapping.rowPitch,
            model.rowBytes);
      }
    }
    subresource.Owner().UnmapSubresource(layout.index);
    return model;
  }

  static void Copy(Model& to, const ddi::Box& toBox, Model& from, const ddi::Box& fromBox, u32 elementBytes) {
    const u32 bytes = (fromBox.right - fromBox.left) * elementBytes;
    for (u32 z = 0; z < fromBox.back - fromBox.front; ++z) {
      for (u32 y = 0; y < fromBox.bottom - fromBox.top; ++y) {
        std::memcpy(to.At(toBox.left * elementBytes, toBox.top + y, toBox.front + z),
                    from.At(fromBox.left * elementBytes, fromBox.top + y, fromBox.front + z), bytes);
      }
    }
  }

  std::mt19937 random_{7};
};

// A raw copy of a box between two images of one element size keeps every bit, also where the two lie in different
// tilings (a target and a texture) and between the faces of a cube and the slices of volumes.
TEST_P(BlitCopies, ABoxCopiedThroughImagesKeepsEveryBit) {
  struct Case {
    const char* name;
    Shape to, from;
    u32 toIndex, fromIndex;
    ddi::Box toBox, fromBox;
  };
  constexpr Flags<BindFlag> kTarget = BindFlag::ShaderResource | BindFlag::RenderTarget;
  const Case cases[] = {
      {"2d target from texture",
       {ResourceDimension::Texture2D, DxgiFormat::R8G8B8A8Unorm, 64, 40, 1, 1, kTarget},
       {ResourceDimension::Texture2D, DxgiFormat::R8G8B8A8Uint, 37, 23, 1, 1, BindFlag::ShaderResource},
       0,
       0,
       {5, 3, 0, 35, 23, 1},
       {7, 0, 0, 37, 20, 1}},
      {"16-bit channels",
       {ResourceDimension::Texture2D, DxgiFormat::R16G16Float, 48, 48, 1, 1, kTarget},
       {ResourceDimension::Texture2D, DxgiFormat::R16G16Uint, 48, 48, 1, 1, kTarget},
       0,
       0,
       {0, 8, 0, 48, 40, 1},
       {0, 0, 0, 48, 32, 1}},
      {"cube faces",
       {ResourceDimension::TextureCube, DxgiFormat::R8G8B8A8Unorm, 16, 16, 1, 6, BindFlag::ShaderResource},
       {ResourceDimension::TextureCube, DxgiFormat::R8G8B8A8Unorm, 16, 16, 1, 6, BindFlag::ShaderResource},
       1,
       4,
       {1, 3, 0, 12, 7, 1},
       {3, 6, 0, 14, 10, 1}},
      {"volume slices",
       {ResourceDimension::Texture3D, DxgiFormat::R32Float, 9, 7, 5, 1, BindFlag::ShaderResource},
       {ResourceDimension::Texture3D, DxgiFormat::R32Float, 9, 7, 5, 1, BindFlag::ShaderResource},
       0,
       0,
       {2, 1, 0, 8, 6, 3},
       {0, 0, 2, 6, 5, 5}},
      // Its levels lie in rows of their own: a slice is not where a padded chain would put it.
      {"a column of a slice of a volume with levels into a cube face",
       {ResourceDimension::TextureCube, DxgiFormat::R8G8B8A8Unorm, 16, 16, 1, 6, BindFlag::ShaderResource},
       {ResourceDimension::Texture3D, DxgiFormat::R32Float, 9, 7, 5, 1, BindFlag::ShaderResource, 2},
       2,
       0,
       {10, 7, 0, 11, 12, 1},
       {3, 2, 2, 4, 7, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Resource* to = Create(c.to);
    Resource* from = Create(c.from);
    ASSERT_TRUE(to && from);
    Subresource& target = to->SubresourceAt(c.toIndex);
    Subresource& source = from->SubresourceAt(c.fromIndex);
    Model expected = Fill(target);
    Model origin = Fill(source);
    Copy(expected, c.toBox, origin, c.fromBox, ElementBytes(target));
    const BlitRecord record{.destination = &target,
                            .destinationBox = c.toBox,
                            .source = &source,
                            .sourceBox = c.fromBox,
                            .flags = BlitRecordFlag::Copy};
    EXPECT_TRUE(Core().Blits()->CopyRegion(record, BlitEngineSlot::Main));
    EXPECT_TRUE(Read(target).bytes == expected.bytes);
    EXPECT_TRUE(Read(source).bytes == origin.bytes);
  }
  ExpectNoErrors();
}

// A copy through images reads the source mirrored as the record's flags say and turns the destination by the
// record's turn: half a turn reads both axes backwards, and each mirror one of them.
TEST_P(BlitCopies, ACopyThroughImagesMirrorsAndTurnsAsTheRecordSays) {
  struct Case {
    const char* name;
    Flags<BlitRecordFlag> flags;
    u32 rotation;
    bool flipX, flipY;
  };
  const Case cases[] = {
      {"upright", {}, 1, false, false},
      {"half a turn", {}, 3, true, true},
      {"mirrored in x", BlitRecordFlag::MirrorX, 1, true, false},
      {"mirrored in y", BlitRecordFlag::MirrorY, 1, false, true},
  };
  constexpr u32 kSide = 16, kBytes = 4;
  const Shape image{ResourceDimension::Texture2D,
                    DxgiFormat::R8G8B8A8Unorm,
                    kSide,
                    kSide,
                    1,
                    1,
                    BindFlag::ShaderResource | BindFlag::RenderTarget};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Resource* to = Create(image);
    Resource* from = Create(image);
    ASSERT_TRUE(to && from);
    Fill(to->SubresourceAt(0));
    Model origin = Fill(from->SubresourceAt(0));
    Model expected = origin;
    for (u32 y = 0; y < kSide; ++y) {
      for (u32 x = 0; x < kSide; ++x) {
        const u32 fromX = c.flipX ? kSide - 1 - x : x, fromY = c.flipY ? kSide - 1 - y : y;
        std::memcpy(expected.At(x * kBytes, y, 0), origin.At(fromX * kBytes, fromY, 0), kBytes);
      }
    }
    const ddi::Box whole{0, 0, 0, kSide, kSide, 1};
    const BlitRecord record{.destination = &to->SubresourceAt(0),
                            .destinationBox = whole,
                            .source = &from->SubresourceAt(0),
                            .sourceBox = whole,
                            .flags = BlitRecordFlag::Copy | c.flags,
                            .rotation = c.rotation};
    EXPECT_TRUE(Core().Blits()->CopyRegion(record, BlitEngineSlot::Main));
    EXPECT_TRUE(Read(to->SubresourceAt(0)).bytes == expected.bytes);
  }
  ExpectNoErrors();
}

// A copy that converts a volume into a shallower one reads every other slice of the source; a raw copy, and a copy
// into a deeper volume, read the source box's slices in order.
TEST_P(BlitCopies, AConvertingCopyIntoAShallowerVolumeReadsEveryOtherSlice) {
  const Shape deep{ResourceDimension::Texture3D, DxgiFormat::R8G8B8A8Unorm, 8, 8, 4, 1, BindFlag::ShaderResource};
  const Shape shallow{ResourceDimension::Texture3D, DxgiFormat::R8G8B8A8Unorm, 8, 8, 2, 1, BindFlag::ShaderResource};
  const Shape middle{ResourceDimension::Texture3D, DxgiFormat::R8G8B8A8Unorm, 8, 8, 3, 1, BindFlag::ShaderResource};
  struct Case {
    const char* name;
    Shape to, from;
    u32 slices;  // written
    bool raw, halves;
  };
  const Case cases[] = {
      {"converting into a shallower volume", shallow, deep, 2, false, true},
      {"raw into a shallower volume", shallow, deep, 2, true, false},
      {"converting into a deeper volume", deep, middle, 3, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Resource* to = Create(c.to);
    Resource* from = Create(c.from);
    ASSERT_TRUE(to && from);
    Model expected = Fill(to->SubresourceAt(0));
    Model origin = Fill(from->SubresourceAt(0));
    const ddi::Box toBox{0, 0, 0, 8, 8, c.slices}, fromBox{0, 0, 0, 8, 8, c.halves ? 2 * c.slices : c.slices};
    for (u32 z = 0; z < c.slices; ++z) {
      const u32 read = c.halves ? 2 * z : z;
      Copy(expected, {0, 0, z, 8, 8, z + 1}, origin, {0, 0, read, 8, 8, read + 1}, ElementBytes(to->SubresourceAt(0)));
    }
    const BlitRecord record{.destination = &to->SubresourceAt(0),
                            .destinationBox = toBox,
                            .source = &from->SubresourceAt(0),
                            .sourceBox = fromBox,
                            .flags = c.raw ? Flags<BlitRecordFlag>(BlitRecordFlag::Copy) : Flags<BlitRecordFlag>()};
    EXPECT_TRUE(Core().Blits()->CopyRegion(record, BlitEngineSlot::Main));
    EXPECT_TRUE(Read(to->SubresourceAt(0)).bytes == expected.bytes);
  }
  ExpectNoErrors();
}

// A tile copy through images moves a box of an image into the tile's rows in a buffer, each of the tile's width and
// a volume's slices one after the other from the record's place, and back into a box of another image; the rest of
// the buffer keeps its bytes.
TEST_P(BlitCopies, ATileCopyThroughImagesMovesABoxToTheBuffersRowsAndBack) {
  struct Case {
    const char* name;
    Shape image;
    ddi::Box from, to;
    BufferTile place;
  };
  constexpr Flags<BindFlag> kTarget = BindFlag::ShaderResource | BindFlag::RenderTarget;
  const Case cases[] = {
      {"a box of a target",
       {ResourceDimension::Texture2D, DxgiFormat::R8G8B8A8Unorm, 32, 16, 1, 1, kTarget},
       {8, 4, 0, 24, 12, 1},
       {3, 2, 0, 19, 10, 1},
       {256, 128, 1024}},
      {"slices of a volume",
       {ResourceDimension::Texture3D, DxgiFormat::R32Float, 9, 7, 5, 1, BindFlag::ShaderResource},
       {1, 1, 1, 7, 5, 4},
       {2, 0, 0, 8, 4, 3},
       {512, 128, 768}},
  };
  constexpr u32 kBufferBytes = 4096;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Resource* image = Create(c.image);
    Resource* other = Create(c.image);
    Resource* buffer = Create({ResourceDimension::Buffer, DxgiFormat::Unknown, kBufferBytes, 1, 1, 1, {}});
    ASSERT_TRUE(image && other && buffer);
    Subresource& tiles = image->SubresourceAt(0);
    Subresource& back = other->SubresourceAt(0);
    Subresource& memory = buffer->SubresourceAt(0);
    const Model origin = Fill(tiles);
    Model expectedBack = Fill(back);
    Model expectedMemory = Fill(memory);
    const u32 bytes = ElementBytes(tiles);
    const ddi::Box packed{0, 0, 0, c.from.right - c.from.left, c.from.bottom - c.from.top, c.from.back - c.from.front};
    for (u32 z = 0; z < packed.back; ++z) {
      for (u32 y = 0; y < packed.bottom; ++y) {
        const u64 at = c.place.offset + u64{z} * c.place.slicePitch + u64{y} * c.place.rowPitch;
        Model source = origin;
        std::memcpy(&expectedMemory.bytes[at], source.At(c.from.left * bytes, c.from.top + y, c.from.front + z),
                    packed.right * bytes);
        std::memcpy(expectedBack.At(c.to.left * bytes, c.to.top + y, c.to.front + z),
                    source.At(c.from.left * bytes, c.from.top + y, c.from.front + z), packed.right * bytes);
      }
    }
    constexpr Flags<BlitRecordFlag> kTileCopy = BlitRecordFlag::Copy | BlitRecordFlag::TileInBuffer;
    const BlitRecord out{.destination = &memory,
                         .destinationBox = packed,
                         .source = &tiles,
                         .sourceBox = c.from,
                         .flags = kTileCopy,
                         .bufferTile = &c.place};
    EXPECT_TRUE(Core().Blits()->CopyRegion(out, BlitEngineSlot::Main));
    EXPECT_TRUE(Read(memory).bytes == expectedMemory.bytes);
    const BlitRecord in{.destination = &back,
                        .destinationBox = c.to,
                        .source = &memory,
                        .sourceBox = packed,
                        .flags = kTileCopy | BlitRecordFlag::BufferIsSource,
                        .bufferTile = &c.place};
    EXPECT_TRUE(Core().Blits()->CopyRegion(in, BlitEngineSlot::Main));
    EXPECT_TRUE(Read(back).bytes == expectedBack.bytes);
  }
  ExpectNoErrors();
}

// A raw copy into a buffer that the GPU fetches from is a memory move, the caches written back before it; an index
// buffer is also fenced for the prefetcher.
TEST_P(BlitCopies, ARawCopyIntoAFetchedBufferIsAMemoryMove) {
  for (const Flags<BindFlag> bind : {Flags<BindFlag>(BindFlag::VertexBuffer), Flags<BindFlag>(BindFlag::IndexBuffer),
                                     Flags<BindFlag>(BindFlag::ConstantBuffer)}) {
    SCOPED_TRACE(bind.Bits());
    Resource* to = Create({ResourceDimension::Buffer, DxgiFormat::Unknown, 4096, 1, 1, 1, bind});
    Resource* from = Create({ResourceDimension::Buffer, DxgiFormat::Unknown, 3000, 1, 1, 1, BindFlag::VertexBuffer});
    ASSERT_TRUE(to && from);
    Model expected = Fill(to->SubresourceAt(0));
    Model origin = Fill(from->SubresourceAt(0));
    const ddi::Box toBox{1000, 0, 0, 3001, 1, 1}, fromBox{999, 0, 0, 3000, 1, 1};
    Copy(expected, toBox, origin, fromBox, 1);
    const BlitRecord record{.destination = &to->SubresourceAt(0),
                            .destinationBox = toBox,
                            .source = &from->SubresourceAt(0),
                            .sourceBox = fromBox,
                            .flags = BlitRecordFlag::Copy};
    EXPECT_TRUE(Core().Blits()->CopyRegion(record, BlitEngineSlot::Main));
    EXPECT_TRUE(Read(to->SubresourceAt(0)).bytes == expected.bytes);
  }
  EXPECT_EQ(kernel_.TakeErrors(), std::vector<std::string>());
}

// What the library cannot carry whole it declines, and the caller copies on the CPU: a box that overlaps itself, and
// the planes of a depth-stencil resource.
TEST_P(BlitCopies, DeclinesWhatItCannotCarryWhole) {
  const Shape colour{ResourceDimension::Texture2D, DxgiFormat::R8G8B8A8Unorm, 32, 32, 1, 1, BindFlag::ShaderResource};
  const Shape depth{ResourceDimension::Texture2D, DxgiFormat::D24UnormS8Uint, 32, 32, 1, 1, BindFlag::DepthStencil};
  Resource* image = Create(colour);
  Resource* first = Create(depth);
  Resource* second = Create(depth);
  ASSERT_TRUE(image && first && second);
  const BlitRecord overlapping{.destination = &image->SubresourceAt(0),
                               .destinationBox = {4, 4, 0, 20, 20, 1},
                               .source = &image->SubresourceAt(0),
                               .sourceBox = {0, 0, 0, 16, 16, 1},
                               .flags = BlitRecordFlag::Copy | BlitRecordFlag::OverlapInPlace};
  EXPECT_FALSE(Core().Blits()->CopyRegion(overlapping, BlitEngineSlot::Main));
  const BlitRecord planes{.destination = &first->SubresourceAt(0),
                          .destinationBox = {0, 0, 0, 32, 32, 1},
                          .source = &second->SubresourceAt(0),
                          .sourceBox = {0, 0, 0, 32, 32, 1},
                          .flags = BlitRecordFlag::Copy};
  EXPECT_FALSE(Core().Blits()->CopyRegion(planes, BlitEngineSlot::Main));
}

// The library sees as many samples as a colour resource tests and as many fragments as it stores, as many of both
// as a depth target stores, and a chain of levels behind a resource of several. Where the samples lie is the
// standard pattern of their count at quality 0, another at any other quality, the same for every linked GPU, and the
// centroid is chosen in their own order.
TEST_P(BlitCopies, DescribesSamplesAndLevelsAsTheResourceKeepsThem) {
  struct Case {
    DxgiFormat format;
    Flags<BindFlag> bind;
    u32 samples, quality, mips;
    u32 libraryCount, fragments;
    bool chain;
    BlitSamplePosition first{};  // of the location table
    u32 distance = 0;
  };
  constexpr Flags<BindFlag> kTarget = BindFlag::RenderTarget | BindFlag::ShaderResource;
  const Case cases[] = {
      // Levels laid out in rows of their own are no chain for the descriptors; the addressing client's are, those of
      // a colour target that keeps metadata among them.
      {DxgiFormat::R8G8B8A8Unorm, BindFlag::ShaderResource, 1, 0, 3, 1, 1, false},
      {DxgiFormat::R8G8B8A8Unorm, kTarget, 1, 0, 3, 1, 1, true},
      {DxgiFormat::D32Float, BindFlag::DepthStencil, 1, 0, 3, 1, 1, true},
      {DxgiFormat::R8G8B8A8Unorm, kTarget, 2, 0, 1, 2, 2, false, {4, 4}, 4},
      {DxgiFormat::R8G8B8A8Unorm, kTarget, 4, 0, 1, 4, 4, false, {-2, -6}, 6},
      {DxgiFormat::R8G8B8A8Unorm, kTarget, 4, 1, 1, 4, 4, false, {-6, -6}, 6},
      {DxgiFormat::R8G8B8A8Unorm, kTarget, 4, 8, 1, 8, 4, false, {7, 6}, 8},
      {DxgiFormat::D32Float, BindFlag::DepthStencil, 4, 0, 1, 4, 4, false, {-2, -6}, 6},
  };
  auto& client = static_cast<HwlBlitClient&>(*Core().Blits());
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.samples << " samples, quality " << c.quality);
    MipSize sizes[3] = {{32, 32, 1, 32, 32, 1}, {16, 16, 1, 16, 16, 1}, {8, 8, 1, 8, 8, 1}};
    ResourceCreateRequest request{};
    request.mipSizes = sizes;
    request.dimension = ResourceDimension::Texture2D;
    request.format = c.format;
    request.usage = ToUnderlying(ResourceUsage::Default);
    request.bindFlags = c.bind;
    request.mipLevels = c.mips;
    request.arraySize = 1;
    request.sampleCount = c.samples;
    request.sampleQuality = i32(c.quality);
    Resource* resource = CreateResource(request);
    ASSERT_NE(resource, nullptr);
    const BlitSurface surface = client.DescribeSurface(resource->SubresourceAt(0));
    EXPECT_EQ(surface.sampleCount, c.libraryCount);
    EXPECT_EQ(surface.Fragments(), c.fragments);
    EXPECT_EQ(surface.flags.Has(BlitSurfaceFlag::MipChain), c.chain);
    EXPECT_EQ(surface.maxSampleDistance, c.distance);
    for (u32 gpu = 0; gpu < kSampleTables; ++gpu) {
      SCOPED_TRACE(gpu);
      const u32 placed = c.libraryCount > 1 ? c.libraryCount : 0;
      ASSERT_EQ(surface.sampleLocations[gpu].size(), placed);
      ASSERT_EQ(surface.centroidPriorities[gpu].size(), placed);
      if (placed == 0) continue;
      EXPECT_EQ(surface.sampleLocations[gpu][0].x, c.first.x);
      EXPECT_EQ(surface.sampleLocations[gpu][0].y, c.first.y);
      EXPECT_EQ(surface.centroidPriorities[gpu][placed - 1], placed - 1);
    }
  }
}

// A volume's level is described with as many slices as it has; an array's slice is a subresource of one.
TEST_P(BlitCopies, DescribesAVolumesLevelsWithTheirDepth) {
  auto& client = static_cast<HwlBlitClient&>(*Core().Blits());
  const struct {
    Shape shape;
    u32 subresource, depth;
  } cases[] = {
      {{ResourceDimension::Texture3D, DxgiFormat::R32Float, 9, 7, 5, 1, BindFlag::ShaderResource, 2}, 0, 5},
      {{ResourceDimension::Texture3D, DxgiFormat::R32Float, 9, 7, 5, 1, BindFlag::ShaderResource, 2}, 1, 2},
      {{ResourceDimension::Texture2D, DxgiFormat::R32Float, 9, 7, 1, 3, BindFlag::ShaderResource, 2}, 3, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.subresource);
    Resource* resource = Create(c.shape);
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(client.DescribeSurface(resource->SubresourceAt(c.subresource)).depth, c.depth);
  }
}

// A stereo primary keeps both eyes in one surface, the right below the left: the surface holds them both.
TEST_P(BlitCopies, DescribesBothEyesOfAStereoPrimary) {
  auto& client = static_cast<HwlBlitClient&>(*Core().Blits());
  // The display shows the pair as two images, one above the other.
  kernel_.SetEscapeHandler([](EscapeCode code, std::span<std::byte> payload) {
    if (code != EscapeCode::QueryPrimaryMode) return HResult::Ok;
    PrimaryModeEscape escape;
    std::memcpy(&escape, payload.data(), sizeof(escape));
    escape.modeWord = 0;
    std::memcpy(payload.data(), &escape, sizeof(escape));
    return HResult::Ok;
  });
  for (const bool stereo : {false, true}) {
    SCOPED_TRACE(stereo);
    const MipSize size{64, 48, 1, 64, 48, 1};
    const PrimaryDesc primary{{}, 0, 64, 48, DxgiFormat::R8G8B8A8Unorm, 60, 1, 1, kIdentityRotation, 0};
    ResourceCreateRequest request = test::OneLevelRequest(
        size, ResourceDimension::Texture2D, BindFlag::RenderTarget | BindFlag::Present, DxgiFormat::R8G8B8A8Unorm);
    request.createFlags.Set(CreateFlag::Stereo, stereo);
    // Only the addressed layouts place a second image.
    request.miscFlags = ResourceMiscFlag::Tiled;
    request.primary = &primary;
    request.runtimeHandle = 9;
    Resource* resource = CreateResource(request);
    ASSERT_NE(resource, nullptr);
    const SubresourceLayout& layout = resource->SubresourceAt(0).Layout();
    ASSERT_EQ(resource->IsFramePackedStereo(), stereo);
    if (stereo) {
      ASSERT_GE(layout.rightEyeRows, 48u);
    }
    EXPECT_EQ(client.DescribeSurface(resource->SubresourceAt(0)).height, 48 + (stereo ? layout.rightEyeRows : 0));
  }
}

// A primary whose eyes are two images keeps the right one past the whole of the left: the layout says where.
TEST_P(BlitCopies, PlacesTheRightEyeOfAPrimaryWithTwoImages) {
  kernel_.SetEscapeHandler([](EscapeCode code, std::span<std::byte> payload) {
    if (code != EscapeCode::QueryPrimaryMode) return HResult::Ok;
    PrimaryModeEscape escape;
    std::memcpy(&escape, payload.data(), sizeof(escape));
    escape.modeWord = 0;
    std::memcpy(payload.data(), &escape, sizeof(escape));
    return HResult::Ok;
  });
  const MipSize size{64, 48, 1, 64, 48, 1};
  const PrimaryDesc primary{{}, 0, 64, 48, DxgiFormat::R8G8B8A8Unorm, 60, 1, 1, kIdentityRotation, 0};
  ResourceCreateRequest request = test::OneLevelRequest(
      size, ResourceDimension::Texture2D, BindFlag::RenderTarget | BindFlag::Present, DxgiFormat::R8G8B8A8Unorm);
  request.createFlags.Set(CreateFlag::FramePacked);
  request.primary = &primary;
  request.runtimeHandle = 9;
  Resource* resource = CreateResource(request);
  ASSERT_NE(resource, nullptr);
  ASSERT_TRUE(resource->IsStereoPrimary());
  ASSERT_FALSE(resource->IsFramePackedStereo());
  const SubresourceLayout& layout = resource->SubresourceAt(0).Layout();
  ASSERT_NE(layout.rowPitch, 0u);
  EXPECT_EQ(layout.rightEyeOffset, layout.size);
  EXPECT_EQ(layout.rightEyeRow, u32(layout.size / layout.rowPitch));
}

// Samples of one layout, and whole depth targets of one format, are moved on the GPU as they lie, both planes: nothing
// reaches the destination before the work is submitted, and then every byte of the source does. (Colour targets of
// several samples each take a swizzle of their own, so that they do not lie alike.)
TEST_P(BlitCopies, SamplesAndWholeDepthTargetsAreMovedAsTheyLie) {
  struct Case {
    DxgiFormat format;
    Flags<BindFlag> bind;
    u32 samples;
  };
  const Case cases[] = {
      {DxgiFormat::R8G8B8A8Unorm, BindFlag::ShaderResource, 4},
      {DxgiFormat::R32Float, BindFlag::ShaderResource, 8},
      {DxgiFormat::D32Float, BindFlag::DepthStencil, 4},
      {DxgiFormat::D24UnormS8Uint, BindFlag::DepthStencil, 1},
  };
  auto& hwl = static_cast<HwlDevice&>(Core());
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << ToUnderlying(c.format) << ", " << c.samples << " samples");
    const Shape shape{ResourceDimension::Texture2D, c.format, 32, 32, 1, 1, c.bind, 1, c.samples};
    Resource* from = Create(shape);
    Resource* to = Create(shape);
    ASSERT_TRUE(from && to);
    Subresource& source = from->SubresourceAt(0);
    Subresource& destination = to->SubresourceAt(0);
    const u32 dwords = u32(StoredBytes(source).size() / 4);
    constexpr u32 kChunk = 256;
    for (u32 first = 0; first < dwords; first += kChunk) {
      ASSERT_TRUE(hwl.FillMemory(*source.Allocation(), u32(source.Layout().offset) + 4 * first,
                                 0x01030507u * (first / kChunk + 1), std::min(kChunk, dwords - first)));
    }
    ASSERT_TRUE(hwl.FillMemory(*destination.Allocation(), u32(destination.Layout().offset), 0xDEADBEEF, dwords));
    device_.Call<LayerOp::Flush>({0});
    const std::vector<std::byte> before = StoredBytes(destination);
    device_.Call<LayerOp::CopyResource>({to, from});
    EXPECT_TRUE(StoredBytes(destination) == before) << "copied on the CPU";
    device_.Call<LayerOp::Flush>({0});
    EXPECT_TRUE(StoredBytes(destination) == StoredBytes(source));
  }
  ExpectNoErrors();
}

// The samples of a colour target reach a depth target of 16-bit unsigned normalised depth through the depth block, on
// the GPU: nothing before the work is submitted, and then every sample as it lay, each in the depth tiling.
TEST_P(BlitCopies, ColourSamplesReachAUnormDepthTargetOnTheGpu) {
  constexpr u32 kSize = 16, kSamples = 4;
  auto& hwl = static_cast<HwlDevice&>(Core());
  Resource* from = Create({ResourceDimension::Texture2D, DxgiFormat::R16Unorm, kSize, kSize, 1, 1,
                           BindFlag::RenderTarget | BindFlag::ShaderResource, 1, kSamples});
  Resource* to = Create(
      {ResourceDimension::Texture2D, DxgiFormat::D16Unorm, kSize, kSize, 1, 1, BindFlag::DepthStencil, 1, kSamples});
  ASSERT_TRUE(from && to);
  Subresource& source = from->SubresourceAt(0);
  Subresource& destination = to->SubresourceAt(0);
  const u32 dwords = u32(StoredBytes(source).size() / 4);
  for (u32 dword = 0; dword < dwords; ++dword) {
    ASSERT_TRUE(
        hwl.FillMemory(*source.Allocation(), u32(source.Layout().offset) + 4 * dword, (dword + 1) * 0x9E3779B1u, 1));
  }
  ASSERT_TRUE(hwl.FillMemory(*destination.Allocation(), u32(destination.Layout().offset), 0xDEADBEEF,
                             u32(StoredBytes(destination).size() / 4)));
  device_.Call<LayerOp::Flush>({0});
  const std::vector<std::byte> before = StoredBytes(destination);
  const gpu::Tiling tiling(GetParam().family, GetParam().revision);
  const auto addresser = [&](const Subresource& subresource) {
    const SubresourceLayout& layout = subresource.Layout();
    return tiling.Addresser({.tileIndex = layout.tileIndex,
                             .pitch = layout.pitch,
                             .height = layout.alignedHeight,
                             .bitsPerElement = 16,
                             .samples = kSamples,
                             .swizzle = layout.swizzles[0]});
  };
  const std::optional<ElementAddresser> toAddress = addresser(destination), fromAddress = addresser(source);
  ASSERT_TRUE(toAddress && fromAddress);
  const std::vector<std::byte> origin = StoredBytes(source);
  std::vector<std::byte> expected = before;
  for (u32 sample = 0; sample < kSamples; ++sample) {
    for (u32 y = 0; y < kSize; ++y) {
      for (u32 x = 0; x < kSize; ++x) {
        std::memcpy(&expected[toAddress->Address({x, y, 0, sample})], &origin[fromAddress->Address({x, y, 0, sample})],
                    2);
      }
    }
  }
  const ddi::Box box{0, 0, 0, kSize, kSize, 1};
  CopySubresourceRegionArgs copy{to, 0, 0, 0, 0, from, 0, &box};
  device_.Call<LayerOp::CopySubresourceRegion>({&copy});
  EXPECT_TRUE(StoredBytes(destination) == before) << "copied on the CPU";
  device_.Call<LayerOp::Flush>({0});
  EXPECT_TRUE(StoredBytes(destination) == expected);
  ExpectNoErrors();
}

// Multisampled copies that the GPU does not move as they lie (formats of one size, targets that lie apart, boxes that
// differ, a colour and a float depth target, or depth targets of two formats), and the copy of a whole depth target
// into a colour one, keep every stored sample of every texel in the box, each where the chip's addressing puts it, and
// leave every other byte.
TEST_P(BlitCopies, ACopyOfSamplesOnTheCpuKeepsEverySample) {
  struct Case {
    const char* name;
    DxgiFormat toFormat, fromFormat;
    u32 samples;
    u32 x, y;
    ddi::Box fromBox;
    Flags<BindFlag> bind = BindFlag::RenderTarget | BindFlag::ShaderResource;
    Flags<BindFlag> fromBind = bind;
  };
  constexpr u32 kSize = 16;
  constexpr Flags<BindFlag> kColor = BindFlag::RenderTarget | BindFlag::ShaderResource;
  const Case cases[] = {
      {"formats of one size", DxgiFormat::R8G8B8A8Uint, DxgiFormat::R8G8B8A8Unorm, 4, 0, 0, {0, 0, 0, kSize, kSize, 1}},
      // Each target's swizzle of its own places its samples apart from the other's.
      {"targets of one layout", DxgiFormat::R32Float, DxgiFormat::R32Float, 4, 0, 0, {0, 0, 0, kSize, kSize, 1}},
      {"a box moved", DxgiFormat::R32Float, DxgiFormat::R32Float, 8, 5, 2, {3, 1, 0, 12, 15, 1}},
      {"a box moved between formats", DxgiFormat::R16G16Uint, DxgiFormat::R16G16Float, 2, 1, 9, {0, 4, 0, 7, 11, 1}},
      // Its samples lie in the depth tiling.
      {"a box of a depth target",
       DxgiFormat::D32Float,
       DxgiFormat::D32Float,
       4,
       2,
       3,
       {1, 0, 0, 13, 10, 1},
       BindFlag::DepthStencil},
      // A colour's samples become the depths of a depth target, and a depth target's samples the colour's red.
      {"colour samples into a depth target",
       DxgiFormat::D32Float,
       DxgiFormat::R32Float,
       4,
       0,
       0,
       {0, 0, 0, kSize, kSize, 1},
       BindFlag::DepthStencil,
       kColor},
      {"depth samples into a depth target of another format",
       DxgiFormat::D24UnormS8Uint,
       DxgiFormat::D32Float,
       4,
       0,
       0,
       {0, 0, 0, kSize, kSize, 1},
       BindFlag::DepthStencil},
      {"a whole depth target into a depth target of another format",
       DxgiFormat::D24UnormS8Uint,
       DxgiFormat::D32Float,
       1,
       0,
       0,
       {0, 0, 0, kSize, kSize, 1},
       BindFlag::DepthStencil},
      {"depth samples into a colour target",
       DxgiFormat::R32Float,
       DxgiFormat::D32Float,
       4,
       0,
       0,
       {0, 0, 0, kSize, kSize, 1},
       kColor,
       BindFlag::DepthStencil},
      {"a whole depth target into a colour target",
       DxgiFormat::R32Float,
       DxgiFormat::D32Float,
       1,
       0,
       0,
       {0, 0, 0, kSize, kSize, 1},
       kColor,
       BindFlag::DepthStencil},
  };
  auto& hwl = static_cast<HwlDevice&>(Core());
  const gpu::Tiling tiling(GetParam().family, GetParam().revision);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto create = [&](DxgiFormat format, Flags<BindFlag> bind) {
      return Create({ResourceDimension::Texture2D, format, kSize, kSize, 1, 1, bind, 1, c.samples});
    };
    Resource* to = create(c.toFormat, c.bind);
    Resource* from = create(c.fromFormat, c.fromBind);
    ASSERT_TRUE(to && from);
    Subresource& destination = to->SubresourceAt(0);
    Subresource& source = from->SubresourceAt(0);
    const auto addresser = [&](const Subresource& subresource) {
      const SubresourceLayout& layout = subresource.Layout();
      return tiling.Addresser({.tileIndex = layout.tileIndex,
                               .pitch = layout.pitch,
                               .height = layout.alignedHeight,
                               .bitsPerElement = subresource.Owner().Desc().bitsPerElement,
                               .samples = c.samples,
                               .swizzle = layout.swizzles[0]});
    };
    const std::optional<ElementAddresser> toAddress = addresser(destination), fromAddress = addresser(source);
    const u32 elementBytes = to->Desc().bitsPerElement / 8;
    ASSERT_TRUE(toAddress && fromAddress);
    // Every dword of both its own value.
    u32 value = 1;
    for (Subresource* subresource : {&destination, &source}) {
      const u32 dwords = u32(StoredBytes(*subresource).size() / 4);
      for (u32 dword = 0; dword < dwords; ++dword, ++value) {
        ASSERT_TRUE(hwl.FillMemory(*subresource->Allocation(), u32(subresource->Layout().offset) + 4 * dword,
                                   value * 0x9E3779B1u, 1));
      }
    }
    device_.Call<LayerOp::Flush>({0});
    std::vector<std::byte> expected = StoredBytes(destination);
    const std::vector<std::byte> origin = StoredBytes(source);
    for (u32 sample = 0; sample < c.samples; ++sample) {
      for (u32 y = c.fromBox.top; y < c.fromBox.bottom; ++y) {
        for (u32 x = c.fromBox.left; x < c.fromBox.right; ++x) {
          const u64 at = toAddress->Address({c.x + x - c.fromBox.left, c.y + y - c.fromBox.top, 0, sample});
          std::memcpy(&expected[at], &origin[fromAddress->Address({x, y, 0, sample})], elementBytes);
        }
      }
    }
    CopySubresourceRegionArgs copy{to, 0, c.x, c.y, 0, from, 0, &c.fromBox};
    device_.Call<LayerOp::CopySubresourceRegion>({&copy});
    device_.Call<LayerOp::Flush>({0});
    EXPECT_TRUE(StoredBytes(destination) == expected);
    EXPECT_TRUE(StoredBytes(source) == origin);
  }
  ExpectNoErrors();
}

// A box of one subresource copied into a box of another, by the hardware layer's own request: whole surfaces of one
// extent go to the engine's surface copy, other boxes through images, slice by slice over the source's range; each
// gives the bytes of the model and leaves every other byte. Rows of memory hold one sample a texel, so a multisampled
// side given as rows is refused.
TEST_P(BlitCopies, ABoxCopiedIntoABoxOfAnotherSubresourceKeepsEveryBit) {
  struct Case {
    const char* name;
    Shape to, from;
    ddi::Box toBox, fromBox;
    RegionCopyMode mode = RegionCopyMode::Any;
    bool copied = true;
  };
  const Shape image{ResourceDimension::Texture2D, DxgiFormat::R8G8B8A8Unorm, 32, 16, 1, 1, BindFlag::ShaderResource};
  const Shape target{ResourceDimension::Texture2D,
                     DxgiFormat::R8G8B8A8Unorm,
                     32,
                     16,
                     1,
                     1,
                     BindFlag::ShaderResource | BindFlag::RenderTarget};
  const Shape volume{ResourceDimension::Texture3D, DxgiFormat::R32Float, 9, 7, 5, 1, BindFlag::ShaderResource};
  const BlitChip& chip = Core().Blits()->Library()->Chip();
  const Case cases[] = {
      {"whole targets", target, target, {0, 0, 0, 32, 16, 1}, {0, 0, 0, 32, 16, 1}},
      {"a box of a larger surface",
       image,
       {ResourceDimension::Texture2D, DxgiFormat::R8G8B8A8Uint, 37, 23, 1, 1, BindFlag::ShaderResource},
       {5, 3, 0, 30, 16, 1},
       {7, 0, 0, 32, 13, 1}},
      {"volume slices", volume, volume, {2, 1, 0, 8, 6, 3}, {0, 0, 2, 6, 5, 5}},
      // Family 110 places a window between tiled surfaces by whole micro tiles, and the newest chips count its size in
      // them: those refuse a box that the packet cannot carry, and the other chips copy it.
      {"a box on the copy engine",
       target,
       target,
       {4, 2, 0, 20, 12, 1},
       {9, 5, 0, 25, 15, 1},
       RegionCopyMode::CopyEngine,
       chip.isLater && !chip.isNewest},
      {"a box of whole micro tiles on the copy engine",
       target,
       target,
       {8, 0, 0, 24, 8, 1},
       {16, 8, 0, 32, 16, 1},
       RegionCopyMode::CopyEngine},
      {"whole targets on the copy engine",
       target,
       target,
       {0, 0, 0, 32, 16, 1},
       {0, 0, 0, 32, 16, 1},
       RegionCopyMode::CopyEngine},
  };
  auto& hwl = static_cast<HwlDevice&>(Core());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Resource* to = Create(c.to);
    Resource* from = Create(c.from);
    ASSERT_TRUE(to && from);
    Subresource& target = to->SubresourceAt(0);
    Subresource& source = from->SubresourceAt(0);
    Model expected = Fill(target);
    Model origin = Fill(source);
    if (c.copied) Copy(expected, c.toBox, origin, c.fromBox, ElementBytes(target));
    if (c.mode == RegionCopyMode::CopyEngine) Core().SyncMode().Enable();
    EXPECT_EQ(hwl.CopyRegionBoxes(source, target, c.fromBox, c.toBox, {.mode = c.mode}),
              c.copied ? HResult::Ok : HResult::Fail);
    device_.Call<LayerOp::Flush>({0});
    EXPECT_TRUE(Read(target).bytes == expected.bytes);
    EXPECT_TRUE(Read(source).bytes == origin.bytes);
  }

  // Family 110 and the newest chips count a window between tiled surfaces in whole micro tiles.
  {
    Resource* to = Create(target);
    Resource* from = Create(target);
    ASSERT_TRUE(to && from);
    const ddi::Box sevenRows{0, 0, 0, 16, 7, 1};
    EXPECT_EQ(hwl.CopyRegionBoxes(from->SubresourceAt(0), to->SubresourceAt(0), sevenRows, sevenRows,
                                  {.mode = RegionCopyMode::CopyEngine}),
              chip.isLater && !chip.isNewest ? HResult::Ok : HResult::Fail);
    device_.Call<LayerOp::Flush>({0});
  }

  const Shape samples{ResourceDimension::Texture2D, DxgiFormat::R32Float, 16, 16, 1, 1, BindFlag::ShaderResource, 1, 4};
  Resource* multisampled = Create(samples);
  Resource* plain = Create(image);
  ASSERT_TRUE(multisampled && plain);
  const ddi::Box box{0, 0, 0, 16, 16, 1};
  EXPECT_EQ(hwl.CopyRegionBoxes(plain->SubresourceAt(0), multisampled->SubresourceAt(0), box, box,
                                {.flags = RegionCopyFlag::LinearDestination, .rowPitch = 16, .slicePitch = 256}),
            HResult::Fail);
  EXPECT_EQ(hwl.CopyRegionBoxes(multisampled->SubresourceAt(0), plain->SubresourceAt(0), box, box,
                                {.flags = RegionCopyFlag::LinearSource, .rowPitch = 16, .slicePitch = 256}),
            HResult::Fail);
  ExpectNoErrors();
}

// Two primaries of one tiling copied on the copy engine take the addressing library's entry for their tiling, and keep
// every bit of a box of one in a box of the other. (The copy engine moves linear windows of one row only.)
TEST_P(BlitCopies, APrimaryBoxCopiedOnTheCopyEngineKeepsEveryBit) {
  const MipSize size{64, 1, 1, 64, 1, 1};
  const PrimaryDesc primary{.width = 64, .height = 1, .format = DxgiFormat::R8G8B8A8Unorm, .rotation = 1};
  const auto makePrimary = [&] {
    ResourceCreateRequest request = test::OneLevelRequest(
        size, ResourceDimension::Texture2D, BindFlag::RenderTarget | BindFlag::Present, DxgiFormat::R8G8B8A8Unorm);
    request.primary = &primary;
    return CreateResource(request);
  };
  Resource* to = makePrimary();
  Resource* from = makePrimary();
  ASSERT_TRUE(to && from);
  ASSERT_TRUE(to->IsPrimary() && from->IsPrimary());
  Subresource& target = to->SubresourceAt(0);
  Subresource& source = from->SubresourceAt(0);
  Model expected = Fill(target);
  Model origin = Fill(source);
  const ddi::Box toBox{8, 0, 0, 40, 1, 1}, fromBox{24, 0, 0, 56, 1, 1};
  Copy(expected, toBox, origin, fromBox, ElementBytes(target));
  Core().SyncMode().Enable();
  auto& hwl = static_cast<HwlDevice&>(Core());
  EXPECT_EQ(hwl.CopyRegionBoxes(source, target, fromBox, toBox, {.mode = RegionCopyMode::CopyEngine}), HResult::Ok);
  device_.Call<LayerOp::Flush>({0});
  EXPECT_TRUE(Read(target).bytes == expected.bytes);
  EXPECT_TRUE(Read(source).bytes == origin.bytes);
  ExpectNoErrors();
}

// The copy engine moves the samples of a displayable surface that shares its tiling with the other side in whole micro
// tiles, where the two lay their fragment masks out alike and the copy leaves part of the destination; a side of one
// sample, and every other copy, keeps its box.
TEST(CopyWindows, MultisampledSidesOfOneDisplayTilingMoveInWholeMicroTiles) {
  BlitSurface samples{.sampleCount = 4, .fragmentMaskTileIndex = 9},
      single{.sampleCount = 1, .fragmentMaskTileIndex = 9};
  BlitSurface otherMask = samples;
  otherMask.fragmentMaskTileIndex = 10;
  const ddi::Box from{3, 2, 0, 13, 11, 1}, to{17, 9, 0, 27, 18, 1};
  const BlitRect fromAsIs{3, 2, 13, 11}, toAsIs{17, 9, 27, 18};
  const BlitRect fromWidened{0, 0, 16, 16}, toWidened{16, 8, 32, 24};
  struct Case {
    const char* name;
    const BlitSurface &source, &destination;
    bool sharedTiling, coversDestination;
    BlitRect sourceWindow, destinationWindow;
  };
  const Case cases[] = {
      {"samples on both sides", samples, samples, true, false, fromWidened, toWidened},
      {"samples into one sample", samples, single, true, false, fromWidened, toAsIs},
      {"one sample into samples", single, samples, true, false, fromAsIs, toWidened},
      {"no shared display tiling", samples, samples, false, false, fromAsIs, toAsIs},
      {"the whole destination", samples, samples, true, true, fromAsIs, toAsIs},
      {"masks of other entries", samples, otherMask, true, false, fromAsIs, toAsIs},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RegionCopyWindows windows =
        ChooseCopyWindows(from, to, c.source, c.destination, c.sharedTiling, c.coversDestination);
    EXPECT_EQ(windows.source, c.sourceWindow);
    EXPECT_EQ(windows.destination, c.destinationWindow);
  }
}

// The operations of the blit library over two subresources, through the hardware layer's requests. The pair of views
// copies the first from the second before the five-stage operation, which has no programs, is refused; without both
// views nothing runs. A depth pyramid needs the depth target's hierarchical depth, and its further levels have no
// shader.
TEST_P(BlitCopies, RunsTheLibrarysOperationsOverTwoSubresources) {
  auto& hwl = static_cast<HwlDevice&>(Core());
  constexpr u32 kSide = 8;
  const Shape image{ResourceDimension::Texture2D,
                    DxgiFormat::R8G8B8A8Unorm,
                    kSide,
                    kSide,
                    1,
                    1,
                    BindFlag::ShaderResource | BindFlag::RenderTarget};
  Resource* first = Create(image);
  Resource* second = Create(image);
  ASSERT_TRUE(first && second);
  const auto view = [&](Resource* resource) {
    return View(ViewKind::ShaderResource,
                {resource, DxgiFormat::R8G8B8A8Unorm, ViewDimension::Texture2D, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0});
  };
  ViewObject* firstView = view(first);
  ViewObject* secondView = view(second);
  ASSERT_TRUE(firstView && secondView);
  Subresource& a = first->SubresourceAt(0);
  Subresource& b = second->SubresourceAt(0);
  Model held = Fill(a);
  Model origin = Fill(b);
  EXPECT_EQ(hwl.RunViewPair({.first = firstView}), BlitResult::Ok);
  EXPECT_EQ(hwl.RunViewPair({.first = firstView, .second = secondView}), BlitResult::NotSupported);
  EXPECT_TRUE(Read(a).bytes == held.bytes);
  EXPECT_EQ(hwl.RunViewPair({.flags = ViewPairFlag::CopyFirst, .first = firstView, .second = secondView}),
            BlitResult::NotSupported);
  EXPECT_TRUE(Read(a).bytes == origin.bytes);

  // The library checks the turn against the layout's extents, which a quarter turn exchanges; it has no program that
  // draws the turned copy.
  Resource* wide = Create({ResourceDimension::Texture2D, DxgiFormat::R8G8B8A8Unorm, kSide, kSide / 2, 1, 1,
                           BindFlag::ShaderResource | BindFlag::RenderTarget});
  Resource* wideToo = Create({ResourceDimension::Texture2D, DxgiFormat::R8G8B8A8Unorm, kSide, kSide / 2, 1, 1,
                              BindFlag::ShaderResource | BindFlag::RenderTarget});
  ASSERT_TRUE(wide && wideToo);
  Subresource& turnedFrom = wide->SubresourceAt(0);
  Subresource& turnedTo = wideToo->SubresourceAt(0);
  const Model unturned = Fill(turnedTo);
  const struct {
    u32 count, mode;
    BlitResult expected;
  } turns[] = {{0, 1, BlitResult::NotSupported}, {0, 2, BlitResult::Invalid},      {0, 3, BlitResult::NotSupported},
               {0, 4, BlitResult::Invalid},      {0, 9, BlitResult::NotSupported}, {99, 1, BlitResult::Invalid}};
  for (const auto& turn : turns) {
    EXPECT_EQ(
        hwl.RotateSubresource({.first = &turnedFrom, .second = &turnedTo, .count = turn.count, .mode = turn.mode}),
        turn.expected)
        << "layout " << turn.count << ", turn " << turn.mode;
  }
  EXPECT_TRUE(Read(turnedTo).bytes == unturned.bytes);
  EXPECT_EQ(hwl.RotateSubresource({.first = &b, .second = nullptr}), BlitResult::Invalid);

  // The sample copy writes the colour's red channel into the depth target, texel for texel.
  Resource* colour = Create({ResourceDimension::Texture2D, DxgiFormat::R32Float, kSide, kSide, 1, 1,
                             BindFlag::ShaderResource | BindFlag::RenderTarget});
  Resource* depthTarget = Create({ResourceDimension::Texture2D, DxgiFormat::D32Float, kSide, kSide, 1, 1,
                                  BindFlag::DepthStencil | BindFlag::ShaderResource});
  ASSERT_TRUE(colour && depthTarget);
  std::vector<float> depths(kSide * kSide);
  for (u32 i = 0; i < depths.size(); ++i) depths[i] = float(i) / 64;
  colour->SubresourceAt(0).Upload({0, 0, 0, kSide, kSide, 1}, depths.data(), 4 * kSide, 4 * kSide * kSide, false, 0);
  auto& client = static_cast<HwlBlitClient&>(*Core().Blits());
  EXPECT_EQ(client.RunPairOpF(depthTarget->SubresourceAt(0), colour->SubresourceAt(0)), BlitResult::Ok);
  const Model written = Read(depthTarget->SubresourceAt(0));
  EXPECT_EQ(std::memcmp(written.bytes.data(), depths.data(), written.bytes.size()), 0);

  Resource* depth = Create({ResourceDimension::Texture2D, DxgiFormat::D32Float, kSide, kSide, 1, 1,
                            BindFlag::DepthStencil | BindFlag::ShaderResource});
  Resource* pyramid = Create({ResourceDimension::Texture2D, DxgiFormat::R16Float, kSide, kSide, 1, 1,
                              BindFlag::ShaderResource | BindFlag::RenderTarget});
  ASSERT_TRUE(depth && pyramid);
  EXPECT_EQ(client.RunPairOpB(pyramid->SubresourceAt(0), a, 0), BlitResult::Failed);
  EXPECT_EQ(client.RunPairOpC(pyramid->SubresourceAt(0), pyramid->SubresourceAt(0), 7), BlitResult::NotSupported);
  ExpectNoErrors();
}

// The hardware makes a depth pyramid only from a depth target that keeps hierarchical depth and whose description
// marks it, into a two-dimensional texture, by one of three stages. A request that passes those checks goes to the
// library, whose depth reduction has no program: the refusal of the first level is the pyramid's, which stays as it
// was.
TEST_P(BlitCopies, MakesADepthPyramidOnlyFromHierarchicalDepth) {
  auto& hwl = static_cast<HwlDevice&>(Core());
  constexpr u32 kSide = 8;
  constexpr Flags<BindFlag> kTexture = BindFlag::ShaderResource | BindFlag::RenderTarget;
  Resource* depth = Create({ResourceDimension::Texture2D, DxgiFormat::D32Float, kSide, kSide, 1, 1,
                            BindFlag::DepthStencil | BindFlag::ShaderResource});
  Resource* colour = Create({ResourceDimension::Texture2D, DxgiFormat::R32Float, kSide, kSide, 1, 1, kTexture});
  Resource* pyramid = Create({ResourceDimension::Texture2D, DxgiFormat::R16Float, kSide, kSide, 1, 1, kTexture, 3});
  Resource* volume = Create({ResourceDimension::Texture3D, DxgiFormat::R16Float, kSide, kSide, 2, 1, kTexture});
  ASSERT_TRUE(depth && colour && pyramid && volume);
  const Model levels[] = {Fill(pyramid->SubresourceAt(0)), Fill(pyramid->SubresourceAt(1))};

  EXPECT_FALSE(HwlDevice::CanGenerateMipsInHardware(*depth));
  EXPECT_EQ(hwl.GenerateMipsInHardware(0, *pyramid, *depth), HResult::False) << "unmarked";
  for (Resource* source : {depth, colour}) source->Desc().flags.Set(ResourceDescFlag::SourceAllocationsBindable);
  EXPECT_TRUE(HwlDevice::CanGenerateMipsInHardware(*depth));
  EXPECT_FALSE(HwlDevice::CanGenerateMipsInHardware(*colour));
  EXPECT_EQ(hwl.GenerateMipsInHardware(0, *pyramid, *colour), HResult::False) << "no hierarchical depth";
  EXPECT_EQ(hwl.GenerateMipsInHardware(3, *pyramid, *depth), HResult::False) << "no such stage";
  EXPECT_EQ(hwl.GenerateMipsInHardware(0, *volume, *depth), HResult::False) << "a volume";
  auto& client = static_cast<HwlBlitClient&>(*Core().Blits());
  ASSERT_EQ(client.RunPairOpB(pyramid->SubresourceAt(0), depth->SubresourceAt(0), 0), BlitResult::NotSupported);
  EXPECT_EQ(hwl.GenerateMipsInHardware(0, *pyramid, *depth), HResult::False) << "refused by the library";
  for (u32 level = 0; level < std::size(levels); ++level) {
    EXPECT_TRUE(Read(pyramid->SubresourceAt(level)).bytes == levels[level].bytes) << level;
  }
  ExpectNoErrors();
}

QOR_ON_EACH_CHIP(BlitCopies);

// Before the adapter reads its settings, and cleared after the device is gone.
struct CpuCopiesFirst {
  CpuCopiesFirst() { SetSetting(&SettingsBlock::cpuCopies, "1"); }
  ~CpuCopiesFirst() { platform::testing::ClearRegistry(); }
};
class BlitCopiesOnCpuFirst : public CpuCopiesFirst, public BlitCopies {};

// Where the settings keep copies on the CPU, the CPU copies a box of a surface into a box of another, as the copy
// engine would, and writes nothing around the box.
TEST_P(BlitCopiesOnCpuFirst, ABoxIsCopiedOnTheCpuAsTheCopyEngineWouldCopyIt) {
  ASSERT_TRUE(Core().Settings().cpuCopies);
  const Shape target{ResourceDimension::Texture2D,
                     DxgiFormat::R8G8B8A8Unorm,
                     32,
                     16,
                     1,
                     1,
                     BindFlag::ShaderResource | BindFlag::RenderTarget};
  auto& hwl = static_cast<HwlDevice&>(Core());
  Core().SyncMode().Enable();
  for (const RegionCopyMode mode : {RegionCopyMode::Any, RegionCopyMode::CopyEngine}) {
    SCOPED_TRACE(ToUnderlying(mode));
    Resource* to = Create(target);
    Resource* from = Create(target);
    ASSERT_TRUE(to && from);
    Model expected = Fill(to->SubresourceAt(0));
    Model origin = Fill(from->SubresourceAt(0));
    const ddi::Box toBox{8, 0, 0, 24, 8, 1}, fromBox{16, 8, 0, 32, 16, 1};
    Copy(expected, toBox, origin, fromBox, ElementBytes(to->SubresourceAt(0)));
    EXPECT_EQ(hwl.CopyRegionBoxes(from->SubresourceAt(0), to->SubresourceAt(0), fromBox, toBox, {.mode = mode}),
              HResult::Ok);
    device_.Call<LayerOp::Flush>({0});
    EXPECT_TRUE(Read(to->SubresourceAt(0)).bytes == expected.bytes);
  }
  ExpectNoErrors();
}

QOR_ON_EACH_CHIP(BlitCopiesOnCpuFirst);

// Before the adapter reads its settings, and cleared after the device is gone.
struct UploadStreams {
  UploadStreams() { SetSetting(&SettingsBlock::secondaryStreamsEnable, "1"); }
  ~UploadStreams() { platform::testing::ClearRegistry(); }
};

ChipProfile WithSecondCopyEngine(ChipProfile chip) {
  chip.secondCopyEngine = true;
  return chip;
}

// Random bytes for `box` of a subresource that `model` holds row by row, written into the model too.
std::vector<std::byte> RandomBoxInto(std::vector<std::byte>& model, const ddi::Box& box, u32 rowBytes, u32 elementBytes,
                                     std::mt19937& random) {
  const u32 boxBytes = (box.right - box.left) * elementBytes;
  std::vector<std::byte> data(u64(boxBytes) * (box.bottom - box.top));
  for (std::byte& b : data) b = std::byte(random() & 0xFF);
  for (u32 y = box.top; y < box.bottom; ++y) {
    std::memcpy(&model[u64(y) * rowBytes + box.left * elementBytes], &data[u64(y - box.top) * boxBytes], boxBytes);
  }
  return data;
}

// The resource's first subresource, mapped, holds the model's rows.
void ExpectRows(Resource& resource, const std::vector<std::byte>& model, u32 rowBytes, u32 rows) {
  Mapping mapping;
  resource.MapSubresource(0, MapType::Read, 0, mapping);
  ASSERT_NE(mapping.data, nullptr);
  for (u32 y = 0; y < rows; ++y) {
    EXPECT_EQ(std::memcmp(static_cast<const std::byte*>(mapping.data) + u64(y) * mapping.rowPitch,
                          &model[u64(y) * rowBytes], rowBytes),
              0)
        << "row " << y;
  }
  resource.UnmapSubresource(0);
}

// A device whose uploads go to its upload streams: the copy engine's takes whole rows, the other any box.
class UploadEngines : public testing::TestWithParam<ChipProfile> {
 protected:
  UploadStreams settings_;
  Kernel kernel_{WithSecondCopyEngine(GetParam())};
  DriverLibrary library_{DllMain, OpenAdapter12};
  Adapter adapter_{library_, kernel_};
  LayeredDevice device_{adapter_};
};

// Each subresource's bytes, staged and copied on either upload stream, read back as a model of them.
TEST_P(UploadEngines, CopyStagedRowsAsAByteModelHoldsThem) {
  CoreDevice& core = device_.Device().Core();
  EngineCopyHelper* helper = core.UploadHelper();
  ASSERT_NE(helper, nullptr);
  ASSERT_NE(core.Stream(EngineType::UploadCopy), nullptr);
  struct Case {
    const char* name;
    ResourceDimension dimension;
    DxgiFormat format;
    u32 width, height;
    Flags<BindFlag> bind;
    ddi::Box box;
  };
  const Case cases[] = {
      {"buffer",
       ResourceDimension::Buffer,
       DxgiFormat::Unknown,
       3000,
       1,
       BindFlag::ShaderResource,
       {100, 0, 0, 2900, 1, 1}},
      {"texture",
       ResourceDimension::Texture2D,
       DxgiFormat::R8G8B8A8Unorm,
       40,
       24,
       BindFlag::ShaderResource,
       {0, 3, 0, 40, 21, 1}},
  };
  std::mt19937 random(11);
  for (const Case& c : cases) {
    for (const EngineType engine : {EngineType::UploadCopy, EngineType::Upload}) {
      SCOPED_TRACE(testing::Message() << c.name << " on engine " << ToUnderlying(engine));
      MipSize size{c.width, c.height, 1, c.width, c.height, 1};
      ResourceCreateRequest request = test::OneLevelRequest(size, c.dimension, c.bind, c.format);
      Resource* resource = device_.Call<LayerOp::CreateResource>({&request});
      ASSERT_NE(resource, nullptr);
      Subresource& subresource = resource->SubresourceAt(0);
      const u32 elementBytes = std::max(StaticFormatInfo(subresource.Layout().format).bitsPerElement / 8, 1u);
      const u32 rowBytes = c.width * elementBytes;
      std::vector<std::byte> model(u64(rowBytes) * c.height);
      for (std::byte& b : model) b = std::byte(random() & 0xFF);
      subresource.Upload({0, 0, 0, c.width, c.height, 1}, model.data(), rowBytes, rowBytes * c.height, false, 0);
      // The main stream's copy runs before the upload stream's, as a resource's initial data comes before its use.
      core.MainStream().Flush(FlushReason::CopyBetweenEngines);
      const u32 boxBytes = (c.box.right - c.box.left) * elementBytes;
      const std::vector<std::byte> data = RandomBoxInto(model, c.box, rowBytes, elementBytes, random);
      const UploadRecord record{&subresource, c.box, 0, data.data(), boxBytes, u32(data.size())};
      EXPECT_EQ(helper->StagedUpload(record, engine), HResult::Ok);
      core.Stream(engine)->Flush(FlushReason::CopyBetweenEngines);
      ASSERT_NO_FATAL_FAILURE(ExpectRows(*resource, model, rowBytes, c.height));
      device_.Call<LayerOp::DestroyResource>({resource});
    }
  }
  EXPECT_EQ(device_.TakeReportedErrors(), std::vector<HResult>());
  EXPECT_EQ(kernel_.TakeErrors(), std::vector<std::string>());
}

// Rows are copied upright on the upload engine: a copy that turns its destination is declined, and leaves it as it was.
TEST_P(UploadEngines, DeclineARowCopyThatTurnsItsDestination) {
  CoreDevice& core = device_.Device().Core();
  constexpr u32 kWidth = 16, kHeight = 8, kRowBytes = kWidth * 4;
  MipSize size{kWidth, kHeight, 1, kWidth, kHeight, 1};
  std::mt19937 random(5);
  std::array<Resource*, 2> made{};
  std::array<std::vector<std::byte>, 2> models;
  for (u32 i = 0; i < 2; ++i) {
    ResourceCreateRequest request =
        test::OneLevelRequest(size, ResourceDimension::Texture2D, BindFlag::ShaderResource, DxgiFormat::R8G8B8A8Unorm);
    made[i] = device_.Call<LayerOp::CreateResource>({&request});
    ASSERT_NE(made[i], nullptr);
    models[i].resize(kRowBytes * kHeight);
    for (std::byte& b : models[i]) b = std::byte(random() & 0xFF);
    made[i]->SubresourceAt(0).Upload({0, 0, 0, kWidth, kHeight, 1}, models[i].data(), kRowBytes, kRowBytes * kHeight,
                                     false, 0);
  }
  core.MainStream().Flush(FlushReason::CopyBetweenEngines);
  const ddi::Box whole{0, 0, 0, kWidth, kHeight, 1};
  BlitRecord record{.destination = &made[0]->SubresourceAt(0),
                    .destinationBox = whole,
                    .source = &made[1]->SubresourceAt(0),
                    .sourceBox = whole,
                    .flags = BlitRecordFlag::Copy,
                    .rotation = 3};
  EXPECT_FALSE(core.Blits()->CopyBox(record));
  core.Stream(EngineType::UploadCopy)->Flush(FlushReason::CopyBetweenEngines);
  ASSERT_NO_FATAL_FAILURE(ExpectRows(*made[0], models[0], kRowBytes, kHeight));
  record.rotation = 1;
  EXPECT_TRUE(core.Blits()->CopyBox(record));
  core.Stream(EngineType::UploadCopy)->Flush(FlushReason::CopyBetweenEngines);
  ASSERT_NO_FATAL_FAILURE(ExpectRows(*made[0], models[1], kRowBytes, kHeight));
  for (Resource* resource : made) device_.Call<LayerOp::DestroyResource>({resource});
  EXPECT_EQ(kernel_.TakeErrors(), std::vector<std::string>());
}

QOR_ON_EACH_CHIP(UploadEngines);

// Before the adapter reads its settings: a staging buffer of the main stream smaller than one row of the texture below.
// It is asked for less than the least that a staging buffer holds.
struct SmallStaging {
  SmallStaging() { SetSetting(&SettingsBlock::graphicsStagingBytes, "4096"); }
  ~SmallStaging() { platform::testing::ClearRegistry(); }
};

// Rows longer than the whole staging buffer are cut into columns, each staged and copied to its place in the row.
TEST(StagedUploads, RowsLongerThanTheStagingBufferArriveInColumns) {
  SmallStaging settings;
  Kernel kernel{DefaultChipProfile()};
  DriverLibrary library{DllMain, OpenAdapter12};
  Adapter adapter{library, kernel};
  LayeredDevice device{adapter};
  CoreDevice& core = device.Device().Core();
  ASSERT_EQ(core.CopyHelper().Buffer(EngineType::Main)->Size(), 65536u) << "the least";
  constexpr u32 kWidth = 8192, kHeight = 3, kElementBytes = 16, kRowBytes = kWidth * kElementBytes;
  MipSize size{kWidth, kHeight, 1, kWidth, kHeight, 1};
  ResourceCreateRequest request = test::OneLevelRequest(size, ResourceDimension::Texture2D, BindFlag::ShaderResource,
                                                        DxgiFormat::R32G32B32A32Float);
  Resource* resource = device.Call<LayerOp::CreateResource>({&request});
  ASSERT_NE(resource, nullptr);
  Subresource& subresource = resource->SubresourceAt(0);

  std::mt19937 random(5);
  std::vector<std::byte> model(u64(kRowBytes) * kHeight);
  for (std::byte& b : model) b = std::byte(random() & 0xFF);
  subresource.Upload({0, 0, 0, kWidth, kHeight, 1}, model.data(), kRowBytes, u32(model.size()), false, 0);
  // A box that starts inside a row and ends before its end.
  const ddi::Box box{5, 1, 0, 8000, 3, 1};
  const u32 boxBytes = (box.right - box.left) * kElementBytes;
  const std::vector<std::byte> data = RandomBoxInto(model, box, kRowBytes, kElementBytes, random);
  subresource.Upload(box, data.data(), boxBytes, u32(data.size()), false, 0);
  core.MainStream().Flush(FlushReason::Application);

  ASSERT_NO_FATAL_FAILURE(ExpectRows(*resource, model, kRowBytes, kHeight));
  device.Call<LayerOp::DestroyResource>({resource});
  EXPECT_EQ(device.TakeReportedErrors(), std::vector<HResult>());
  EXPECT_EQ(kernel.TakeErrors(), std::vector<std::string>());
}

}  // namespace
}  // namespace qor::host
