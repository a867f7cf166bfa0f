// A shared resource opened in a second process from the private data that its creator stored with its allocation:
// the second process sees the same description, layouts and bytes, and what it writes, the first reads.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <random>

#include "driver/device/core_device.h"
#include "driver/device/resource.h"
#include "driver/device/surface_addressing_client.h"
#include "driver/memory/gpu_allocation.h"
#include "driver/memory/private_data.h"
#include "driver/services/ddi_device.h"
#include "host/kernel/kernel.h"
#include "host/layered/layered_device.h"
#include "tests/support/resource_requests.h"

namespace qor::host {
namespace {

// Makes shared textures through the layered device and opens them again from the private-data
// block of their allocation. Tests that open a resource copy the creator's block out of the
// kernel, hand it over as it is or edited, and check what the opened resource shows. Look takes a
// snapshot of layouts and bytes, and Compare folds the differences into bits that a forked child
// can return as its exit status. The last two tests build blocks by hand and call the conversion
// to a create request directly, with no resource opened.
constexpr u64 kCreatorHandle = 0x5000;
constexpr u64 kOpenerHandle = 0x6000;

// What a process can tell of one subresource of a resource, bytes included.
struct Seen {
  SubresourceLayout layout;
  // Rows packed without pitch padding, so that mappings with different row pitches still compare
  // equal; empty if the subresource could not be mapped.
  std::vector<std::byte> bytes;
};

// Maps, copies and unmaps one subresource at a time in index order, so entry k of the answer is
// subresource k. Only the first depth slice of a level is read.
std::vector<Seen> Look(Resource& resource) {
  std::vector<Seen> seen;
  for (u32 index = 0; index < resource.SubresourceCount(); ++index) {
    const SubresourceLayout& layout = resource.SubresourceAt(index).Layout();
    Mapping mapping;
    resource.MapSubresource(index, MapType::Read, 0, mapping);
    // Only the texels of a row count, not its pitch: 33 texels of 32 bits give 132 bytes.
    const u32 rowBytes = layout.width * layout.bitsPerElement / 8;
    Seen one{layout, {}};
    // A failed map leaves the bytes empty instead of reading through null; Compare reports that
    // when the other side was mapped.
    for (u32 row = 0; mapping.data && row < layout.height; ++row) {
      const auto* start = static_cast<const std::byte*>(mapping.data) + u64(row) * mapping.rowPitch;
      one.bytes.insert(one.bytes.end(), start, start + rowBytes);
    }
    resource.UnmapSubresource(index);
    seen.push_back(std::move(one));
  }
  return seen;
}

// Bit k of the answer: the k-th thing that differs.
u32 Compare(const Resource& expected, const std::vector<Seen>& expectedSeen, Resource& opened) {
  const ResourceDesc& a = expected.Desc();
  const ResourceDesc& b = opened.Desc();
  u32 differences = 0;
  // The subresource count has to be part of this check: the loop below stops at the shorter list
  // and would pass over surplus subresources.
  const bool sameDescription = a.format == b.format && a.dimension == b.dimension && a.width == b.width &&
                               a.height == b.height && a.depth == b.depth && a.mipLevels == b.mipLevels &&
                               a.arraySize == b.arraySize && a.bindFlags == b.bindFlags && a.usage == b.usage &&
                               a.sampleCount == b.sampleCount && b.subresourceCount == a.subresourceCount;
  if (!sameDescription) differences |= 1;
  if (!opened.MiscFlags().Has(ResourceMiscFlag::Shared)) differences |= 2;
  // Takes the bytes as they are now, so a caller has to compare before it writes to the shared
  // memory.
  const std::vector<Seen> seen = Look(opened);
  for (u32 index = 0; index < seen.size() && index < expectedSeen.size(); ++index) {
    const SubresourceLayout& x = expectedSeen[index].layout;
    const SubresourceLayout& y = seen[index].layout;
    const bool sameLayout = x.offset == y.offset && x.rowPitch == y.rowPitch && x.sliceSize == y.sliceSize &&
                            x.width == y.width && x.height == y.height && x.depth == y.depth && x.mip == y.mip &&
                            x.slice == y.slice && x.format == y.format;
    // Bits only accumulate, so one mismatch in any subresource is enough, and the answer does not
    // tell which one it was.
    if (!sameLayout) differences |= 4;
    if (seen[index].bytes != expectedSeen[index].bytes) differences |= 8;
  }
  return differences;
}

struct ResourceSharing : testing::Test {
  Resource* CreateShared() {
    // The request holds only a pointer to the sizes, so they live in the fixture and not on this
    // method's stack. Two slices of two levels need four entries.
    sizes.resize(4);
    for (u32 slice = 0; slice < 2; ++slice) {
      // Entries run slice by slice with the levels inside: slice 1 has its 33 by 17 level at index
      // 2 and its 16 by 8 level at index 3. Halving rounds down.
      sizes[slice * 2] = {33, 17, 1, 33, 17, 1};
      sizes[slice * 2 + 1] = {16, 8, 1, 16, 8, 1};
    }
    ResourceCreateRequest request{};
    request.mipSizes = sizes.data();
    request.dimension = ResourceDimension::Texture2D;
    request.usage = ToUnderlying(ResourceUsage::Default);
    request.bindFlags = BindFlag::ShaderResource | BindFlag::RenderTarget;
    request.miscFlags = ResourceMiscFlag::Shared;
    request.mipLevels = 2;
    request.arraySize = 2;
    request.sampleCount = 1;
    request.format = DxgiFormat::R8G8B8A8Unorm;
    request.runtimeHandle = kCreatorHandle;
    return creator.Call<LayerOp::CreateResource>({&request});
  }

  void FillWithNoise(Resource& resource) {
    // The fixed seed gives the same bytes in each run. One generator serves all subresources in
    // turn, so their contents differ and a subresource opened at another's offset shows up as
    // different bytes.
    std::mt19937 random(7);
    for (u32 index = 0; index < resource.SubresourceCount(); ++index) {
      Subresource& subresource = resource.SubresourceAt(index);
      const SubresourceLayout& layout = subresource.Layout();
      // Four bytes for each texel, tightly packed, which fits only 32-bit formats such as the one
      // CreateShared asks for: 33 x 4 x 17 is 2244 bytes for the larger level.
      std::vector<std::byte> data(u64(layout.width) * 4 * layout.height);
      for (std::byte& b : data) b = std::byte(random());
      // The box covers the whole subresource, and the row pitch passed is that of the packed
      // source, not that of the layout.
      subresource.Upload({0, 0, 0, layout.width, layout.height, 1}, data.data(), layout.width * 4, u32(data.size()),
                         false, 0);
    }
  }

  // Members are built in this order and destroyed in reverse. The adapter takes the library and
  // the kernel, and the device takes the adapter, so each has to stand after what it is built on.
  DriverLibrary library{DllMain, OpenAdapter12};
  Kernel kernel{DefaultChipProfile()};
  Adapter adapter{library, kernel};
  LayeredDevice creator{adapter};
  std::vector<MipSize> sizes;
};

// The parent prepares the expected snapshot, the kernel handle and the block before the fork, and
// the child inherits them in its copy of memory. The child answers through its exit status and
// through the shared texture itself.
TEST_F(ResourceSharing, ASecondProcessOpensTheSameResourceAndBytes) {
  Resource* shared = CreateShared();
  ASSERT_NE(shared, nullptr);
  FillWithNoise(*shared);
  const std::vector<Seen> expected = Look(*shared);
  // Subresource 0 stands for the whole resource: its one allocation is handed over for all four
  // subresources.
  const KernelHandle handle = shared->SubresourceAt(0).Allocation()->GetKernelHandle();
  const std::vector<std::byte> privateData = kernel.PrivateDataOf(handle);
  ASSERT_FALSE(privateData.empty());
  constexpr std::array<std::byte, 4> kWritten{std::byte{1}, std::byte{2}, std::byte{3}, std::byte{4}};

  const pid_t child = fork();
  ASSERT_NE(child, -1);
  // The child has to leave through _exit. Returning would run the rest of the test program a
  // second time, and a gtest failure recorded here would not reach the parent.
  if (child == 0) {
    LayeredDevice opener(adapter);
    const OpenedAllocation allocation{kernel.OpenAllocation(handle, reinterpret_cast<RuntimeHandle>(kOpenerHandle)),
                                      privateData.data(), u32(privateData.size())};
    OpenResourceArgs args{.open = {1, &allocation, 0, nullptr}, .driverHandle = 1, .runtimeHandle = kOpenerHandle};
    // 0x40 lies apart from the bits of Compare and the two added below, so a failed open can be
    // told from any mix of differences.
    if (Failed(opener.Call<LayerOp::OpenResource>({&args})) || !args.resource) _exit(0x40);
    // Runs before the write below, which would otherwise change the bytes under comparison.
    u32 differences = Compare(*shared, expected, *args.resource);
    Mapping mapping;
    args.resource->MapSubresource(0, MapType::Write, 0, mapping);
    if (!mapping.data) differences |= 0x10;
    if (mapping.data) std::memcpy(mapping.data, kWritten.data(), kWritten.size());
    args.resource->UnmapSubresource(0);
    if (!opener.TakeReportedErrors().empty()) differences |= 0x20;
    // An exit status carries eight bits; the largest mix here, 0x3F, fits.
    _exit(int(differences));
  }
  int status = 0;
  // Waiting also puts the two processes in order: the child's write has ended before the parent
  // looks at the texture again.
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1 description, 2 shared, 4 layouts, 8 bytes, 16 map, 32 reported, 64 open";
  const std::vector<Seen> after = Look(*shared);
  // Keeps the memcmp inside the vector, which Look leaves empty when the map fails.
  ASSERT_GE(after[0].bytes.size(), kWritten.size());
  // The four bytes are the first texel of subresource 0. They reach the parent only if both
  // processes use the same memory; a private copy-on-write page would keep them in the child.
  EXPECT_EQ(std::memcmp(after[0].bytes.data(), kWritten.data(), kWritten.size()), 0);
  creator.Call<LayerOp::DestroyResource>({shared});
}

// Private data that another process wrote is read only as far as its block reaches.
TEST_F(ResourceSharing, RefusesPrivateDataWhoseCountsOverrunItsBlock) {
  Resource* shared = CreateShared();
  ASSERT_NE(shared, nullptr);
  const KernelHandle handle = shared->SubresourceAt(0).Allocation()->GetKernelHandle();
  std::vector<std::byte> privateData = kernel.PrivateDataOf(handle);
  // Refers into the local copy, so the edits do not touch the block that the kernel keeps.
  auto& header = *reinterpret_cast<AllocationPrivateData*>(privateData.data());
  // Both values are computed before the loop starts, so writing recordCount does not shift them.
  // The first is one record more than the creator wrote. With the second, records of 16 bytes or
  // more come to at least 2 to the power of 32 bytes, which a size worked out in 32 bits cannot
  // hold.
  for (const u32 records : {header.recordCount + 1, 0x10000000u}) {
    header.recordCount = records;
    const OpenedAllocation allocation{handle, privateData.data(), u32(privateData.size())};
    OpenResourceArgs args{.open = {1, &allocation, 0, nullptr}, .runtimeHandle = kOpenerHandle};
    EXPECT_EQ(creator.Call<LayerOp::OpenResource>({&args}), HResult::Fail) << records;
    EXPECT_EQ(args.resource, nullptr);
    // The call answers Fail while the device reports InvalidArg. Exactly one error is expected in
    // each round, so taking the list has to empty it, or the second round would find two.
    EXPECT_EQ(creator.TakeReportedErrors(), std::vector{HResult::InvalidArg}) << records;
  }
  creator.Call<LayerOp::DestroyResource>({shared});
}

// Of an allocation that holds one subresource, the block gives the size, in its large form or in its small one, and
// the tile index where the creator recorded one; otherwise the tiling names the index.
TEST_F(ResourceSharing, OpensTheSizeAndTileIndexThatTheBlockRecords) {
  sizes = {{64, 64, 1, 64, 64, 1}};
  ResourceCreateRequest request =
      test::OneLevelRequest(sizes[0], ResourceDimension::Texture2D, BindFlag::ShaderResource | BindFlag::RenderTarget,
                            DxgiFormat::R8G8B8A8Unorm);
  request.miscFlags = ResourceMiscFlag::Shared;
  request.runtimeHandle = kCreatorHandle;
  Resource* shared = creator.Call<LayerOp::CreateResource>({&request});
  ASSERT_NE(shared, nullptr);
  const GpuAllocation& memory = *shared->SubresourceAt(0).Allocation();
  const std::vector<std::byte> written = kernel.PrivateDataOf(memory.GetKernelHandle());
  // The creator must have written the large form, because the small-form case below is made from
  // it by clearing this flag.
  ASSERT_TRUE(reinterpret_cast<const AllocationPrivateData*>(written.data())->flags.Has(PrivateDataFlag::Valid));

  const u64 kTotal = memory.GetSize();
  struct Case {
    bool smallForm;
    u32 tileIndexWord;
    i32 tileIndex;
  };
  const SubresourceRecord& first = reinterpret_cast<const AllocationPrivateData*>(written.data())->Records()[0];
  // The index that follows from the tiling alone, worked out from the creator's packed tile word
  // and tile code. It is the expected answer wherever the block records no index.
  const i32 ownIndex = creator.Device().Core().Addressing().TileIndexOfTileWord(
      creator.Device().Core().Addressing().UnpackTileWord(first.bankPipeWord),
      ToAddrTileMode(DriverTileMode(ToTileMode(first.tileCode))));
  // The case with a plain 5 expects the derived index; if that were 5 itself, a recorded index and
  // a derived one would look the same.
  ASSERT_NE(ownIndex, 5);
  // The top bit marks a recorded index, and 0xFF below it stands for none: 0x80000005 gives 5,
  // while 0x800000FF and 0xFF fall back to the tiling. So does a plain 5, because its top bit is
  // clear.
  for (const Case& c : {Case{false, 0x80000005, 5}, Case{true, 0x80000009, 9}, Case{false, 0xFF, ownIndex},
                        Case{false, 0x80000000 | 0xFF, ownIndex}, Case{false, 5, ownIndex}}) {
    // Each case edits a fresh copy, so nothing of one case is left for the next.
    std::vector<std::byte> privateData = written;
    auto& header = *reinterpret_cast<AllocationPrivateData*>(privateData.data());
    SubresourceRecord& record = header.Records()[0];
    // Kept before the small form overwrites the field; the opened layout must give it back in both
    // forms.
    const u64 offset = record.offset;
    record.tileIndexWord = c.tileIndexWord;
    record.sliceSize = u32(kTotal / 2);  // the size is the block's, not the record's
    header.description.size = kTotal;
    // The small form has Valid clear and keeps size and offset in the small fields. The large
    // fields get 0 and all ones, values that would fail the checks below if they were used.
    if (c.smallForm) {
      header.flags.Clear(PrivateDataFlag::Valid);
      header.description.smallSize = u32(kTotal);
      header.description.size = 0;
      record.smallOffset = u32(offset);
      record.offset = ~u64{0};
    }
    const OpenedAllocation allocation{
        kernel.OpenAllocation(memory.GetKernelHandle(), reinterpret_cast<RuntimeHandle>(kOpenerHandle)),
        privateData.data(), u32(privateData.size())};
    OpenResourceArgs args{.open = {1, &allocation, 0, nullptr}, .runtimeHandle = kOpenerHandle};
    ASSERT_EQ(creator.Call<LayerOp::OpenResource>({&args}), HResult::Ok) << c.tileIndexWord;
    const SubresourceLayout& layout = args.resource->SubresourceAt(0).Layout();
    EXPECT_EQ(layout.size, kTotal) << c.tileIndexWord;
    EXPECT_EQ(layout.offset, offset) << c.tileIndexWord;
    EXPECT_EQ(args.resource->SubresourceAt(0).Allocation()->GetSize(), kTotal) << c.tileIndexWord;
    EXPECT_EQ(layout.tileIndex, c.tileIndex) << c.tileIndexWord;
    // Each round destroys what it opened, while the creator's resource stays alive until after the
    // loop.
    creator.Call<LayerOp::DestroyResource>({args.resource});
  }
  creator.Call<LayerOp::DestroyResource>({shared});
}

// Without resource information each allocation holds as many mip levels as the block has records, and the k-th group
// of them lies in the k-th allocation handed over.
TEST_F(ResourceSharing, OpensEachGroupOfSubresourcesFromItsOwnAllocation) {
  std::vector<Resource*> resources;
  std::vector<OpenedAllocation> allocations;
  std::vector<std::byte> privateData;
  // Three resources of the same shape give three distinct allocations. Only the first one's block
  // is kept; the other two are handed over with a null block of size zero.
  for (u32 k = 0; k < 3; ++k) {
    resources.push_back(CreateShared());
    ASSERT_NE(resources.back(), nullptr);
    const KernelHandle handle = resources.back()->SubresourceAt(0).Allocation()->GetKernelHandle();
    if (k == 0) privateData = kernel.PrivateDataOf(handle);
    allocations.push_back({kernel.OpenAllocation(handle, reinterpret_cast<RuntimeHandle>(kOpenerHandle)), nullptr, 0});
  }
  auto& header = *reinterpret_cast<AllocationPrivateData*>(privateData.data());
  // With the flag clear, recordCount stands for the levels in each allocation: 2 records and 3
  // allocations make the 6 levels expected below.
  header.flags.Clear(PrivateDataFlag::HasRecords);
  header.recordCount = 2;
  allocations[0].privateData = privateData.data();
  allocations[0].privateDataSize = u32(privateData.size());
  OpenResourceArgs args{.open = {3, allocations.data(), 0, nullptr}, .runtimeHandle = kOpenerHandle};
  ASSERT_EQ(creator.Call<LayerOp::OpenResource>({&args}), HResult::Ok);
  ASSERT_NE(args.resource, nullptr);
  EXPECT_EQ(args.resource->Desc().mipLevels, 6u);
  for (u32 index = 0; index < 6; ++index) {
    const GpuAllocation* allocation = args.resource->SubresourceAt(index).Allocation();
    ASSERT_NE(allocation, nullptr) << index;
    // Integer division finds the allocation: subresources 0 and 1 lie in allocation 0, 2 and 3 in
    // allocation 1, 4 and 5 in allocation 2.
    EXPECT_EQ(allocation->GetKernelHandle(), allocations[index / 2].handle) << index;
  }
  creator.Call<LayerOp::DestroyResource>({args.resource});
  for (Resource* resource : resources) creator.Call<LayerOp::DestroyResource>({resource});
}

// The creator's private data read back as a request: each kernel surface bit, display bit and field where the request
// keeps it.
TEST_F(ResourceSharing, ReadsTheRequestFromTheCreatorsPrivateData) {
  // The fields from hasRecords to quality go into the block; those from bind on are what the
  // request must then hold.
  struct Case {
    const char* name;
    bool hasRecords;
    u32 surface, display, dimension, kernelFlags;
    u16 samples, quality;
    u32 bind, misc, usage, create, cpuAccess;
    ResourceDimension resultDimension;
    u32 resultSamples;
    i32 resultQuality;
  };
  // Every row expects this bit although no input bit is set in all rows, so it comes from the
  // opening itself and not from the block's flags.
  constexpr u32 kShared = 1 << 1;
  // A sample count of 0 comes back as 1, and the 16-bit quality is sign-extended: 0xFFFF becomes
  // -1 and 0xFFFE becomes -2. The last row sets surface bit 19 as the staging row does, dimension
  // code 1, 8 samples and quality 7, but with HasRecords clear the request still has to show usage
  // 1, Texture2D, 1 sample and quality 0.
  const Case cases[] = {
      {"targets and textures", true, 1 << 0 | 1 << 4 | 1 << 13, 0, 2, 0, 4, 0xFFFF, 0x128, kShared, 1, 0, 0,
       ResourceDimension::Texture2D, 4, -1},
      {"buffers", true, 1 << 1 | 1 << 2 | 1 << 12 | 1 << 11, 0, 2, 0, 0, 0xFFFE, 0x17, kShared, 1, 0, 0,
       ResourceDimension::Texture2D, 1, -2},
      {"a cube", true, 1 << 4 | 1 << 5 | 1 << 3 | 1 << 10, 0, 2, 0, 1, 3, 0xC8, kShared, 1, 0, 0,
       ResourceDimension::TextureCube, 1, 3},
      {"misc bits", true, 1 << 6 | 1 << 17 | 1 << 16 | 1 << 14 | 1 << 15 | 1 << 21, 0, 3, 0, 1, 0, 0,
       kShared | 1 << 2 | 1 << 3 | 1 << 4 | 1 << 5 | 1 << 6 | 1 << 10, 1, 0, 0, ResourceDimension::Texture3D, 1, 0},
      {"staging, read and written", true, 1 << 19 | 1 << 18, 0, 1, 1u << 29, 1, 0, 0, kShared, 8, 0, 3,
       ResourceDimension::Texture1D, 1, 0},
      {"dynamic and stereo", true, 1 << 18, 0, 2, 1 << 23, 1, 0, 0, kShared, 4, 1 << 2, 0, ResourceDimension::Texture2D,
       1, 0},
      {"display bits", true, 0, 1 << 11 | 1 << 12 | 1 << 14 | 1 << 5 | 1 << 6, 2, 0, 1, 0, 0,
       kShared | 1 << 7 | 1 << 8 | 1 << 11, 1, 1 << 14, 0, ResourceDimension::Texture2D, 1, 0},
      {"no resource information", false, 1 << 19, 1 << 5, 1, 1u << 29, 8, 7, 0x28, kShared, 1, 0, 0,
       ResourceDimension::Texture2D, 1, 0},
  };
  for (const Case& c : cases) {
    // The bytes start as zero, so fields that a case does not set read as zero. The one record
    // lies right behind the header.
    std::vector<std::byte> block(sizeof(AllocationPrivateData) + sizeof(SubresourceRecord));
    auto& data = *reinterpret_cast<AllocationPrivateData*>(block.data());
    auto& record = *reinterpret_cast<SubresourceRecord*>(block.data() + sizeof(AllocationPrivateData));
    data.totalSize = u32(block.size());
    data.flags.Set(PrivateDataFlag::HasRecords, c.hasRecords);
    data.recordCount = 1;
    data.surfaceFlags = Flags<KernelSurfaceFlag>::FromBits(c.surface);
    data.description.flags = Flags<KernelAllocationFlag>::FromBits(c.kernelFlags);
    data.sampleCount = c.samples;
    data.sampleQuality = c.quality;
    data.mipLevels = data.arraySize = 1;
    record.flags = Flags<SubresourceRecordFlag>::FromBits(c.display);
    record.dimensionCode = c.dimension;
    record.formatCode = 32;
    record.width = 16;
    record.height = 8;
    record.depth = 1;
    OpenedAllocation allocation{1, block.data(), u32(block.size())};
    const OpenRecord open{1, &allocation, 0, nullptr};
    OpenedRequest opened;
    ASSERT_EQ(ConvertPrivateDataToCreateRequest(creator.Device().Core(), 0, 0, open, opened), HResult::Ok) << c.name;
    const ResourceCreateRequest& request = opened.request;
    EXPECT_EQ(request.bindFlags.Bits(), c.bind) << c.name;
    EXPECT_EQ(request.miscFlags.Bits(), c.misc) << c.name;
    EXPECT_EQ(request.usage, c.usage) << c.name;
    EXPECT_EQ(request.createFlags.Bits(), c.create) << c.name;
    EXPECT_EQ(request.cpuAccess.Bits(), c.cpuAccess) << c.name;
    EXPECT_EQ(request.dimension, c.resultDimension) << c.name;
    EXPECT_EQ(request.sampleCount, c.resultSamples) << c.name;
    EXPECT_EQ(request.sampleQuality, c.resultQuality) << c.name;
    EXPECT_EQ(request.format, DxgiFormat::R8G8B8A8Unorm) << c.name;
    // No row sets display bit 0, the bit that marks a primary in the next test.
    EXPECT_EQ(request.primary, nullptr) << c.name;
  }
}

// A primary's record names its display: its source, size, format and refresh, and whether it is interlaced.
TEST_F(ResourceSharing, ReadsAPrimaryFromTheCreatorsPrivateData) {
  for (const bool interlaced : {false, true}) {
    std::vector<std::byte> block(sizeof(AllocationPrivateData) + sizeof(SubresourceRecord));
    auto& data = *reinterpret_cast<AllocationPrivateData*>(block.data());
    auto& record = *reinterpret_cast<SubresourceRecord*>(block.data() + sizeof(AllocationPrivateData));
    data.totalSize = u32(block.size());
    data.recordCount = 1;
    // Bit 0 makes the record a primary's and bit 13 adds interlacing: 0x0001 in the first round,
    // 0x2001 in the second.
    record.flags = Flags<SubresourceRecordFlag>::FromBits(1 | (interlaced ? 1 << 13 : 0));
    record.formatCode = 32;
    record.width = 640;
    record.height = 480;
    record.videoSourceId = 3;
    record.refreshNumerator = 60;
    record.refreshDenominator = 1;
    OpenedAllocation allocation{1, block.data(), u32(block.size())};
    OpenedRequest opened;
    ASSERT_EQ(ConvertPrivateDataToCreateRequest(creator.Device().Core(), 0, 0, {1, &allocation, 0, nullptr}, opened),
              HResult::Ok);
    // The request points into the OpenedRequest that holds it, so that object has to stay in place
    // for as long as the request is used.
    ASSERT_EQ(opened.request.primary, &opened.primary);
    const PrimaryDesc& primary = opened.primary;
    EXPECT_EQ(primary.videoSourceId, 3u);
    EXPECT_EQ(primary.width, 640u);
    EXPECT_EQ(primary.height, 480u);
    EXPECT_EQ(primary.format, DxgiFormat::R8G8B8A8Unorm);
    EXPECT_EQ(primary.refreshNumerator, 60u);
    EXPECT_EQ(primary.refreshDenominator, 1u);
    EXPECT_EQ(primary.scanlineOrdering, interlaced ? 2u : 1u);
    EXPECT_EQ(primary.rotation, kIdentityRotation);
    // The block's own mipLevels was left at zero and HasRecords is clear, so the level count comes
    // from the record count.
    EXPECT_EQ(opened.request.mipLevels, 1u) << "one record of one allocation";
  }
}

}  // namespace
}  // namespace qor::host
