// A core device whose blit client has a context on the main stream and one on a copy stream, and memory to work on.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "driver/blit/core/blit_device.h"
#include "driver/blit/hwl/engine_context.h"
#include "driver/device/blit_client/blit_client.h"
#include "driver/memory/gpu_allocation.h"
#include "driver/memory/stream/cmd_stream.h"
#include "driver/services/settings/settings_block.h"
#include "tests/support/core_fixture.h"

namespace qor::test {

// The largest alignment of the tiled and multisampled layouts that the tests describe in a buffer.
constexpr u32 kSurfaceAlignment = 0x40000;

// GPU memory full of noise, and a model of what it should hold.
struct ModelledBuffer {
  ModelledBuffer(CoreDevice& core, u32 size, u32 seed)
      : allocation(CreateAllocation(
            core.Memory(), {size, kSurfaceAlignment, AllocationFlag::CpuVisible, {MemorySegment::SystemUncached}})),
        model(size) {
    for (u8& byte : model) byte = u8((seed = seed * 1664525 + 1013904223) >> 24);
    std::memcpy(allocation->Map(), model.data(), size);
    allocation->Unmap();
  }

  BlitMemory Memory() const { return {allocation.get(), allocation->GetGpuAddress()}; }

  // Mapping waits for the GPU.
  ::testing::AssertionResult Matches() const {
    const u8* bytes = static_cast<const u8*>(allocation->Map());
    const auto wrong = std::mismatch(model.begin(), model.end(), bytes).first;
    allocation->Unmap();
    if (wrong == model.end()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "byte " << wrong - model.begin() << " differs: " << u32(*wrong)
                                         << " expected, " << u32(bytes[wrong - model.begin()]) << " found";
  }

  AllocationPtr allocation;
  std::vector<u8> model;
};

constexpr u32 kSurfaceOffset = 0x1000;  // guard bytes before the surface
constexpr u32 kSurfaceBytes = 0x40000;  // room for the padding of tiled and multisampled layouts

// A linear surface in noise, and a model of its bytes.
struct ModelledSurface {
  ModelledSurface(CoreDevice& core, const BlitDevice& library, BlitFormat format, u32 width, u32 height, u32 seed)
      : buffer(core, kSurfaceOffset * 2 + kSurfaceBytes, seed), info(*library.Formats().Find(format)) {
    constexpr u32 kPitchAlignment = 64;
    surface = {.memory = buffer.Memory() + kSurfaceOffset,
               .width = width,
               .height = height,
               .pitch = (width + kPitchAlignment - 1) / kPitchAlignment * kPitchAlignment,
               .alignedHeight = (height + 7) / 8 * 8,
               .sampleCount = 1,
               .format = format,
               .tileIndex = library.Tiling().FindLinearTileIndex()};
  }

  u8* Element(u32 x, u32 y) {
    return &buffer.model[kSurfaceOffset + (u64{y} * surface.pitch + x) * info.ElementBytes()];
  }
  // Of the model's bytes.
  void CopyFrom(ModelledSurface& source, const BlitRect& from, i32 x, i32 y) {
    for (i32 row = 0; row < i32(from.Height()); ++row)
      std::memcpy(Element(x, y + row), source.Element(from.x0, from.y0 + row), from.Width() * info.ElementBytes());
  }
  void Upload() {
    std::memcpy(buffer.allocation->Map(), buffer.model.data(), buffer.model.size());
    buffer.allocation->Unmap();
  }
  void Pack(const BlitRect& rect, const BlitColor& color) {
    for (i32 y = rect.y0; y < rect.y1; ++y) {
      for (i32 x = rect.x0; x < rect.x1; ++x) info.Pack(color, 0, Element(x, y));
    }
  }

  ModelledBuffer buffer;
  const BlitFormatInfo& info;
  BlitSurface surface;
};

class BlitTest : public ::testing::TestWithParam<host::ChipProfile> {
 protected:
  void SetUp() override {
    ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
    if (!Core().Stream(EngineType::ExtraCopy)) {
      ASSERT_EQ(Core().CreateStream(EngineType::ExtraCopy, StreamKind::Copy), HResult::Ok);
    }
    ASSERT_EQ(Client().CreateEngineContext(BlitEngineSlot::ExtraCopy, nullptr, Core().Stream(EngineType::ExtraCopy)),
              HResult::Ok);
  }
  void TearDown() override { EXPECT_TRUE(driver.reportedErrors.empty()); }

  static BlitEngineSlot SlotFor(BlitPath path) {
    return path == BlitPath::CopyEngine ? BlitEngineSlot::ExtraCopy : BlitEngineSlot::Main;
  }
  CoreDevice& Core() { return driver.Core(); }
  BlitClient& Client() { return *Core().Blits(); }
  BlitDevice& Library() { return *Client().Library(); }
  BlitEngineContext& Engine(BlitPath path = BlitPath::Draw) { return *Client().Context(SlotFor(path)); }

  // Draws the half-sized level of a volume of 4 x 4 x 4 texels through `library`, and checks every texel. Each block of
  // 2 x 2 x 2 texels holds one value, which the filtered level keeps unchanged.
  void HalveAVolume(BlitDevice& library, BlitEngineContext& engine, BlitFormat format, u32 seed) {
    constexpr u32 kSize = 4;
    ModelledSurface volume(Core(), library, format, kSize, kSize, seed),
        half(Core(), library, format, kSize / 2, kSize / 2, seed + 1);
    volume.surface.depth = volume.surface.alignedHeight = kSize;
    half.surface.depth = half.surface.alignedHeight = kSize / 2;
    const auto value = [](u32 x, u32 y, u32 z) -> BlitColor {
      return {float(x / 2) / 8, float(y / 2) / 4, float(z / 2) / 2 + 0.125f, 1};
    };
    for (u32 z = 0; z < kSize; ++z) {
      for (u32 y = 0; y < kSize; ++y) {
        for (u32 x = 0; x < kSize; ++x) volume.info.Pack(value(x, y, z), 0, volume.Element(x, y + z * kSize));
      }
    }
    volume.Upload();
    for (u32 z = 0; z < kSize / 2; ++z) {
      for (u32 y = 0; y < kSize / 2; ++y) {
        for (u32 x = 0; x < kSize / 2; ++x)
          half.info.Pack(value(2 * x, 2 * y, 2 * z), 0, half.Element(x, y + z * kSize / 2));
      }
    }
    const std::array<BlitSurface, 2> surfaces{volume.surface, half.surface};
    ASSERT_EQ(library.GenerateMips(engine, {.flags = BlitMipFlag::Bilinear, .levelCount = 2, .surfaces = surfaces}),
              BlitResult::Ok);
    EXPECT_TRUE(half.buffer.Matches());
  }

  // Lays `samples` out in the first thin 2D tiling with four samples, and clears it by drawing to `kSampleColor`.
  static constexpr BlitColor kSampleColor{0.2f, 0.4f, 0.6f, 1};
  void ClearFourSamples(ModelledSurface& samples) {
    const BlitTiling& tiling = Library().Tiling();
    i32 index = 0;
    while (tiling.HasEntry(index) &&
           (tiling.Entry(index).arrayMode != ArrayMode::Thin2D || tiling.Entry(index).microType != MicroTileType::Thin))
      ++index;
    ASSERT_TRUE(tiling.HasEntry(index));
    samples.surface.tileIndex = index;
    samples.surface.sampleCount = 4;
    BlitRect whole = samples.surface.Extent();
    BlitOperation clear = Library().NewOperation(Engine(), BlitKind::Fill);
    clear.flags |= BlitFlag::ClearColor;
    clear.clearColor = kSampleColor;
    clear.sampleCount = 4;
    clear.targets = {&samples.surface, 1};
    clear.destRects = {&whole, 1};
    ASSERT_EQ(Client().Execute(clear), BlitResult::Ok);
  }

  CoreDriver driver{GetParam()};
};

#define QOR_ON_EVERY_CHIP(Suite)                                                                   \
  INSTANTIATE_TEST_SUITE_P(                                                                        \
      Chips, Suite, ::testing::ValuesIn(host::ChipProfiles().begin(), host::ChipProfiles().end()), \
      [](const auto& chip) { return std::to_string(chip.param.family) + "_" + std::to_string(chip.param.revision); })

}  // namespace qor::test
