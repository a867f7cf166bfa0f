// The hidden counter of an unordered-access buffer view through the layered client on every chip: the count lives on
// the chip while the view is bound, and goes on from where it was when a command buffer ends between dispatches.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>
#include <vector>

#include "driver/device/resource.h"
#include "driver/device/view_object.h"
#include "host/layered/layered_device.h"
#include "tests/host/layered/layered_fixture.h"
#include "tests/support/driver_fixture.h"

namespace qor::host {
namespace {

// counted_slots runs one group of 8 lanes; each takes a slot and writes its number, plus one, into it.
constexpr u32 kLanes = 8;
constexpr u32 kSlots = 4 * kLanes;

class UavCounters : public LayeredDeviceTest {
 protected:
  ~UavCounters() override {
    DestroyAll();
    EXPECT_EQ(device_.TakeReportedErrors(), std::vector<HResult>());
  }

  void SetUp() override {
    const MipSize size{kSlots * 4, 1, 1, kSlots * 4, 1, 1};
    ResourceCreateRequest request{};
    request.mipSizes = &size;
    request.usage = ToUnderlying(ResourceUsage::Default);
    request.mipLevels = request.arraySize = 1;
    request.dimension = ResourceDimension::Buffer;
    request.bindFlags = BindFlag::UnorderedAccess;
    request.structureStride = 4;
    buffer_ = CreateResource(request);
    ASSERT_NE(buffer_, nullptr);
    const u32 flags = ToUnderlying(ViewFlag::UnorderedAccess) | ToUnderlying(ViewFlag::AlwaysRebind);
    view_ = View(ViewKind::RenderTarget,
                 {buffer_, DxgiFormat::Unknown, ViewDimension::Buffer, 0, 1, 0, 1, 0, kSlots, flags, 0, 0, 0});
    ShaderObject* shader = MakeShader<LayerOp::CreateComputeShader>("host/layered/counted_slots.cs.dxbc");
    ASSERT_TRUE(view_ && shader);
    device_.Call<LayerOp::SetComputeShader>({shader});
    undo_.push_back([this] {
      ViewObject* none = nullptr;
      u32 keep = ~0u;
      device_.Call<LayerOp::SetComputeUnorderedAccessViews>({0, std::span(&none, 1), &keep});
      device_.Call<LayerOp::SetComputeShader>({nullptr});
    });
  }

  void Bind(u32 initialCount) {
    device_.Call<LayerOp::SetComputeUnorderedAccessViews>({0, std::span(&view_, 1), &initialCount});
  }
  void Dispatch() { device_.Call<LayerOp::Dispatch>({1, 1, 1}); }
  void Flush() { device_.Call<LayerOp::Flush>({0}); }

  std::vector<u32> Slots() {
    Flush();
    Mapping mapped;
    device_.Call<LayerOp::MapSubresource>({buffer_, 0, ToUnderlying(MapType::Read), 0, &mapped});
    std::vector<u32> slots(kSlots);
    if (mapped.data) std::memcpy(slots.data(), mapped.data, sizeof(u32) * kSlots);
    device_.Call<LayerOp::UnmapSubresource>({buffer_, 0});
    return slots;
  }

  // Slots [first, first + count) hold their numbers plus one, the rest 0.
  static std::vector<u32> Taken(u32 first, u32 count) {
    std::vector<u32> slots(kSlots);
    std::iota(slots.begin() + first, slots.begin() + first + count, first + 1);
    return slots;
  }

  Resource* buffer_ = nullptr;
  ViewObject* view_ = nullptr;
};

TEST_P(UavCounters, CountOnAcrossTheEndOfACommandBuffer) {
  Bind(3);
  Dispatch();
  Flush();
  Dispatch();
  Flush();
  Flush();
  Dispatch();
  EXPECT_EQ(Slots(), Taken(3, 3 * kLanes));
}

// Bound again with the count kept, the view goes on; with a count given, it starts there.
TEST_P(UavCounters, KeepTheirCountWhenBoundAgainUnlessOneIsGiven) {
  Bind(0);
  Dispatch();
  Bind(~0u);
  Dispatch();
  Bind(2 * kLanes);
  Dispatch();
  EXPECT_EQ(Slots(), Taken(0, 3 * kLanes));
}

QOR_ON_EACH_CHIP(UavCounters);

}  // namespace
}  // namespace qor::host
