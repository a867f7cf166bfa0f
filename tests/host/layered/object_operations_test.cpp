// The core device's operations on resources, views and counters, called through the entry table as a layered runtime
// calls them, and checked by reading the resources back through maps.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <numeric>
#include <set>

#include "driver/device/capability_queries.h"
#include "driver/device/core_device.h"
#include "driver/device/resource.h"
#include "driver/device/resource_operations.h"
#include "driver/device/subresource.h"
#include "driver/device/view_object.h"
#include "driver/memory/stream/cmd_stream.h"
#include "driver/services/ddi_device.h"
#include "host/kernel/kernel.h"
#include "host/layered/layered_device.h"
#include "interface/kernel_escape.h"
#include "platform/posix/testing.h"
#include "tests/host/layered/layered_driver.h"
#include "tests/support/resource_requests.h"
#include "tests/support/setting_values.h"

namespace qor::host {
namespace {

constexpr u32 kSize = 16;
constexpr u32 kTexelBytes = 4;

struct ObjectOperations : testing::Test, LayeredDriver {
  void TearDown() override {
    views.clear();
    for (Resource* resource : resources) device.Call<LayerOp::DestroyResource>({resource});
  }

  Resource* Texture(u32 mips, u32 slices, Flags<BindFlag> bind = BindFlag::ShaderResource,
                    Flags<ResourceMiscFlag> misc = {}) {
    Vector<MipSize> sizes;
    BuildMipSizeList(slices, mips, kSize, kSize, 1, sizes);
    ResourceCreateRequest request{};
    request.mipSizes = sizes.begin();
    request.dimension = ResourceDimension::Texture2D;
    request.usage = ToUnderlying(ResourceUsage::Default);
    request.bindFlags = bind;
    request.miscFlags = misc;
    request.mipLevels = mips;
    request.arraySize = slices;
    request.format = DxgiFormat::R8G8B8A8Unorm;
    request.sampleCount = 1;
    request.runtimeHandle = 0x100 + resources.size();
    Resource* resource = device.Call<LayerOp::CreateResource>({&request});
    EXPECT_NE(resource, nullptr);
    resources.push_back(resource);
    return resource;
  }

  // 256 bytes that the CPU writes.
  Resource* DynamicVertexBuffer(u64 runtimeHandle = 0) {
    Vector<MipSize> sizes;
    BuildMipSizeList(1, 1, 256, 1, 1, sizes);
    ResourceCreateRequest request = test::OneLevelRequest(sizes[0], ResourceDimension::Buffer, BindFlag::VertexBuffer,
                                                          DxgiFormat::Unknown, ResourceUsage::Dynamic);
    request.cpuAccess = CpuAccess::Write;
    request.runtimeHandle = runtimeHandle;
    Resource* const buffer = device.Call<LayerOp::CreateResource>({&request});
    if (buffer) resources.push_back(buffer);
    return buffer;
  }

  u32 Side(const Resource& resource, u32 subresource) const {
    return resource.SubresourceAt(subresource).Layout().width;
  }

  // Every texel a different word.
  void Fill(Resource* resource, u32 subresource, u32 seed) {
    const u32 side = Side(*resource, subresource);
    std::vector<u32> texels(side * side);
    std::iota(texels.begin(), texels.end(), seed << 16);
    UpdateSubresourceArgs args{resource, subresource, nullptr, texels.data(), side * kTexelBytes, side * side * 4, 0};
    device.Call<LayerOp::UpdateSubresource>({&args});
  }

  std::vector<u32> Read(Resource* resource, u32 subresource) {
    const u32 side = Side(*resource, subresource);
    Mapping mapped{};
    device.Call<LayerOp::MapSubresource>({resource, subresource, ToUnderlying(MapType::Read), 0, &mapped});
    std::vector<u32> texels(side * side);
    if (!mapped.data) {
      ADD_FAILURE() << "not mapped";
      return texels;
    }
    for (u32 y = 0; y < side; ++y) {
      std::memcpy(&texels[y * side], static_cast<const std::byte*>(mapped.data) + y * mapped.rowPitch,
                  side * kTexelBytes);
    }
    device.Call<LayerOp::UnmapSubresource>({resource, subresource});
    return texels;
  }

  std::vector<Resource*> resources;
  std::vector<Owned<ViewObject>> views;
};

TEST(CopyBoxes, ABlockOfACompressedFormatIsFourTexelsOfAnother) {
  struct Case {
    ddi::Box source;
    u32 x, y;
    bool fromCompressed, toCompressed;
    ddi::Box expected;
  };
  const Case cases[] = {
      {{0, 0, 0, 16, 16, 1}, 2, 3, true, false, {2, 3, 0, 6, 7, 1}},
      {{0, 0, 0, 4, 4, 1}, 0, 0, false, true, {0, 0, 0, 16, 16, 1}},
      {{1, 2, 0, 5, 9, 2}, 3, 4, false, false, {3, 4, 0, 7, 11, 2}},
  };
  for (const Case& c : cases) {
    const ddi::Box box = CopyDestinationBox(c.source, c.x, c.y, 0, c.fromCompressed, c.toCompressed);
    EXPECT_EQ(std::memcmp(&box, &c.expected, sizeof(box)), 0) << box.right << " " << box.bottom;
  }
}

TEST_F(ObjectOperations, CopyResourceCopiesEverySubresourceInIndexOrder) {
  Resource* source = Texture(2, 3);
  Resource* destination = Texture(2, 3);
  for (u32 index = 0; index < 6; ++index) Fill(source, index, index + 1);
  device.Call<LayerOp::CopyResource>({destination, source});
  for (u32 index = 0; index < 6; ++index) EXPECT_EQ(Read(destination, index), Read(source, index)) << index;
}

// Within one subresource the copy reads the box as it was before the copy wrote any of it.
TEST_F(ObjectOperations, ARegionCopiedOverItselfReadsTheOldTexels) {
  struct Case {
    u32 x, y;
  };
  for (const Case& c : {Case{4, 4}, Case{8, 0}}) {
    Resource* texture = Texture(1, 1);
    Fill(texture, 0, 7);
    std::vector<u32> expected = Read(texture, 0);
    const std::vector<u32> before = expected;
    for (u32 y = 0; y < 8; ++y) {
      for (u32 x = 0; x < 8; ++x) expected[(c.y + y) * kSize + c.x + x] = before[y * kSize + x];
    }
    const ddi::Box box{0, 0, 0, 8, 8, 1};
    CopySubresourceRegionArgs args{texture, 0, c.x, c.y, 0, texture, 0, &box};
    device.Call<LayerOp::CopySubresourceRegion>({&args});
    EXPECT_EQ(Read(texture, 0), expected) << c.x << "," << c.y;
  }
}

TEST_F(ObjectOperations, UpdatesCopyOnlyTheirBox) {
  Resource* texture = Texture(1, 1);
  Fill(texture, 0, 1);
  std::vector<u32> expected = Read(texture, 0);
  const u32 patch[4] = {0xA, 0xB, 0xC, 0xD};
  const ddi::Box box{3, 5, 0, 5, 7, 1};
  UpdateSubresourceArgs args{texture, 0, &box, patch, 2 * kTexelBytes, 4 * kTexelBytes, 0};
  device.Call<LayerOp::UpdateSubresource>({&args});
  expected[5 * kSize + 3] = 0xA;
  expected[5 * kSize + 4] = 0xB;
  expected[6 * kSize + 3] = 0xC;
  expected[6 * kSize + 4] = 0xD;
  EXPECT_EQ(Read(texture, 0), expected);
}

// A clear without rectangles clears the view whole; one with a rectangle outside it clears nothing.
TEST_F(ObjectOperations, ClearViewClearsTheRectanglesOrTheWholeView) {
  Resource* target = Texture(1, 1, BindFlag::RenderTarget | BindFlag::ShaderResource);
  Fill(target, 0, 3);
  const std::vector<u32> before = Read(target, 0);
  views.push_back(MakeOwned<ViewObject>(device.Device().Core(), ViewKind::RenderTarget));
  ViewObject* view = views.back().get();
  const ViewRequest request{target, DxgiFormat::R8G8B8A8Unorm, ViewDimension::Texture2D, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(view->Init(request, 0), HResult::Ok);
  const float red[4] = {1, 0, 0, 1};
  const ddi::Rect outside{20, 20, 30, 30};
  device.Call<LayerOp::ClearView>({view, red, std::span(&outside, 1)});
  EXPECT_EQ(Read(target, 0), before);

  const ddi::Rect corner{0, 0, 2, 1};
  device.Call<LayerOp::ClearView>({view, red, std::span(&corner, 1)});
  std::vector<u32> expected = before;
  expected[0] = expected[1] = 0xFF0000FF;
  EXPECT_EQ(Read(target, 0), expected);

  device.Call<LayerOp::ClearView>({view, red, {}});
  EXPECT_EQ(Read(target, 0), std::vector<u32>(kSize * kSize, 0xFF0000FF));
}

// Before the adapter reads its settings, and cleared after the device is gone.
struct WithoutStateTracking {
  WithoutStateTracking() { SetSetting(&SettingsBlock::stateTrackingEnable, "0"); }
  ~WithoutStateTracking() { platform::testing::ClearRegistry(); }
};
struct UntrackedObjectOperations : WithoutStateTracking, ObjectOperations {};

// Without a state tracker a clear leaves a target that shaders read to be synchronised before they read it. The
// hazard operations synchronise what they name: the slices and mips of a view, or the whole resource.
TEST_F(UntrackedObjectOperations, ReadAfterWriteHazardsSynchroniseWhatTheyName) {
  CoreDevice& core = device.Device().Core();
  ASSERT_EQ(core.StateTracker(), nullptr);
  Resource* target = Texture(3, 2, BindFlag::RenderTarget | BindFlag::ShaderResource);
  for (u32 index = 0; index < target->SubresourceCount(); ++index) {
    Subresource& subresource = target->SubresourceAt(index);
    const ddi::Box whole = subresource.Layout().WholeBox();
    subresource.Clear({.boxes = &whole, .format = DxgiFormat::R8G8B8A8Unorm, .boxCount = 1});
  }
  target->SetStateFlag(ResourceStateFlag::WrittenSinceSync, true);
  const auto waiting = [target] {
    std::vector<u32> indices;
    for (u32 index = 0; index < target->SubresourceCount(); ++index) {
      if (target->SubresourceAt(index).StateFlags().Has(SubresourceFlag::NeedsSync)) indices.push_back(index);
    }
    return indices;
  };
  ASSERT_EQ(waiting(), (std::vector<u32>{0, 1, 2, 3, 4, 5}));

  // Mips 1 and 2 of slice 1 are subresources 3 × 1 + 1 and 3 × 1 + 2.
  views.push_back(MakeOwned<ViewObject>(core, ViewKind::ShaderResource));
  ViewObject* view = views.back().get();
  const ViewRequest request{target, DxgiFormat::R8G8B8A8Unorm, ViewDimension::Texture2D, 1, 2, 1, 1, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(view->Init(request, 0), HResult::Ok);
  device.Call<LayerOp::ShaderResourceViewReadAfterWriteHazard>({view, target});
  EXPECT_EQ(waiting(), (std::vector<u32>{0, 1, 2, 3}));
  EXPECT_TRUE(target->StateFlags().Has(ResourceStateFlag::WrittenSinceSync));

  device.Call<LayerOp::ResourceReadAfterWriteHazard>({target});
  EXPECT_TRUE(waiting().empty());
  EXPECT_FALSE(target->StateFlags().Has(ResourceStateFlag::WrittenSinceSync));
}

// A state tracker keeps what was written itself: the hazard operations leave it alone.
TEST_F(ObjectOperations, ReadAfterWriteHazardsAreTheTrackersWhereThereIsOne) {
  ASSERT_NE(device.Device().Core().StateTracker(), nullptr);
  Resource* target = Texture(1, 1, BindFlag::RenderTarget | BindFlag::ShaderResource);
  target->SetStateFlag(ResourceStateFlag::WrittenSinceSync, true);
  device.Call<LayerOp::ResourceReadAfterWriteHazard>({target});
  EXPECT_TRUE(target->StateFlags().Has(ResourceStateFlag::WrittenSinceSync));
}

// A copy into a linear surface in system memory runs on the copy stream once the main stream has done what it was
// given, here the clears of the sources, and signals its source's semaphore, which the main stream waits for after
// the next such copy.
TEST_F(ObjectOperations, CopiesIntoLinearSystemMemoryFollowTheMainStream) {
  CoreDevice& core = device.Device().Core();
  Resource* linear = Texture(1, 1, BindFlag::ShaderResource, ResourceMiscFlag::LinearSystemMemory);
  ASSERT_TRUE(core.SyncMode().IsOn());
  const struct {
    float colour[4];
    u32 texel;
  } clears[] = {{{1, 0, 0, 1}, 0xFF0000FF}, {{0, 1, 0, 1}, 0xFF00FF00}, {{0, 0, 1, 0}, 0x00FF0000}};
  for (const auto& clear : clears) {
    Resource* source = Texture(1, 1, BindFlag::RenderTarget | BindFlag::ShaderResource);
    views.push_back(MakeOwned<ViewObject>(core, ViewKind::RenderTarget));
    const ViewRequest request{source, DxgiFormat::R8G8B8A8Unorm, ViewDimension::Texture2D, 0, 1, 0, 1, 0, 0, 0, 0, 0,
                              0};
    ASSERT_EQ(views.back()->Init(request, 0), HResult::Ok);
    // Not the whole source, which a copy would take as a clear of its own.
    const ddi::Rect rows{0, 0, kSize, kSize - 1};
    device.Call<LayerOp::ClearView>({views.back().get(), clear.colour, std::span(&rows, 1)});
    device.Call<LayerOp::CopyResource>({linear, source});
    EXPECT_NE(source->SubresourceAt(0).SyncObjectSlot(), nullptr) << clear.texel;
    std::vector<u32> expected(kSize * kSize, clear.texel);
    std::fill(expected.end() - kSize, expected.end(), 0);
    EXPECT_EQ(Read(linear, 0), expected) << clear.texel;
  }
  EXPECT_TRUE(device.TakeReportedErrors().empty());
}

// Only discard and no-overwrite maps stay mapped; what they write is what a read map finds.
TEST_F(ObjectOperations, DynamicMapsServeOnlyDiscardAndNoOverwrite) {
  Resource* const buffer = DynamicVertexBuffer(0x300);
  ASSERT_NE(buffer, nullptr);

  Mapping mapped{};
  device.Call<LayerOp::MapDynamic>({buffer, 0, ToUnderlying(MapType::Read), 0, &mapped, nullptr});
  EXPECT_EQ(mapped.data, nullptr);
  device.Call<LayerOp::MapDynamic>({buffer, 0, ToUnderlying(MapType::WriteDiscard), 0, &mapped, nullptr});
  ASSERT_NE(mapped.data, nullptr);
  std::memset(mapped.data, 0x5A, 256);
  device.Call<LayerOp::UnmapDynamic>({buffer, 0});
  device.Call<LayerOp::MapSubresource>({buffer, 0, ToUnderlying(MapType::Read), 0, &mapped});
  ASSERT_NE(mapped.data, nullptr);
  EXPECT_EQ(static_cast<const u8*>(mapped.data)[255], 0x5A);
  device.Call<LayerOp::UnmapSubresource>({buffer, 0});
}

}  // namespace
}  // namespace qor::host

namespace qor::test {
// Sets a subresource flag that nothing in the driver sets, as a subresource that had it would be.
struct SubresourceFlagsAccess {
  static void Set(Subresource& subresource, SubresourceFlag flag) { subresource.flags_.Set(flag); }
};
}  // namespace qor::test

namespace qor::host {
namespace {

// A subresource that zeroes the padding of its discarded maps clears what lies past its width, whether the map stays
// mapped or not.
TEST_F(ObjectOperations, DiscardMapsZeroThePaddingWhereTheSubresourceAsks) {
  Vector<MipSize> sizes;
  BuildMipSizeList(1, 1, 8, 8, 1, sizes);
  ResourceCreateRequest request =
      test::OneLevelRequest(sizes[0], ResourceDimension::Texture2D, BindFlag::ShaderResource, DxgiFormat::R8G8B8A8Unorm,
                            ResourceUsage::Dynamic);
  request.cpuAccess = CpuAccess::Write;
  Resource* const buffer = device.Call<LayerOp::CreateResource>({&request});
  ASSERT_NE(buffer, nullptr);
  resources.push_back(buffer);
  Subresource& slice = buffer->SubresourceAt(0);
  const SubresourceLayout& layout = slice.Layout();
  ASSERT_GT(layout.size, layout.width);
  test::SubresourceFlagsAccess::Set(slice, SubresourceFlag::ZeroDiscardPadding);
  const auto padding = [&](const Mapping& mapped) {
    const auto* bytes = static_cast<const u8*>(mapped.data);
    return std::vector<u8>(bytes + layout.width, bytes + layout.size);
  };
  for (const bool stays : {true, false}) {
    Mapping mapped{};
    const auto map = [&] {
      if (stays) {
        device.Call<LayerOp::MapDynamic>({buffer, 0, ToUnderlying(MapType::WriteDiscard), 0, &mapped, nullptr});
      } else {
        device.Call<LayerOp::MapSubresource>({buffer, 0, ToUnderlying(MapType::WriteDiscard), 0, &mapped});
      }
      return mapped.data != nullptr;
    };
    const auto unmap = [&] {
      if (stays) {
        device.Call<LayerOp::UnmapDynamic>({buffer, 0});
      } else {
        device.Call<LayerOp::UnmapSubresource>({buffer, 0});
      }
    };
    // A discard takes the next slice of the resource's memory; the slices come round again.
    std::set<void*> written;
    bool cameRound = false;
    for (u32 i = 0; i < 64 && !cameRound; ++i) {
      ASSERT_TRUE(map());
      cameRound = written.contains(mapped.data);
      if (cameRound) {
        EXPECT_EQ(padding(mapped), std::vector<u8>(layout.size - layout.width)) << stays;
      } else {
        std::memset(mapped.data, 0x5A, layout.size);
        written.insert(mapped.data);
      }
      unmap();
    }
    EXPECT_TRUE(cameRound);
  }
}

// A discard map of memory that the GPU may still read gives a new slice. The caller that keeps the rename moves the
// subresource onto it when it applies it; without one the subresource moves at once.
TEST_F(ObjectOperations, ADynamicDiscardMapMovesTheSubresourceWhenItsRenameIsApplied) {
  Resource* const buffer = DynamicVertexBuffer();
  ASSERT_NE(buffer, nullptr);
  Subresource& slice = buffer->SubresourceAt(0);
  CmdStream& stream = device.Device().Core().MainStream();
  const auto discard = [&](RenameRecord* rename) {
    stream.AddAllocationReference(slice.Allocation(), {.kind = ReferenceKind::Image});
    Mapping mapped{};
    device.Call<LayerOp::MapDynamic>({buffer, 0, ToUnderlying(MapType::WriteDiscard), 0, &mapped, rename});
    EXPECT_NE(mapped.data, nullptr);
    device.Call<LayerOp::UnmapDynamic>({buffer, 0});
  };

  const u64 first = slice.GpuAddress();
  RenameRecord rename;
  discard(&rename);
  ASSERT_NE(rename.buffer, nullptr) << "the slice was busy";
  EXPECT_EQ(slice.GpuAddress(), first);
  ApplySubresourceRenameArgs apply{buffer, 0, &rename};
  device.Call<LayerOp::ApplySubresourceRename>({&apply});
  const u64 second = slice.GpuAddress();
  EXPECT_NE(second, first);

  discard(nullptr);
  EXPECT_NE(slice.GpuAddress(), second);
  EXPECT_EQ(device.TakeReportedErrors(), std::vector<HResult>());
}

// Before the adapter reads its settings, and cleared after the device is gone.
struct WithRecycling {
  WithRecycling() { SetSetting(&SettingsBlock::recycleCacheEnable, "1"); }
  ~WithRecycling() { platform::testing::ClearRegistry(); }
};
struct RecyclingObjectOperations : WithRecycling, ObjectOperations {};

// The memory of a resource that goes is kept for another one, but not the memory of a shared resource or a primary:
// their destruction gives back at once whatever is kept.
TEST_F(RecyclingObjectOperations, APrimaryOrASharedResourceGivesBackWhatIsKept) {
  const size_t before = kernel.LiveObjects().size();
  const auto make = [this](Flags<ResourceMiscFlag> misc) {
    Resource* resource = Texture(1, 1, BindFlag::ShaderResource, misc);
    resources.pop_back();
    return resource;
  };
  device.Call<LayerOp::DestroyResource>({make({})});
  EXPECT_GT(kernel.LiveObjects().size(), before) << "kept for the next resource";
  device.Call<LayerOp::DestroyResource>({make(ResourceMiscFlag::Shared)});
  EXPECT_EQ(kernel.LiveObjects().size(), before);
  EXPECT_TRUE(device.TakeReportedErrors().empty());
}

// A constant buffer takes its update, the subresource mode is switched in every subresource, and the display mode is
// set from the allocation of a subresource that the resource has.
TEST_F(ObjectOperations, TheSmallerResourceOperationsReachTheirSubresources) {
  MipSize size{256, 1, 1, 256, 1, 1};
  ResourceCreateRequest request = test::OneLevelRequest(size, ResourceDimension::Buffer, BindFlag::ConstantBuffer);
  Resource* constants = device.Call<LayerOp::CreateResource>({&request});
  ASSERT_NE(constants, nullptr);
  resources.push_back(constants);
  std::array<u32, 64> words;
  std::iota(words.begin(), words.end(), 5u);
  UpdateConstantBufferArgs update{{constants, 0, nullptr, words.data(), sizeof(words), sizeof(words), 0}};
  device.Call<LayerOp::UpdateConstantBuffer>({&update});
  Mapping mapped{};
  device.Call<LayerOp::MapSubresource>({constants, 0, ToUnderlying(MapType::Read), 0, &mapped});
  ASSERT_NE(mapped.data, nullptr);
  EXPECT_EQ(std::memcmp(mapped.data, words.data(), sizeof(words)), 0);
  device.Call<LayerOp::UnmapSubresource>({constants, 0});
  // A range past the buffer, or one that ends before it starts, is refused and writes nothing.
  for (const ddi::Box& box : {ddi::Box{128, 0, 0, 260, 1, 1}, ddi::Box{8, 0, 0, 4, 1, 1}}) {
    UpdateConstantBufferArgs outside{{constants, 0, &box, words.data(), sizeof(words), sizeof(words), 0}};
    device.Call<LayerOp::UpdateConstantBuffer>({&outside});
    EXPECT_EQ(device.TakeReportedErrors(), std::vector<HResult>{HResult::InvalidArg});
  }

  Resource* texture = Texture(2, 2);
  const auto inMode = [texture] {
    u32 count = 0;
    for (u32 i = 0; i < texture->SubresourceCount(); ++i) {
      count += texture->SubresourceAt(i).StateFlags().Has(SubresourceFlag::Mode);
    }
    return count;
  };
  device.Call<LayerOp::SetSubresourceMode>({texture, true});
  EXPECT_EQ(inMode(), 4u);
  device.Call<LayerOp::SetSubresourceMode>({texture, false});
  EXPECT_EQ(inMode(), 0u);

  EXPECT_EQ(device.Call<LayerOp::SetDisplayMode>({texture, 3}), HResult::Ok);
  EXPECT_EQ(device.Call<LayerOp::SetDisplayMode>({texture, 4}), HResult::InvalidArg);
  EXPECT_EQ(device.TakeKernelErrors(), std::vector<std::string>());
  EXPECT_TRUE(device.TakeReportedErrors().empty());
}

TEST_F(ObjectOperations, FlipsNeedSurfacesThatAgreeInWhatIsScannedOut) {
  Resource* first = Texture(1, 1);
  Resource* second = Texture(1, 1);
  bool supported = false;
  device.Call<LayerOp::CheckDirectFlipSupport>({first, second, 0, &supported});
  EXPECT_TRUE(supported);
  second->Desc().refreshDenominator = 2;
  device.Call<LayerOp::CheckDirectFlipSupport>({first, second, 0, &supported});
  EXPECT_FALSE(supported);
}

TEST_F(ObjectOperations, WithoutHardwareCountersThereAreNone) {
  CounterInfo info{};
  GetCounterInfoArgs counters{&info};
  EXPECT_EQ(device.Call<LayerOp::GetCounterInfo>({&counters}), HResult::Ok);
  EXPECT_EQ(info.parallelUnits, 1u);
}

// The hardware answers for its own counters, from the first device counter on, while counters are enabled and the
// caller gives room for both answers; otherwise nothing is written and nothing fails.
TEST_F(ObjectOperations, AsksTheHardwareAboutACounterOnlyWithRoomForBothAnswers) {
  constexpr u32 kUnset = 0xAAAA'AAAA, kFirstDeviceCounter = 0x6000'0000;
  u32 type = kUnset, active = kUnset;
  CheckCounterArgs check{.counter = kFirstDeviceCounter, .type = &type, .activeCounters = &active};
  EXPECT_EQ(device.Call<LayerOp::CheckCounter>({&check}), HResult::Ok);
  EXPECT_NE(type, kUnset);
  EXPECT_EQ(active, 0u);

  type = active = kUnset;
  check.counter = kFirstDeviceCounter - 1;
  EXPECT_EQ(device.Call<LayerOp::CheckCounter>({&check}), HResult::InvalidArg);
  CheckCounterArgs noActiveCount{.counter = kFirstDeviceCounter, .type = &type};
  EXPECT_EQ(device.Call<LayerOp::CheckCounter>({&noActiveCount}), HResult::Ok);
  EXPECT_EQ(type, kUnset);
  EXPECT_EQ(device.Device().Core().CoreDevice::CheckHardwareCounter(check), HResult::Ok);
  EXPECT_EQ(type, kUnset) << "the core device has no counters to describe";
}

TEST_F(ObjectOperations, RefusesSubresourcesThatAResourceLacks) {
  Resource* texture = Texture(1, 1);
  Mapping mapped{reinterpret_cast<void*>(1), 1, 1};
  device.Call<LayerOp::MapSubresource>({texture, 1, ToUnderlying(MapType::Read), 0, &mapped});
  EXPECT_EQ(mapped.data, nullptr);
  const ddi::Box box{0, 0, 0, 1, 1, 1};
  CopySubresourceRegionArgs copy{texture, 0, 0, 0, 0, texture, 9, &box};
  device.Call<LayerOp::CopySubresourceRegion>({&copy});
  EXPECT_EQ(device.TakeReportedErrors(), (std::vector{HResult::InvalidArg, HResult::InvalidArg}));
  EnableSiblingDeviceArgs sibling{1};
  EXPECT_EQ(device.Call<LayerOp::EnableSiblingDevice>({&sibling}), HResult::InvalidArg);
}

// The display hears of the first primary and of the last one's end, and of nothing in between.
TEST_F(ObjectOperations, OnlyTheFirstAndTheLastPrimaryReachTheDisplay) {
  std::vector<u32> announced;
  kernel.SetEscapeHandler([&](EscapeCode code, std::span<std::byte> payload) {
    if (code == EscapeCode::AnnouncePrimary) {
      u32 value = 0;
      std::memcpy(&value, &payload[offsetof(AnnouncePrimaryEscape, value)], sizeof(value));
      announced.push_back(value);
    }
    return HResult::Ok;
  });
  const PrimaryDesc primary{PrimaryFlag::Optional, 0, kSize, kSize, DxgiFormat::R8G8B8A8Unorm, 60, 1, 0, 1, 0};
  auto createPrimary = [&] {
    Vector<MipSize> sizes;
    BuildMipSizeList(1, 1, kSize, kSize, 1, sizes);
    ResourceCreateRequest request{};
    request.mipSizes = sizes.begin();
    request.dimension = ResourceDimension::Texture2D;
    request.primary = &primary;
    request.bindFlags = BindFlag::RenderTarget | BindFlag::Present;
    request.mipLevels = request.arraySize = request.sampleCount = 1;
    request.format = DxgiFormat::R8G8B8A8Unorm;
    request.runtimeHandle = 0x200;
    return device.Call<LayerOp::CreateResource>({&request});
  };
  Resource* first = createPrimary();
  Resource* second = createPrimary();
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(announced, std::vector<u32>{1});
  device.Call<LayerOp::DestroyResource>({first});
  EXPECT_EQ(announced, std::vector<u32>{1});
  device.Call<LayerOp::DestroyResource>({second});
  EXPECT_EQ(announced, (std::vector<u32>{1, 0}));
}

}  // namespace
}  // namespace qor::host
