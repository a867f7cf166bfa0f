// Creating resources through the layered client: what fails is reported to the runtime only where it sees the request.
#include <gtest/gtest.h>

#include <cstring>

#include "driver/device/core_device.h"
#include "driver/device/resource.h"
#include "driver/memory/gpu_allocation.h"
#include "driver/services/ddi_device.h"
#include "driver/services/heap_blocks.h"
#include "driver/services/settings/settings_block.h"
#include "host/kernel/kernel.h"
#include "host/layered/layered_device.h"
#include "interface/allocation_escapes.h"
#include "interface/kernel_escape.h"
#include "tests/host/layered/layered_driver.h"
#include "tests/support/core_fixture.h"
#include "tests/support/resource_requests.h"

namespace qor::host {
namespace {

// Googletest builds a new fixture for each test, so a test may change `size` or the device without
// touching the next one. Within one test such changes last until they are undone.
struct ResourceCreation : testing::Test, LayeredDriver {
  // Builds the request that the tests start from, using `size` as it stands at the call. Callers
  // then change just the fields their case is about.
  ResourceCreateRequest Texture() const {
    ResourceCreateRequest request =
        test::OneLevelRequest(size, ResourceDimension::Texture2D, BindFlag::ShaderResource, DxgiFormat::R8G8B8A8Unorm);
    return request;
  }

  // Sends the request through the layered interface instead of calling the driver's creation code
  // directly. Failure comes back as null, and the error, if one was reported, has to be fetched
  // with TakeReportedErrors. The pointer is raw: the tests hand it back through DestroyResource.
  Resource* Create(const ResourceCreateRequest& request) { return device.Call<LayerOp::CreateResource>({&request}); }

  MipSize size{64, 64, 1, 64, 64, 1};
};

TEST_F(ResourceCreation, CreatesATextureWithMemoryBehindEverySubresource) {
  ResourceCreateRequest request = Texture();
  // A handle other than zero marks a request that the runtime sees. A failure here would therefore
  // be reported, which gives the check for an empty error list its meaning.
  request.runtimeHandle = 5;
  Resource* resource = Create(request);
  ASSERT_NE(resource, nullptr);
  EXPECT_TRUE(device.TakeReportedErrors().empty());
  const Subresource& subresource = resource->SubresourceAt(0);
  ASSERT_NE(subresource.Allocation(), nullptr);
  // 64 texels of 4 bytes make 256 bytes, the least a row can take. The pitch may be larger through
  // alignment, so the test sets only a lower bound.
  EXPECT_GE(subresource.Layout().rowPitch, 64u * 4);
  EXPECT_EQ(subresource.GpuAddress(), subresource.Allocation()->GetGpuAddress() + subresource.Layout().offset);
  device.Call<LayerOp::DestroyResource>({resource});
}

// Four mip levels of three slices in one allocation: the slices of a level lie together.
TEST_F(ResourceCreation, PlacesTheSlicesOfALevelTogetherInOneAllocation) {
  // 4 levels times 3 slices need 12 entries. All are 64 by 64, so the levels do not shrink; the
  // test looks at order and offsets, not at sizes. The request holds only a pointer to them, so
  // the vector must live until Create returns.
  std::vector<MipSize> sizes(12, size);
  ResourceCreateRequest request = Texture();
  request.mipSizes = sizes.data();
  request.mipLevels = 4;
  request.arraySize = 3;
  Resource* resource = Create(request);
  ASSERT_NE(resource, nullptr);
  const std::vector<u32> order(resource->Desc().subresourceOrder.begin(), resource->Desc().subresourceOrder.end());
  // A subresource's index is its level plus 4 times its slice. Level 0 of slices 0, 1 and 2 is
  // thus 0, 4, 8, and level 1 is 1, 5, 9. The order in memory runs by level although the indices
  // run by slice.
  EXPECT_EQ(order, (std::vector<u32>{0, 4, 8, 1, 5, 9, 2, 6, 10, 3, 7, 11}));
  // Holds the end of the previous subresource during the walk. Each one must start there or later:
  // gaps for alignment are allowed, overlaps are not.
  u64 offset = 0;
  for (u32 index : order) {
    const Subresource& subresource = resource->SubresourceAt(index);
    EXPECT_EQ(subresource.Allocation(), resource->SubresourceAt(0).Allocation());
    EXPECT_GE(subresource.Layout().offset, offset) << index;
    offset = subresource.Layout().offset + subresource.Layout().size;
  }
  device.Call<LayerOp::DestroyResource>({resource});
}

// A request without sizes cannot be laid out: the runtime hears of it where it asked, and never for a tiled resource.
TEST_F(ResourceCreation, ReportsAFailureOnceAndOnlyForWhatTheRuntimeSees) {
  struct Case {
    const char* name;
    u64 runtimeHandle;
    Flags<ResourceMiscFlag> misc;
    // The whole list is compared, so a second report of the same failure would fail the test just
    // as a missing one would.
    std::vector<HResult> reported;
  };
  const Case cases[] = {
      {"internal", 0, {}, {}},
      {"runtime", 5, {}, {HResult::InvalidArg}},
      {"tiled runtime", 5, ResourceMiscFlag::Tiled, {}},
  };
  for (const Case& c : cases) {
    ResourceCreateRequest request = Texture();
    // The one thing wrong with the request in each row. The handle and the tiled flag do not cause
    // the failure, they only decide whether it is reported.
    request.mipSizes = nullptr;
    request.runtimeHandle = c.runtimeHandle;
    request.miscFlags = c.misc;
    EXPECT_EQ(Create(request), nullptr) << c.name;
    // Taking the errors also empties the list. Otherwise the InvalidArg of the "runtime" row would
    // still be there when the tiled row expects none.
    EXPECT_EQ(device.TakeReportedErrors(), c.reported) << c.name;
  }
}

TEST_F(ResourceCreation, RefusesToReopenWithoutASource) {
  ResourceCreateRequest request = Texture();
  // The sizes stay valid here, so the refusal comes from the open flag alone. The test sets no
  // runtime handle, yet it expects the error to be reported.
  request.openFlags = OpenFlag::Reopened;
  EXPECT_EQ(Create(request), nullptr);
  EXPECT_EQ(device.TakeReportedErrors(), std::vector{HResult::InvalidArg});
}

TEST_F(ResourceCreation, DestroyingNothingDoesNothing) {
  device.Call<LayerOp::DestroyResource>({nullptr});
  EXPECT_TRUE(device.TakeReportedErrors().empty());
}

// Where a resource's memory may live follows from its usage, its bindings and the settings, preferred first.
TEST_F(ResourceCreation, ChoosesMemorySegmentsByUsageAndBinding) {
  struct Case {
    const char* name;
    ResourceDimension dimension;
    ResourceUsage usage;
    Flags<BindFlag> bind;
    Flags<CpuAccess> cpu;
    // Kept as plain bits so that a row can give any value; the loop turns them into flags with
    // FromBits.
    u32 createFlags;
    // The words read as one hex digit for each segment: 0x43 names two and 0x4 just one. Order
    // counts too, since 0x4312 and 0x4321 hold the same four digits but state different
    // preferences.
    u32 segments;
  };
  const Case cases[] = {
      {"target texture",
       ResourceDimension::Texture2D,
       ResourceUsage::Default,
       BindFlag::RenderTarget | BindFlag::ShaderResource,
       {},
       0,
       0x4312},
      {"vertex buffer", ResourceDimension::Buffer, ResourceUsage::Default, BindFlag::VertexBuffer, {}, 0, 0x4321},
      {"dynamic constants", ResourceDimension::Buffer, ResourceUsage::Dynamic, BindFlag::ConstantBuffer,
       CpuAccess::Write, 0, 0x43},
      {"staging read", ResourceDimension::Texture2D, ResourceUsage::Staging, {}, CpuAccess::Read, 0, 0x4},
      {"staging write", ResourceDimension::Texture2D, ResourceUsage::Staging, {}, CpuAccess::Write, 0, 0x3},
      // The kernel-mode driver patches where these lie, so it chooses among fewer places.
      {"kernel-notified, local",
       ResourceDimension::Texture2D,
       ResourceUsage::Default,
       BindFlag::ShaderResource,
       {},
       0x40,
       0x1},
      {"kernel-notified, system",
       ResourceDimension::Texture2D,
       ResourceUsage::Default,
       BindFlag::ShaderResource,
       {},
       0x80,
       0x3},
      {"segments from the setting",
       ResourceDimension::Texture2D,
       ResourceUsage::Default,
       BindFlag::ShaderResource,
       {},
       0x8000,
       0x12},
  };
  for (const Case& c : cases) {
    ResourceCreateRequest request = Texture();
    if (c.dimension == ResourceDimension::Buffer) {
      // A buffer is described as one row, 256 wide, with no format. `size` is a member and keeps
      // this value for the rows that follow, so the textures after the first buffer are 256 by 1.
      // The segment word is all that is compared.
      size = {256, 1, 1, 256, 1, 1};
      request.format = DxgiFormat::Unknown;
    }
    request.dimension = c.dimension;
    // The request's usage is a plain integer, not the enum, because bits such as kUsageTrimmable
    // are combined with it in the same field.
    request.usage = ToUnderlying(c.usage);
    request.bindFlags = c.bind;
    request.cpuAccess = c.cpu;
    request.createFlags = Flags<CreateFlag>::FromBits(c.createFlags);
    Resource* resource = Create(request);
    // ASSERT leaves the test at once, which is needed because the next lines use the pointer.
    ASSERT_NE(resource, nullptr) << c.name;
    EXPECT_EQ(resource->SegmentWord(), c.segments) << c.name;
    device.Call<LayerOp::DestroyResource>({resource});
  }
}

// Memory that the kernel may trim is left to the application to make resident; other memory is made resident at once.
TEST_F(ResourceCreation, LeavesTrimmableMemoryToTheApplicationToMakeResident) {
  for (const bool trimmable : {false, true}) {
    ResourceCreateRequest request = Texture();
    if (trimmable) request.usage |= kUsageTrimmable;
    Resource* resource = Create(request);
    ASSERT_NE(resource, nullptr);
    // Asks the simulated kernel by handle right after creation, before anything else could have
    // made the memory resident. The answer therefore shows what creation itself did.
    EXPECT_EQ(kernel.IsResident(resource->SubresourceAt(0).Allocation()->GetKernelHandle()), !trimmable) << trimmable;
    device.Call<LayerOp::DestroyResource>({resource});
  }
}

// The kernel-mode driver hears once of a kernel-notified resource's destruction, by its first allocation.
TEST_F(ResourceCreation, TellsTheKernelOfAKernelNotifiedResourceOnceWhenItGoes) {
  std::vector<KernelHandle> told;
  // Sees every escape the driver sends, so codes other than the announcement are answered with Ok
  // and otherwise ignored. The payload is raw bytes and is copied into a typed object, which
  // avoids any demand on its alignment.
  kernel.SetEscapeHandler([&](EscapeCode code, std::span<std::byte> payload) {
    if (code != EscapeCode::AnnounceForeign) return HResult::Ok;
    AnnounceForeignEscape escape;
    std::memcpy(&escape, payload.data(), sizeof(escape));
    EXPECT_EQ(escape.count, 1u);
    told.push_back(escape.allocation);
    return HResult::Ok;
  });
  size = {64, 64, 1, 64, 64, 1};
  const std::array<MipSize, 3> slices{size, size, size};
  ResourceCreateRequest request = Texture();
  request.mipSizes = slices.data();
  // Three slices give three subresources, so a driver that announced each subresource would be
  // caught by the comparison with a single handle.
  request.arraySize = 3;
  request.createFlags = CreateFlag::KernelNotified6;
  Resource* resource = Create(request);
  ASSERT_NE(resource, nullptr);
  // Read before the destruction, because neither the resource nor its allocation may be used
  // afterwards.
  const KernelHandle first = resource->SubresourceAt(0).Allocation()->GetKernelHandle();
  // Creation alone must not announce anything; the one message belongs to the destruction.
  EXPECT_TRUE(told.empty());
  device.Call<LayerOp::DestroyResource>({resource});
  EXPECT_EQ(told, std::vector{first});
  // The handler refers to `told`, a local of this test. Left in place, it would write to a dead
  // vector if an escape were sent while the fixture is torn down.
  kernel.SetEscapeHandler(nullptr);
}

// A block that the Direct3D 12 objects attach goes last, once the subresources have given their memory back.
TEST_F(ResourceCreation, DestroyTheSideBlockOfTheDirect3D12ObjectsAfterTheSubresources) {
  // Writes down when it is told to destroy itself and when it is freed, so that the order of the
  // two can be compared. It holds references, so the event list must outlive the block and the
  // resource must still be readable during Destroy.
  struct Block : ResourceSideBlock {
    Block(const Resource& resource, std::vector<std::string>& events) : resource(resource), events(events) {}
    ~Block() override { events.push_back("freed"); }
    // Records the subresource count at the moment of the call. A count of 0 proves that the
    // subresources had already gone, while the resource object itself was still there to be asked.
    void Destroy() override { events.push_back("destroyed with " + std::to_string(resource.SubresourceCount())); }
    const Resource& resource;
    std::vector<std::string>& events;
  };
  std::vector<std::string> events;
  Resource* resource = Create(Texture());
  ASSERT_NE(resource, nullptr);
  // Ownership passes to the resource. The "freed" event therefore comes from the resource's own
  // destruction and not from this test.
  resource->AttachSideBlock(MakeOwned<Block>(*resource, events));
  ASSERT_NE(resource->SideBlock(), nullptr);
  device.Call<LayerOp::DestroyResource>({resource});
  EXPECT_EQ(events, (std::vector<std::string>{"destroyed with 0", "freed"}));
}

// The subresources lie in one block behind their pointers: by default every layout record before the objects, beside
// its object where the settings pair them, and with the objects from a line of 64 bytes where they align them. A
// re-opened resource may lay its subresources over its source's records.
TEST_F(ResourceCreation, PlaceTheSubresourcesAndTheirRecordsInOneBlock) {
  // The settings are handed out as const. The test writes to the very object that the driver
  // reads, so each change affects the creations that follow and is undone at the end.
  SettingsBlock& settings = const_cast<SettingsBlock&>(Core().Settings());
  const std::array<MipSize, 3> slices{size, size, size};
  ResourceCreateRequest request = Texture();
  request.mipSizes = slices.data();
  request.arraySize = 3;
  request.usage |= kUsageSharesSource;
  // Addresses are compared as integers because records and objects have different types, and
  // subtracting pointers is defined only within one array.
  const auto address = [](const auto& object) { return reinterpret_cast<uintptr_t>(&object); };
  // Only the first element spells out std::pair. The list takes its type from it, and the bare
  // braces after it are converted to that type.
  for (const auto& [paired, aligned] : {std::pair(false, false), {true, false}, {false, true}, {true, true}}) {
    SCOPED_TRACE(testing::Message() << "paired " << paired << ", aligned " << aligned);
    settings.interleaveSubresourceRecords = paired;
    settings.alignSubresources = aligned;
    Resource* resource = Create(request);
    ASSERT_NE(resource, nullptr);
    ASSERT_EQ(resource->SubresourceCount(), 3u);
    std::array<uintptr_t, 3> records{}, objects{};
    for (u32 i = 0; i < 3; ++i) {
      records[i] = address(resource->SubresourceAt(i).Layout());
      objects[i] = address(resource->SubresourceAt(i));
      EXPECT_EQ(resource->SubresourceAt(i).Layout().slice, i);
    }
    // The distance between neighbouring records, measured and not assumed, since it depends on
    // whether an object lies between them.
    const uintptr_t recordStride = records[1] - records[0];
    EXPECT_EQ(records[2] - records[1], recordStride);
    EXPECT_EQ(objects[2] - objects[1], objects[1] - objects[0]);
    if (paired) {
      // The object follows its record at the record's size rounded up to the heap's alignment: a
      // record of 40 bytes with an alignment of 16 would put it 48 bytes on. Record and object
      // then repeat as a pair, so both kinds have the same stride.
      EXPECT_EQ(objects[0], records[0] + AlignUp(sizeof(SubresourceLayout), kDriverHeapAlignment));
      EXPECT_EQ(objects[1] - objects[0], recordStride);
    } else {
      // Unpaired, the first object must come after the last record, and the records are packed
      // with nothing but alignment between them.
      EXPECT_GT(objects[0], records[2]);
      EXPECT_EQ(recordStride, AlignUp(sizeof(SubresourceLayout), kDriverHeapAlignment));
      // Checks the first object only. The others follow at an even stride, which the test compares
      // above but does not require to be a multiple of 64.
      if (aligned) {
        EXPECT_EQ(objects[0] % 64, 0u);
      }
    }
    ResourceCreateRequest reopen = request;
    reopen.mipSizes = slices.data();
    reopen.openFlags = OpenFlag::Reopened;
    // The source must stay alive while the re-opened resource exists, as that one may use its
    // records. This is why each re-opened resource is destroyed before its source.
    reopen.source = resource;
    for (const bool shared : {false, true}) {
      settings.setting195 = shared;
      Resource* reopened = Create(reopen);
      ASSERT_NE(reopened, nullptr);
      // Compares addresses, not contents: the same address means the same record, and different
      // ones mean a copy. The slice number must be right in both cases.
      EXPECT_EQ(&reopened->SubresourceAt(2).Layout() == &resource->SubresourceAt(2).Layout(), shared);
      EXPECT_EQ(reopened->SubresourceAt(2).Layout().slice, 2u);
      device.Call<LayerOp::DestroyResource>({reopened});
    }
    // Put back so that the next round creates its source without sharing switched on.
    settings.setting195 = false;
    device.Call<LayerOp::DestroyResource>({resource});
  }
  settings.interleaveSubresourceRecords = settings.alignSubresources = false;
  EXPECT_TRUE(device.TakeReportedErrors().empty());
}

// A re-opened resource that shares its source's description leaves the source's marks in it when it goes.
TEST_F(ResourceCreation, LeaveTheSourcesMarksWhenAResourceThatSharesItsDescriptionGoes) {
  test::DeviceFlagsAccess::Set(device.Device(), DeviceFlag::Flag6);
  const_cast<SettingsBlock&>(Core().Settings()).shareReopenedDescriptions = true;
  ResourceCreateRequest request = Texture();
  request.usage |= kUsageSharesSource;
  Resource* source = Create(request);
  ASSERT_NE(source, nullptr);
  // Makes sure the mark is there to begin with; without this the check after the destruction could
  // not tell a mark that was removed from one that was never set.
  ASSERT_TRUE(source->Desc().Has(ResourceDescFlag::ReadOnlyPlacement));
  request.openFlags = OpenFlag::Reopened;
  request.source = source;
  Resource* reopened = Create(request);
  ASSERT_NE(reopened, nullptr);
  // Equal addresses show that there is one description with two users, so whatever the re-opened
  // resource cleared on its way out would be missing from the source as well.
  EXPECT_EQ(&reopened->Desc(), &source->Desc());
  device.Call<LayerOp::DestroyResource>({reopened});
  EXPECT_TRUE(source->Desc().Has(ResourceDescFlag::ReadOnlyPlacement));
  device.Call<LayerOp::DestroyResource>({source});
  test::DeviceFlagsAccess::Set(device.Device(), DeviceFlag::Flag6, false);
  EXPECT_TRUE(device.TakeReportedErrors().empty());
}

// The hardware layer hears of the first use of a texture of three 32-bit channels, of whatever type, and of no other.
TEST_F(ResourceCreation, MarksTheLayoutsOfThreeChannelsOf32BitsForTheHardwareLayer) {
  // The unmarked formats each miss one condition: the first has 32-bit channels but four of them,
  // the second has channels of 8 bits. Float and Uint together show that the channel type does not
  // matter.
  const std::pair<DxgiFormat, bool> cases[] = {{DxgiFormat::R32G32B32Float, true},
                                               {DxgiFormat::R32G32B32Uint, true},
                                               {DxgiFormat::R32G32B32A32Float, false},
                                               {DxgiFormat::R8G8B8A8Unorm, false}};
  for (const auto& [format, marked] : cases) {
    ResourceCreateRequest request = Texture();
    request.format = format;
    Resource* resource = Create(request);
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(resource->SubresourceAt(0).Layout().flags.Has(LayoutRecordFlag::Hardware1), marked)
        << ToUnderlying(format);
    device.Call<LayerOp::DestroyResource>({resource});
  }
}

// A linear surface in system memory has rows of a multiple of 128 bytes and pages of its own.
TEST_F(ResourceCreation, LaysOutLinearSystemMemorySurfacesInRowsOf128Bytes) {
  // 10 texels of 4 bytes need 40 bytes, which is rounded up to a row of 128. The pitch of 32 is
  // those 128 bytes divided by 4 bytes a texel, and the height of 6 becomes 8.
  size = {10, 6, 1, 10, 6, 1};
  ResourceCreateRequest request = Texture();
  request.miscFlags = ResourceMiscFlag::LinearSystemMemory;
  Resource* resource = Create(request);
  ASSERT_NE(resource, nullptr);
  const SubresourceLayout& layout = resource->SubresourceAt(0).Layout();
  EXPECT_EQ(layout.rowPitch, 128u);
  EXPECT_EQ(layout.pitch, 32u);
  EXPECT_EQ(layout.alignedHeight, 8u);
  EXPECT_EQ(layout.alignment % 4096, 0u);
  EXPECT_EQ(resource->SegmentWord(), 0x3u);
  device.Call<LayerOp::DestroyResource>({resource});
}

TEST(MipSizeList, HalvesEachLevelAndRepeatsTheLevelsForEachSlice) {
  Vector<MipSize> sizes;
  // Two slices of three levels give six entries, with the levels of one slice next to each other.
  BuildMipSizeList(2, 3, 16, 8, 0, sizes);
  ASSERT_EQ(sizes.size(), 6u);
  // Width and height halve at each level, 16 to 8 to 4 and 8 to 4 to 2, while the depth stays at
  // 1. Both slices use this one table: index 4 is level 4 % 3 = 1 of the second slice, so 8 by 4.
  const u32 expected[3][3] = {{16, 8, 1}, {8, 4, 1}, {4, 2, 1}};
  for (u32 index = 0; index < 6; ++index) {
    const MipSize& size = sizes[index];
    const u32* level = expected[index % 3];
    EXPECT_EQ((std::array{size.width, size.height, size.depth}), (std::array{level[0], level[1], level[2]})) << index;
    EXPECT_EQ((std::array{size.physicalWidth, size.physicalHeight, size.physicalDepth}),
              (std::array{level[0], level[1], level[2]}))
        << index;
  }
}

// Where the CPU cannot use a layout, maps go through a staging copy: it is filled from the resource unless the map
// discards, and written back at every unmap.
TEST_F(ResourceCreation, MapsThroughAStagingCopyWhereTheLayoutAsksForOne) {
  Resource* resource = Create(Texture());
  ASSERT_NE(resource, nullptr);
  std::vector<u8> pattern(64 * 4 * 64);
  // Since 7 is odd, the 256 bytes of a row all differ, so data shifted within a row would show.
  // The pattern repeats after 256 bytes, which makes the rows alike.
  for (size_t i = 0; i < pattern.size(); ++i) pattern[i] = u8(i * 7);
  resource->SubresourceAt(0).Upload({0, 0, 0, 64, 64, 1}, pattern.data(), 64 * 4, u32(pattern.size()), false, 0);
  // Set by hand after the upload, so that the maps below take the staging path for a texture that
  // has known contents.
  resource->SetStateFlag(ResourceStateFlag::StagedCpuAccess, true);

  Mapping mapping;
  resource->MapSubresource(0, MapType::Read, 0, mapping);
  ASSERT_NE(mapping.data, nullptr);
  ASSERT_NE(resource->StagingCopy(), nullptr);
  // Only the first row is compared, because the mapped rows may lie further apart than the 256
  // bytes of the pattern's rows.
  EXPECT_EQ(std::memcmp(mapping.data, pattern.data(), 64 * 4), 0);
  resource->UnmapSubresource(0);

  // This map does not discard, so the bytes that the test leaves alone must survive the unmap's
  // write back. Only the first 16 bytes, four texels, are changed.
  resource->MapSubresource(0, MapType::Write, 0, mapping);
  ASSERT_NE(mapping.data, nullptr);
  std::memset(mapping.data, 0xAB, 16);
  resource->UnmapSubresource(0);

  // With the flag off, the next map reads the resource's own memory. Reading through the staging
  // copy again would not prove that the unmap had written anything back.
  resource->SetStateFlag(ResourceStateFlag::StagedCpuAccess, false);
  resource->MapSubresource(0, MapType::Read, 0, mapping);
  ASSERT_NE(mapping.data, nullptr);
  const auto* row = static_cast<const u8*>(mapping.data);
  EXPECT_EQ(std::vector<u8>(row, row + 16), std::vector<u8>(16, 0xAB));
  EXPECT_EQ(std::memcmp(row + 16, pattern.data() + 16, 64 * 4 - 16), 0);
  resource->UnmapSubresource(0);
  device.Call<LayerOp::DestroyResource>({resource});
}

// Swapping two resources' identities moves their memory with their subresources; the subresources know their new
// owner.
TEST_F(ResourceCreation, SwapsTheIdentitiesOfTwoResources) {
  Resource* a = Create(Texture());
  Resource* b = Create(Texture());
  ASSERT_TRUE(a && b);
  // Remembered before the swap, since afterwards each resource answers with the other's
  // allocation.
  const GpuAllocation* memoryOfA = a->SubresourceAt(0).Allocation();
  const GpuAllocation* memoryOfB = b->SubresourceAt(0).Allocation();
  Resource::SwapIdentity(*a, *b);
  EXPECT_EQ(a->SubresourceAt(0).Allocation(), memoryOfB);
  EXPECT_EQ(b->SubresourceAt(0).Allocation(), memoryOfA);
  // The subresources change hands but refer back to their owner. Had that reference not been
  // updated, the ones now held here would still name the other resource.
  EXPECT_EQ(&a->SubresourceAt(0).Owner(), a);
  EXPECT_EQ(&b->SubresourceAt(0).Owner(), b);
  device.Call<LayerOp::DestroyResource>({a});
  device.Call<LayerOp::DestroyResource>({b});
}

// A scratch surface is kept while it is large enough, and replaced by a larger one.
TEST_F(ResourceCreation, KeepsAScratchSurfaceWhileItIsLargeEnough) {
  Resource* resource = Create(Texture());
  ASSERT_NE(resource, nullptr);
  Resource* first = resource->AcquireScratchResource({0, 0, 0, 16, 16, 1});
  ASSERT_NE(first, nullptr);
  // A box gives its near corner and then its far one, so this asks for 12 - 4 = 8 by 8 texels.
  // That fits in 16 by 16, and the same surface comes back although the box starts elsewhere.
  EXPECT_EQ(resource->AcquireScratchResource({4, 4, 0, 12, 12, 1}), first);
  // 32 by 8 covers as many texels as 16 by 16, yet it must be replaced: each dimension has to fit,
  // not the area.
  Resource* larger = resource->AcquireScratchResource({0, 0, 0, 32, 8, 1});
  ASSERT_NE(larger, nullptr);
  // The width proves the replacement. Comparing pointers would not be reliable, because a new
  // surface may be given the address of one that was freed.
  EXPECT_EQ(larger->Desc().width, 32u);
  device.Call<LayerOp::DestroyResource>({resource});
}

// A primary takes its stereo mode from the display's answer, and one the display cannot show fails where the runtime
// sees it.
TEST_F(ResourceCreation, DescribesADisplayPrimaryFromTheDisplaysAnswer) {
  struct Case {
    const char* name;
    // The answer that the simulated display gives. The rows vary it from bit 3 upwards: 0 leads to
    // stereo mode 2, 1 to mode 1, and 2 to mode 0.
    u32 modeWord;
    u32 rotation;
    u32 stereoMode;
    HResult reported;
  };
  const Case cases[] = {
      {"mono", 0, kIdentityRotation, 2, HResult::Ok},
      {"frame sequential", 1 << 3, kIdentityRotation, 1, HResult::Ok},
      {"other", 2 << 3, kIdentityRotation, 0, HResult::Ok},
      {"rotated", 0, 2, 2, HResult::Unsupported},
  };
  for (const Case& c : cases) {
    u32 asked = 0;
    // Plays the display: it copies the query out, fills in the answer and copies it back into the
    // payload, which is where the driver reads it. Without the copy back the driver would see its
    // own question unchanged.
    kernel.SetEscapeHandler([&](EscapeCode code, std::span<std::byte> payload) {
      if (code != EscapeCode::QueryPrimaryMode) return HResult::Ok;
      PrimaryModeEscape escape;
      std::memcpy(&escape, payload.data(), sizeof(escape));
      asked = escape.width;
      escape.modeWord = c.modeWord;
      escape.stereoGap = 7;
      std::memcpy(payload.data(), &escape, sizeof(escape));
      return HResult::Ok;
    });
    // Local to the round, and the request only points to it, so it has to live until Create
    // returns.
    const PrimaryDesc primary{{}, 0, 64, 64, DxgiFormat::R8G8B8A8Unorm, 60, 1, 1, c.rotation, 0};
    ResourceCreateRequest request = Texture();
    request.bindFlags = BindFlag::RenderTarget | BindFlag::Present;
    request.primary = &primary;
    request.runtimeHandle = 9;
    Resource* resource = Create(request);
    // Checked before the outcome, since the display is asked in every row, including the rotated
    // one that is then refused.
    EXPECT_EQ(asked, 64u) << c.name;
    if (c.reported != HResult::Ok) {
      EXPECT_EQ(resource, nullptr) << c.name;
      EXPECT_EQ(device.TakeReportedErrors(), std::vector{c.reported}) << c.name;
      // Nothing was created, so there is nothing to inspect or destroy.
      continue;
    }
    ASSERT_NE(resource, nullptr) << c.name;
    EXPECT_TRUE(resource->IsPrimary()) << c.name;
    EXPECT_EQ(resource->Desc().stereoMode, c.stereoMode) << c.name;
    EXPECT_EQ(resource->Desc().stereoGap, 7u) << c.name;
    EXPECT_EQ(resource->Desc().refreshNumerator, 60u) << c.name;
    EXPECT_EQ(resource->SegmentWord(), 0x21u) << c.name;
    EXPECT_TRUE(device.TakeReportedErrors().empty()) << c.name;
    device.Call<LayerOp::DestroyResource>({resource});
  }
}

// The display hears whether the application's profile value is set; a stereo resource beside a stereo primary is shown
// as the primary is, and without one in the first mode with no gap.
TEST_F(ResourceCreation, AskTheDisplayWithTheProfileAndShowStereoResourcesAsTheStereoPrimary) {
  u32 flags = 0;
  kernel.SetEscapeHandler([&](EscapeCode code, std::span<std::byte> payload) {
    if (code != EscapeCode::QueryPrimaryMode) return HResult::Ok;
    PrimaryModeEscape escape;
    std::memcpy(&escape, payload.data(), sizeof(escape));
    // Keeps the flags of the latest query only, so each check has to follow the creation it is
    // about.
    flags = escape.flags;
    escape.modeWord = 0;
    escape.stereoGap = 7;
    std::memcpy(payload.data(), &escape, sizeof(escape));
    return HResult::Ok;
  });
  ResourceCreateRequest stereo = Texture();
  stereo.createFlags = CreateFlag::Stereo;
  Resource* alone = Create(stereo);
  ASSERT_NE(alone, nullptr);
  // With no stereo primary the resource gets mode 1 and gap 0. The primary created below has mode
  // 2 and gap 7, so the two sources of the values cannot be confused.
  EXPECT_EQ(alone->Desc().stereoMode, 1u);
  EXPECT_EQ(alone->Desc().stereoGap, 0u);
  device.Call<LayerOp::DestroyResource>({alone});

  const PrimaryDesc primary{{}, 0, 64, 64, DxgiFormat::R8G8B8A8Unorm, 60, 1, 1, kIdentityRotation, 0};
  ResourceCreateRequest request = Texture();
  request.bindFlags = BindFlag::RenderTarget | BindFlag::Present;
  request.primary = &primary;
  request.runtimeHandle = 9;
  request.createFlags = CreateFlag::Stereo;
  Resource* display = Create(request);
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(flags, PrimaryModeEscape::kAlways) << "no profile value";
  // A primary created with the stereo flag becomes the core's stereo primary. The next resource
  // depends on this, so the test stops here if it does not hold.
  ASSERT_EQ(device.Device().Core().StereoPrimary(), display);
  Resource* beside = Create(stereo);
  ASSERT_NE(beside, nullptr);
  EXPECT_EQ(beside->Desc().stereoMode, 2u);
  EXPECT_EQ(beside->Desc().stereoGap, 7u);

  EXPECT_EQ(device.Call<LayerOp::SetProfileValue>({1}), HResult::Ok);
  // The third resource is a primary without the stereo flag. Only the profile value set just
  // before can add kProfiled to its query.
  request.createFlags = {};
  Resource* profiled = Create(request);
  ASSERT_NE(profiled, nullptr);
  EXPECT_EQ(flags, PrimaryModeEscape::kAlways | PrimaryModeEscape::kProfiled);
  for (Resource* resource : {display, beside, profiled}) device.Call<LayerOp::DestroyResource>({resource});
  EXPECT_TRUE(device.TakeReportedErrors().empty());
  // The handler writes to the local `flags`, so it is removed before that variable goes out of
  // scope.
  kernel.SetEscapeHandler({});
}

}  // namespace
}  // namespace qor::host
