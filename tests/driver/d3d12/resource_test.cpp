#include <gmock/gmock.h>

#include <cctype>
#include <cstring>
#include <deque>
#include <limits>
#include <numeric>
#include <random>

#include "common/descriptor_fields.h"
#include "driver/d3d12/cmdlist/shared_blocks.h"
#include "driver/d3d12/device/buddy_pool.h"
#include "driver/d3d12/device/ddi12_device.h"
#include "driver/d3d12/handles.h"
#include "driver/d3d12/passes/queries.h"
#include "driver/d3d12/resource/heap.h"
#include "driver/d3d12/resource/resource.h"
#include "driver/d3d12/resource/sampler.h"
#include "driver/d3d12/resource/view_format.h"
#include "driver/d3d12/resource/views.h"
#include "driver/front/dxgi_entries.h"
#include "driver/memory/private_data.h"
#include "driver/pm4/fixed_state.h"
#include "driver/pm4/state_codes.h"
#include "host/runtime/error.h"
#include "host/runtime/resource.h"
#include "tests/support/driver_fixture.h"
#include "tests/support/setting_values.h"

namespace qor {
namespace {

using ddi::DeviceFuncs;

class Resources : public test::DriverTest {
 protected:
  HwlZuDevice& Gpu() { return DeviceOf(device.Handle()).Gpu(0); }

  TargetView RoundTrip(const ddi::UnorderedAccessViewDesc& desc) {
    ImageDescriptor words;
    device.Call(&DeviceFuncs::createUnorderedAccessView, &desc, {&words});
    return DecodeViewDescriptor(Gpu().Chip(), *HwlResourceOf(desc.resource), words);
  }
};
QOR_ON_EACH_CHIP(Resources);

TEST(Descriptors, AreSizedByTheirKind) {
  using enum DescriptorKind;
  for (const auto& [kind, size] : {std::pair{Kind0, 16u},
                                   {Kind1, 32u},
                                   {Kind2, 16u},
                                   {VertexBuffer, 16u},
                                   {Kind4, 16u},
                                   {RenderTargetView, 128u},
                                   {DepthStencilView, 144u},
                                   {Kind7, 24u},
                                   {Kind8, 32u},
                                   {Kind9, 32u},
                                   {Kind10, 16u},
                                   {DescriptorKind(11), 0u}}) {
    EXPECT_EQ(DescriptorSizeOfKind(kind), size) << ToUnderlying(kind);
  }
}

// The device's table of element formats, row by row. Of its flags, the size-only rows are those without component
// sizes, the first row is row 0, and the rows whose selects are completed by rule are those a colour target stores.
TEST(ElementFormats, HoldEveryRowOfTheTable) {
  struct Row {
    u32 bits, components;
    const char* selects;  // X to W, 0 and 1
    std::array<u8, 4> componentBits;
    u32 flags;
  };
  static constexpr Row kRows[] = {
      {8, 1, "X001", {8}, 2},
      {8, 2, "XY01", {4, 4}, 0},
      {16, 4, "XYZW", {4, 4, 4, 4}, 4},
      {16, 3, "XYZ1", {5, 6, 5}, 0},
      {16, 3, "ZYX1", {5, 6, 5}, 4},
      {16, 4, "ZYXW", {5, 5, 5, 1}, 4},
      {8, 1, "X001", {8}, 4},
      {16, 2, "XY01", {8, 8}, 4},
      {32, 4, "XYZW", {8, 8, 8, 8}, 4},
      {32, 4, "ZYXW", {8, 8, 8, 8}, 4},
      {32, 3, "XYZ1", {10, 11, 11}, 0},
      {32, 3, "XYZ1", {11, 11, 10}, 4},
      {32, 4, "XYZW", {10, 10, 10, 2}, 4},
      {16, 1, "X001", {16}, 4},
      {32, 2, "XY01", {16, 16}, 4},
      {64, 4, "XYZW", {16, 16, 16, 16}, 4},
      {32, 1, "X001", {32}, 4},
      {64, 2, "XY01", {32, 32}, 4},
      {96, 3, "XYZ1", {32, 32, 32}, 0},
      {128, 4, "XYZW", {32, 32, 32, 32}, 4},
      {24, 2, "XY01", {16, 8}, 0},
      {40, 2, "XY01", {32, 8}, 0},
      {64, 2, "XY01", {32, 8, 24}, 0},
      {32, 3, "XYZ1", {9, 9, 9}, 0},
      {64, 4, "XYZW", {}, 1},
      {128, 4, "XYZW", {}, 1},
      {128, 4, "XYZW", {}, 1},
      {64, 1, "X001", {}, 1},
      {128, 2, "XY01", {}, 1},
      {128, 3, "XYZ1", {}, 1},
      {128, 3, "XYZ1", {}, 1},
      {128, 4, "XYZW", {}, 1},
      {8, 1, "X001", {8}, 0},
      {1, 1, "X001", {1}, 0},
      {16, 3, "XYZ1", {8, 8, 8}, 0},
      {16, 3, "XYZ1", {8, 8, 8}, 0},
      {16, 4, "ZYXW", {4, 4, 4, 4}, 4},
      {8, 1, "000X", {0, 0, 0, 8}, 4},
      {32, 4, "ZYX1", {8, 8, 8, 8}, 4},
  };
  const auto selectOf = [](char c) {
    using enum ComponentSelect;
    switch (c) {
      case '0': return Zero;
      case '1': return One;
      case 'X': return X;
      case 'Y': return Y;
      case 'Z': return Z;
      default: return W;
    }
  };
  for (u32 index = 0; index < std::size(kRows); ++index) {
    const Row& row = kRows[index];
    const ElementFormat& format = ElementFormatOf(FormatClass(index));
    ComponentSelects selects;
    u32 channels = 0;
    for (u32 i = 0; i < 4; ++i) {
      selects[i] = selectOf(row.selects[i]);
      channels |= u32{std::isalpha(row.selects[i]) != 0} << i;
    }
    const bool sizeOnly = std::ranges::all_of(format.componentBits, [](u8 bits) { return bits == 0; });
    const u32 flags = u32{sizeOnly} | u32{index == 0} << 1 | u32{format.isPlainColor} << 2;
    EXPECT_EQ(format.bitsPerElement, row.bits) << index;
    EXPECT_EQ(format.componentCount, row.components) << index;
    EXPECT_EQ(format.selects, selects) << index;
    EXPECT_EQ(format.ChannelMask(), channels) << index;
    EXPECT_EQ(format.componentBits, row.componentBits) << index;
    EXPECT_EQ(flags, row.flags) << index;
  }
  EXPECT_EQ(ElementFormatOf(FormatClass::A8).ChannelMask(), 8u);
}

TEST_P(Resources, ABufferKeepsItsBytesAndLeavesNothingBehind) {
  const size_t liveBefore = kernel.LiveObjects().size();
  {
    host::Resource buffer(device, host::BufferDesc(1000), host::HeapType::Upload);
    std::vector<u8> bytes(1000);
    std::iota(bytes.begin(), bytes.end(), 0);
    buffer.Write(bytes);
    std::vector<u8> seen(bytes.size());
    ASSERT_TRUE(kernel.ReadGpuMemory(buffer.Address(), std::as_writable_bytes(std::span(seen))));
    EXPECT_EQ(seen, bytes);
  }
  EXPECT_EQ(kernel.LiveObjects().size(), liveBefore);
}

// A resource handle of this interface holds no object of the layers'. Only the display mode, which needs no more than
// the resource's memory, takes one.
TEST_P(Resources, TheDxgiEntriesTakeAResourceOnlyForTheDisplayMode) {
  DxgiFuncs dxgi{};
  FillDxgiFuncs(dxgi);
  const host::Resource primary(device, host::Texture2DDesc(DxgiFormat::R8G8B8A8Unorm, 64, 64));
  DxgiDisplayModeArgs mode{device.Handle(), primary, 0};
  EXPECT_EQ(dxgi.setDisplayMode(&mode), HResult::Ok);
  mode.subresource = 1;
  EXPECT_EQ(dxgi.setDisplayMode(&mode), HResult::InvalidArg);

  const ddi::HResource handles[] = {primary, primary};
  DxgiPriorityArgs priority{device.Handle(), primary, 0};
  EXPECT_EQ(dxgi.setResourcePriority(&priority), HResult::InvalidArg);
  DxgiRotateArgs rotate{device.Handle(), handles, 2};
  EXPECT_EQ(dxgi.rotateResourceIdentities(&rotate), HResult::InvalidArg);
  DxgiOfferArgs offer{device.Handle(), handles, 2, OfferPriority{}};
  EXPECT_EQ(dxgi.offerResources(&offer), HResult::InvalidArg);
  DxgiResolveSharedArgs resolve{device.Handle(), primary};
  EXPECT_EQ(dxgi.resolveSharedResource(&resolve), HResult::InvalidArg);
}

// The device's node map names the GPUs of the setting's mask that the device has, and the answering entries answer 0.
TEST_P(Resources, TheNodeMapNamesTheGpusOfTheMask) {
  std::array<u32, 3> nodes{7, 7, 7};
  device.Call(&DeviceFuncs::queryNodeMap, 0u, nodes.data());
  EXPECT_EQ(nodes, (std::array<u32, 3>{7, 7, 7}));
  device.Call(&DeviceFuncs::queryNodeMap, 2u, nodes.data());
  EXPECT_EQ(nodes, (std::array<u32, 3>{0, ~0u, 7}));
  u32 answer = 5;
  EXPECT_EQ(device.Call(&DeviceFuncs::entry87, &answer), 0u);
  EXPECT_EQ(answer, 0u);
  for (auto entry : {&DeviceFuncs::entry84, &DeviceFuncs::entry85, &DeviceFuncs::entry88}) {
    EXPECT_EQ(device.Call(entry), 0u);
  }
  // The count of quality levels is both written and returned.
  u32 levels = 99;
  EXPECT_EQ(device.Call(&DeviceFuncs::checkMultisampleQualityLevels, DxgiFormat::R8G8B8A8Unorm, 4u, 0u, &levels),
            levels);
  EXPECT_NE(levels, 99u);
}

TEST_P(Resources, ADescriptionThatCannotBeLaidOutIsRefused) {
  for (const ddi::ResourceDesc& desc :
       {host::Texture2DDesc(DxgiFormat(kDxgiFormatCount), 4, 4), host::Texture2DDesc(DxgiFormat::R32Float, 4, 20000)}) {
    EXPECT_THROW(host::Resource(device, desc), host::CallError);
    ddi::ResourceAllocationInfo info;
    device.Call(&DeviceFuncs::getResourceAllocationInfo, &desc, &info);
    EXPECT_EQ(info.size, ~u64{0});
  }
}

TEST_P(Resources, SubresourcesLieApartInsideTheResource) {
  ddi::ResourceDesc desc = host::Texture2DDesc(DxgiFormat::R8G8B8A8Unorm, 200, 100);
  desc.mipLevels = 4;
  desc.depthOrArraySize = 3;
  const host::Resource texture(device, desc);
  std::map<u64, u64> sizes;
  for (u32 i = 0; i < 12; ++i) {
    ddi::SubresourceLayout layout;
    device.Call(&DeviceFuncs::getSubresourceLayout, texture, i, &layout);
    sizes[layout.offset] = layout.slicePitch;
  }
  ASSERT_EQ(sizes.size(), 12u);
  u64 end = 0;
  for (const auto& [offset, size] : sizes) EXPECT_GE(offset, std::exchange(end, offset + size));
  EXPECT_LE(end, ObjectOf<DdiResource>(ddi::HResource(texture))->AllocationInfo().size);

  // Past the last subresource there is no layout to give.
  ddi::SubresourceLayout past{1, 2, 3};
  device.Call(&DeviceFuncs::getSubresourceLayout, texture, 12, &past);
  EXPECT_EQ(std::tuple(past.offset, past.rowPitch, past.slicePitch), std::tuple(0u, 0u, 0u));
  EXPECT_THROW(device.CheckReportedErrors("getSubresourceLayout"), host::CallError);
}

// The runtime asks for what it was told when the resource was made, and for the kernel's handle of its memory.
TEST_P(Resources, AnExistingResourceTellsItsAllocationAndTheHandleOfItsMemory) {
  const host::Resource texture(device, host::Texture2DDesc(DxgiFormat::R8G8B8A8Unorm, 64, 32));
  const DdiResource& resource = *ObjectOf<DdiResource>(ddi::HResource(texture));
  ddi::ResourceAllocationInfo info{};
  u32 handle = 0;
  const u32 answer = device.Call(&DeviceFuncs::getExistingAllocationInfo, texture, &info, &handle);
  const auto fields = [](const ddi::ResourceAllocationInfo& i) {
    return std::tuple(i.size, i.headerSize, i.metadataSize, i.alignment, i.headerAlignment, i.metadataAlignment,
                      i.layout);
  };
  EXPECT_EQ(fields(info), fields(resource.AllocationInfo()));
  EXPECT_NE(handle, 0u);
  EXPECT_EQ(handle, u32(resource.Memory().GetKernelHandle()));
  EXPECT_EQ(answer, handle);
}

// The planes of a depth-stencil texture follow one another as the runtime numbers its subresources, slices within
// planes; the stencil's rows hold a byte a pixel where the depth's hold four.
TEST_P(Resources, TheStencilPlaneHasALayoutOfItsOwn) {
  ddi::ResourceDesc desc = host::Texture2DDesc(DxgiFormat::D32FloatS8X24Uint, 64, 32, ddi::ResourceFlag::DepthStencil);
  desc.mipLevels = 2;
  desc.depthOrArraySize = 2;
  const host::Resource texture(device, desc);
  constexpr u32 kPerPlane = 4;
  std::vector<ddi::SubresourceLayout> layouts(2 * kPerPlane);
  std::map<u64, u64> sizes;
  for (u32 i = 0; i < layouts.size(); ++i) {
    device.Call(&DeviceFuncs::getSubresourceLayout, texture, i, &layouts[i]);
    sizes[layouts[i].offset] = layouts[i].slicePitch;
  }
  device.CheckReportedErrors("getSubresourceLayout");
  ASSERT_EQ(sizes.size(), layouts.size());
  u64 end = 0;
  for (const auto& [offset, size] : sizes) EXPECT_GE(offset, std::exchange(end, offset + size));
  for (u32 i = 0; i < kPerPlane; ++i) {
    EXPECT_EQ(layouts[i].rowPitch, 4 * layouts[kPerPlane + i].rowPitch) << i;
    EXPECT_GT(layouts[kPerPlane + i].offset, layouts[kPerPlane - 1].offset) << i;
  }
}

TEST_P(Resources, AnUnorderedAccessViewComesBackFromItsDescriptor) {
  const host::Resource buffer(device, host::BufferDesc(4096));
  const std::pair<DxgiFormat, ddi::BufferRange> ranges[] = {
      {DxgiFormat::R16G16Sint, {5, 70}},
      {DxgiFormat::Unknown, {3, 9, 20}},
      {DxgiFormat::R32Typeless, {8, 33, 0, ddi::BufferViewFlag::Raw}}};
  for (const auto& [format, range] : ranges) {
    const TargetView view = RoundTrip({buffer, format, ddi::ResourceDimension::Buffer, range});
    EXPECT_EQ(view.decoded, DecodedAs::Buffer);
    EXPECT_EQ(view.firstElement, range.firstElement);
    EXPECT_EQ(view.elementCount, range.elementCount);
  }
  using enum DxgiFormat;
  for (DxgiFormat format :
       {R8G8B8A8Unorm, B8G8R8A8Unorm, B8G8R8X8Unorm, A8Unorm, R8Snorm, B5G6R5Unorm, B4G4R4A4Unorm, R11G11B10Float,
        R16G16B16A16Float, R32G32Uint, R10G10B10A2Unorm, R8G8B8A8UnormSrgb, BC6HSf16, BC6HUf16}) {
    ddi::ResourceDesc desc = host::Texture2DDesc(format, 64, 64);
    desc.mipLevels = desc.depthOrArraySize = 4;
    const host::Resource texture(device, desc);
    const TargetView view = RoundTrip({texture, format, ddi::ResourceDimension::Texture2D, {}, {2, 1, 1, 3}});
    EXPECT_EQ(view.decoded, DecodedAs::Image);
    EXPECT_EQ(view.format, ViewFormatOf(format));
    EXPECT_EQ(std::tuple(view.mip, view.firstSlice, view.sliceCount), std::tuple(2u, 1u, 3u));
  }
}

TEST_P(Resources, AConstantBufferViewSeesAtMost64KiB) {
  const host::Resource buffer(device, host::BufferDesc(128 * 1024));
  const auto descriptor = [&](u32 size) {
    ImageDescriptor words{};
    const ddi::ConstantBufferViewDesc desc{buffer.Address(), size};
    device.Call(&DeviceFuncs::createConstantBufferView, &desc, {&words});
    return words;
  };
  EXPECT_EQ(descriptor(100000), descriptor(65536));
  EXPECT_NE(descriptor(65535), descriptor(65536));
}

// A cube view counts cubes in its layers, a multisampled one puts its samples where the mips go, and the smallest
// mip level that a view may read is fixed point of eight fraction bits, clamped, with NaN as 0.
TEST_P(Resources, ShaderResourceViewsBecomeImageDescriptors) {
  using ddi::ResourceDimension;
  const auto descriptor = [&](ddi::ResourceDesc resourceDesc, ResourceDimension dimension, ddi::TextureRange range,
                              float minLod = 0) {
    const host::Resource texture(device, resourceDesc);
    ImageDescriptor words{};
    const ddi::ShaderResourceViewDesc desc{
        texture, resourceDesc.format, dimension, ddi::kIdentityComponentMapping, {}, range, minLod};
    device.Call(&DeviceFuncs::createShaderResourceView, &desc, {&words});
    return words;
  };
  ddi::ResourceDesc array = host::Texture2DDesc(DxgiFormat::R8G8B8A8Unorm, 64, 64);
  array.depthOrArraySize = 12;
  array.mipLevels = 4;
  const ImageDescriptor cube = descriptor(array, ResourceDimension::TextureCube, {1, 3, 0, 2});
  EXPECT_EQ(image_word4::kLastLayer.Get(cube[4]), 1u);
  EXPECT_EQ(image_word3::kBaseMip.Get(cube[3]), 1u);
  EXPECT_EQ(image_word3::kLastMip.Get(cube[3]), 3u);

  ddi::ResourceDesc samples = host::Texture2DDesc(DxgiFormat::R8G8B8A8Unorm, 64, 64, ddi::ResourceFlag::RenderTarget);
  samples.samples.count = 4;
  const ImageDescriptor multisampled = descriptor(samples, ResourceDimension::Texture2D, {0, 1, 0, 1});
  EXPECT_EQ(image_word3::kBaseMip.Get(multisampled[3]), 0u);
  EXPECT_EQ(image_word3::kLastMip.Get(multisampled[3]), 2u);
  EXPECT_EQ(image_word4::kSampleMaskCode.Get(multisampled[4]), 2u);
  // The mask code follows the coverage samples, three higher from four of them on at a quality level past 0; a level
  // that the sample count does not have counts as 0.
  for (const auto& [count, quality, code] : {std::tuple{2u, 2u, 1u},
                                             {2u, 4u, 5u},
                                             {2u, 7u, 1u},
                                             {4u, 3u, 5u},
                                             {4u, 8u, 6u},
                                             {4u, 17u, 2u},
                                             {8u, 0u, 3u},
                                             {8u, 16u, 7u},
                                             {8u, 20u, 3u}}) {
    samples.samples = {count, quality};
    const ImageDescriptor words = descriptor(samples, ResourceDimension::Texture2D, {0, 1, 0, 1});
    EXPECT_EQ(image_word4::kSampleMaskCode.Get(words[4]), code) << count << " samples, quality " << quality;
  }

  for (const auto& [minLod, code] :
       {std::pair{1.5f, 384u}, {std::numeric_limits<float>::quiet_NaN(), 0u}, {100.0f, 4095u}, {-1.0f, 0u}}) {
    EXPECT_EQ(image_word1::kMinLod.Get(descriptor(array, ResourceDimension::Texture2D, {0, 4, 0, 12}, minLod)[1]), code)
        << minLod;
  }
}

// Seen as dwords, a row of elements of three bytes keeps its last bytes in view and its rows where they lie. A view of
// one level of a volume counts that level's slices, so that a store beyond them falls outside the level.
TEST(Descriptors, ImageExtentsCoverTheLevelTheyView) {
  ResourceLayout layout;
  layout.desc = {.width = 5, .height = 3, .depth = 8, .mipCount = 3, .formatClass = FormatClass::D16S8};
  layout.desc.dimension = LayoutDimension::Texture3D;
  layout.subresourceCount = 3;
  for (u32 mip = 0; mip < 3; ++mip) {
    layout.mips[mip] = {.width = 5, .height = 3, .depth = 8u >> mip};
    layout.mips[mip].pitch = 64;
  }
  const HwlZuResource resource(layout, DxgiFormat::Unknown, 0x100000, 0);
  ImageView view{.resource = &resource, .format = {FormatClass::R32}, .flags = ImageViewFlag::DwordsAsTexels};
  ImageDescriptor words = BuildImageDescriptor(view);
  EXPECT_EQ(image_word2::kLastColumn.Get(words[2]), 3u);  // 15 bytes in four dwords
  EXPECT_EQ(image_word4::kLastPitchColumn.Get(words[4]), 47u);
  view = {.resource = &resource,
          .format = {FormatClass::R32},
          .dimension = ddi::ResourceDimension::Texture3D,
          .firstMip = 2,
          .flags = ImageViewFlag::SingleMip};
  words = BuildImageDescriptor(view);
  EXPECT_EQ(image_word4::kLastLayer.Get(words[4]), 1u);
  view.firstMip = 0;
  EXPECT_EQ(image_word4::kLastLayer.Get(BuildImageDescriptor(view)[4]), 7u);
}

// A slice of a plane lies one slice of that plane after the last, or of both planes where they lie slice by slice.
TEST(HwlResources, SlicesFollowEachOtherWithTheirStencilOrWithout) {
  constexpr GpuAddress kBase = 0x100000;
  constexpr u64 kDepthSlice = 0x1000, kStencilSlice = 0x400, kStencilStart = 0x8000;
  for (const bool interleaved : {false, true}) {
    ResourceLayout layout;
    layout.desc = {.width = 64, .height = 64, .arraySize = 3, .formatClass = FormatClass::D24S8};
    layout.desc.dimension = LayoutDimension::Texture2D;
    layout.desc.flags = LayoutDescFlag::DepthStencil | LayoutDescFlag::StencilPlane;
    layout.desc.flags.Set(LayoutDescFlag::SinglePlane, interleaved);
    layout.subresourceCount = 6;
    layout.mips[0] = {.sliceSize = kDepthSlice,
                      .secondPlaneSliceSize = kStencilSlice,
                      .secondPlaneOffset = interleaved ? kDepthSlice : kStencilStart};
    const HwlZuResource resource(layout, DxgiFormat::Unknown, kBase, 0);
    const u64 both = kDepthSlice + kStencilSlice;
    EXPECT_EQ(resource.Address({0, 2, 0}), kBase + 2 * (interleaved ? both : kDepthSlice)) << interleaved;
    EXPECT_EQ(resource.Address({0, 2, 1}),
              interleaved ? kBase + kDepthSlice + 2 * both : kBase + kStencilStart + 2 * kStencilSlice);
  }
}

// Chips with a write-back cache count the records of a buffer in bytes, the others in elements; without a stride
// every chip counts bytes.
TEST_P(Resources, BufferDescriptorsCountTheirRecords) {
  const ChipConfig& chip = Gpu().Chip();
  const bool countsBytes = chip.Has(ChipTrait::WriteBackCache);
  EXPECT_EQ(BuildVertexBufferDescriptor(chip, 0x10000, 96, 0)[2], 96u);
  EXPECT_EQ(BuildVertexBufferDescriptor(chip, 0x10000, 96, 8)[2], countsBytes ? 96u : 12u);
  EXPECT_EQ(BuildConstantBufferDescriptor(chip, 0x10000, 256)[2], countsBytes ? 256u : 16u);
  EXPECT_EQ(BuildConstantBufferDescriptor(chip, 0)[2], 0u);
  EXPECT_EQ(BuildConstantBufferDescriptor(chip, 0x10000, 256)[3], 0x74FACu);
  EXPECT_EQ(BuildCounterDescriptor(chip, 0x10000)[2], countsBytes ? 4u : 1u);
  // A null vertex buffer reads nothing.
  EXPECT_EQ(BuildVertexBufferDescriptor(chip, 0, 96, 8), BufferDescriptor{});
  // A root shader-resource or unordered-access view is a typed buffer of unsigned dwords without end or stride.
  constexpr GpuAddress kRootView = 0x12'3456'7800;
  EXPECT_EQ(BuildRootBufferDescriptor(chip, kRootView),
            BuildTypedBufferDescriptor(chip, kRootView, ~0u, 0, kDwordFormat));
  EXPECT_EQ(BuildRootBufferDescriptor(chip, kRootView)[3], 0x24FACu);
  // A raw view starts at an element of its own format and reads dwords from there.
  const BufferDescriptor raw = BuildBufferViewDescriptor(chip, {.base = 0x10000,
                                                                .kind = BufferView::Kind::Raw,
                                                                .format = {FormatClass::R16},
                                                                .firstElement = 3,
                                                                .elementCount = 5});
  EXPECT_EQ(std::tuple(raw[0], raw[2], raw[3]), std::tuple(0x10006u, 20u, 0x24FACu));
  // A structured view that shaders read counts its bytes too where records are bytes, or it would end after its first
  // elements.
  const BufferDescriptor structured = BuildBufferViewDescriptor(
      chip, {.base = 0x10000, .kind = BufferView::Kind::Structured, .elementCount = 9, .structureStride = 20});
  EXPECT_EQ(std::tuple(structured[0], structured[2]), std::tuple(0x10000u, countsBytes ? 180u : 9u));
  // Without a stride, of a format whose elements are under a byte or of a structure of none, a view counts elements.
  const BufferDescriptor bits =
      BuildBufferViewDescriptor(chip, {.base = 0x10000, .format = {FormatClass::R1}, .elementCount = 70});
  EXPECT_EQ(std::tuple(buffer_word1::kStride.Get(bits[1]), bits[2]), std::tuple(0u, 70u));
  const BufferDescriptor noStride =
      BuildBufferViewDescriptor(chip, {.base = 0x10000, .kind = BufferView::Kind::Structured, .elementCount = 9});
  EXPECT_EQ(noStride[2], 9u);
}

// A root signature that cannot be made is refused as such, whatever kept it from being made.
TEST_P(Resources, ARootSignatureThatCannotBeMadeIsRefusedAsSuch) {
  std::vector<std::byte> memory(device.Call(&DeviceFuncs::calcRootSignatureSize));
  const auto create = [&](const ddi::RootParameter& parameter) {
    const ddi::RootSignatureDesc desc{1, &parameter, 0, nullptr, {}};
    const ddi::CreateRootSignatureArgs args{&desc, 1};
    return device.Call(&DeviceFuncs::createRootSignature, &args, ddi::HRootSignature{memory.data()});
  };
  ddi::RootParameter noRanges{.type = ddi::RootParameterType::DescriptorTable, .table = {0, nullptr}};
  EXPECT_EQ(create(noRanges), HResult::Fail);
  ddi::RootParameter unknown{.type = ddi::RootParameterType(9), .table = {}};
  EXPECT_EQ(create(unknown), HResult::Fail);
}

// An index buffer lies `firstElement` elements into its resource; 16-bit indices are those of the 16-bit class.
TEST_P(Resources, IndexBufferRecordsNameTheirIndicesAndWhereTheyLie) {
  host::Resource buffer(device, host::BufferDesc(4096), host::HeapType::Default);
  const HwlZuResource& resource = *HwlResourceOf(buffer);
  const IndexBufferRecord narrow = BuildIndexBufferRecord(
      {.resource = &resource, .format = FormatClass::R16, .elementSize = 2, .size = 100, .firstElement = 6});
  EXPECT_EQ(narrow, (IndexBufferRecord{pm4::IndexType::Uint16, resource.Address() + 12, 100}));
  EXPECT_EQ(narrow.TypeWord(), 0x2100u);
  const IndexBufferRecord wide = BuildIndexBufferRecord(
      {.resource = &resource, .format = FormatClass::R32, .elementSize = 4, .size = 64, .firstElement = 3});
  EXPECT_EQ(wide, (IndexBufferRecord{pm4::IndexType::Uint32, resource.Address() + 12, 64}));
  EXPECT_EQ(wide.TypeWord(), 0x2101u);
  EXPECT_EQ(BuildIndexBufferRecord({}), IndexBufferRecord{});
  EXPECT_EQ(BuildIndexBufferRecord({}).TypeWord(), 0x2100u);
}

// A stream-output target is a descriptor of its address that adds the thread id, without a stride or a count, then its
// size and the address of its filled size.
TEST(StreamOutTargets, HoldTheirDescriptorSizeAndFilledSize) {
  constexpr GpuAddress kAddress = 0x12'3456'7800, kFilledSize = 0x9'8765'4300;
  const StreamOutTarget target = BuildStreamOutTarget(kAddress, 4096, kFilledSize);
  EXPECT_EQ(target.descriptor, (BufferDescriptor{0x34567800, 0x12, 0, 0x00824FAC}));
  EXPECT_EQ(target.Address(), kAddress);
  EXPECT_EQ(target.size, 4096u);
  EXPECT_EQ(target.filledSizeAddress, kFilledSize);
}

// Filters, address modes, reductions and anisotropy as the hardware numbers them. The slices of a volume are filtered
// as its other axes are minified, never anisotropically.
TEST_P(Resources, SamplersTranslateTheirFilterWordAndModes) {
  using namespace sampler_word0;
  using namespace sampler_word2;
  using ddi::AddressMode;
  constexpr u32 kAnisotropic = 0x55, kLinear = 0x15, kPoint = 0, kLinearMipOnly = 0x1, kLinearMinifyOnly = 0x10;
  const struct {
    u32 filter, maxAnisotropy;
    u32 minify, magnify, mip, log2Anisotropy, volume;
  } filters[] = {
      {kPoint, 16, 0, 0, 1, 0, 0},           {kLinear, 16, 1, 1, 2, 0, 1},      {kLinearMipOnly, 1, 0, 0, 2, 0, 0},
      {kLinearMinifyOnly, 1, 1, 0, 1, 0, 1}, {kAnisotropic, 1, 3, 3, 2, 0, 1},  {kAnisotropic, 2, 3, 3, 2, 1, 1},
      {kAnisotropic, 3, 3, 3, 2, 1, 1},      {kAnisotropic, 7, 3, 3, 2, 2, 1},  {kAnisotropic, 15, 3, 3, 2, 3, 1},
      {kAnisotropic, 16, 3, 3, 2, 4, 1},     {kAnisotropic, 17, 3, 3, 2, 0, 1}, {0x45, 16, 0, 1, 2, 0, 0},
  };
  for (const auto& f : filters) {
    const SamplerDescriptor words =
        BuildSamplerDescriptor(Gpu(), {.state = {.filter = f.filter, .maxAnisotropy = f.maxAnisotropy}});
    EXPECT_EQ(kMinifyFilter.Get(words[2]), f.minify) << f.filter << ", " << f.maxAnisotropy;
    EXPECT_EQ(kMagnifyFilter.Get(words[2]), f.magnify) << f.filter << ", " << f.maxAnisotropy;
    EXPECT_EQ(kMipFilter.Get(words[2]), f.mip) << f.filter << ", " << f.maxAnisotropy;
    EXPECT_EQ(kVolumeFilter.Get(words[2]), f.volume) << f.filter << ", " << f.maxAnisotropy;
    EXPECT_EQ(kLog2Anisotropy.Get(words[0]), f.log2Anisotropy) << f.filter << ", " << f.maxAnisotropy;
  }
  for (const auto& [mode, code] : {std::pair{AddressMode::Wrap, 0u},
                                   {AddressMode::Mirror, 1},
                                   {AddressMode::Clamp, 2},
                                   {AddressMode::Border, 6},
                                   {AddressMode::MirrorOnce, 3}}) {
    const SamplerDescriptor words =
        BuildSamplerDescriptor(Gpu(), {.state = {.addressU = mode, .addressV = mode, .addressW = mode}});
    EXPECT_EQ(std::tuple(kAddressU.Get(words[0]), kAddressV.Get(words[0]), kAddressW.Get(words[0])),
              std::tuple(code, code, code));
  }
  for (const auto& [reduction, code] : {std::pair{0u, 0u}, {1, 0}, {2, 1}, {3, 2}}) {
    const SamplerDescriptor words = BuildSamplerDescriptor(Gpu(), {.state = {.filter = reduction << 7}});
    EXPECT_EQ(sampler_word0::kReduction.Get(words[0]), code) << reduction;
  }
}

// A border colour is one of three fixed ones when it is exactly that colour, and custom otherwise; without a border
// mode there is none.
TEST_P(Resources, SamplersClassifyTheirBorderColour) {
  using sampler_word3::kBorderType;
  constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    std::array<float, 4> color;
    HwBorderType type;
  } borders[] = {{{1, 1, 1, 1}, HwBorderType::OpaqueWhite},
                 {{0, 0, 0, 0}, HwBorderType::TransparentBlack},
                 {{0, 0, 0, 1}, HwBorderType::OpaqueBlack},
                 {{kNan, 0, 0, 0}, HwBorderType::Custom},
                 {{1, 1, 1, 0.5f}, HwBorderType::Custom}};
  for (const auto& [color, type] : borders) {
    ddi::SamplerDesc desc{.state = {.addressW = ddi::AddressMode::Border}};
    std::ranges::copy(color, desc.borderColor);
    EXPECT_EQ(kBorderType.Get(BuildSamplerDescriptor(Gpu(), desc)[3]), ToUnderlying(type)) << color[0];
    desc.state.addressW = ddi::AddressMode::Clamp;
    EXPECT_EQ(BuildSamplerDescriptor(Gpu(), desc)[3], 0u) << color[0];
  }
  // A static sampler names its colour; a name of no colour leaves the word alone.
  for (u32 color = 0; color < 4; ++color) {
    const ddi::StaticSampler desc{.state = {.addressU = ddi::AddressMode::Border},
                                  .borderColor = ddi::StaticBorderColor(color)};
    EXPECT_EQ(kBorderType.Get(BuildStaticSampler(Gpu().Chip(), desc)[3]), color < 3 ? color : 0) << color;
  }
}

TEST_P(Resources, SamplersShareTheirCustomBorderColours) {
  const auto borderWord = [&](float red) {
    return BuildSamplerDescriptor(Gpu(),
                                  {.state = {.addressV = ddi::AddressMode::Border}, .borderColor = {red, 0, 0, 1}})[3];
  };
  EXPECT_EQ(borderWord(0), sampler_word3::kBorderType(ddi::StaticBorderColor::OpaqueBlack));
  const u32 first = borderWord(0.5f);
  EXPECT_NE(borderWord(0.25f), first);
  EXPECT_EQ(borderWord(0.5f), first);
}

// The palette holds 4,096 colours; a colour beyond them is given the last index, and those stored are still found.
TEST_P(Resources, AFullBorderPaletteGivesItsLastIndex) {
  constexpr u32 kCapacity = 4096;
  const auto index = [&](u32 n) {
    const ddi::SamplerDesc desc{.state = {.addressU = ddi::AddressMode::Border}, .borderColor = {float(n), 0.5f, 0, 1}};
    return sampler_word3::kPaletteIndex.Get(BuildSamplerDescriptor(Gpu(), desc)[3]);
  };
  std::vector<u32> indices;
  for (u32 n = 0; n < kCapacity; ++n) indices.push_back(index(n));
  std::vector<u32> expected(kCapacity);
  std::iota(expected.begin(), expected.end(), 0u);
  EXPECT_EQ(indices, expected);
  EXPECT_EQ(index(kCapacity), kCapacity - 1);
  EXPECT_EQ(index(7), 7u);
}

TEST_P(Resources, PoolBlocksNeverOverlapAndJoinWhenFreed) {
  GpuBuddyPool pool(Gpu().MemoryManager(), GpuBuddyPool::Granularity::Fine);
  GpuMemoryRequest request{.flags = GpuMemoryFlag::CpuVisible,
                           .segments = PackSegmentList({MemorySegment::SystemCached})};
  std::mt19937 random(1);
  std::map<GpuAddress, GpuBuddyPool::Block> blocks;
  for (int i = 0; i < 300; ++i) {
    GpuBuddyPool::Block block;
    request.size = 1 + random() % 2000;
    ASSERT_EQ(pool.Allocate(request, block), Status::Ok);
    ASSERT_TRUE(blocks.emplace(block.gpuAddress, block).second);
    if (i % 3 == 0) pool.Free(blocks.extract(std::next(blocks.begin(), random() % blocks.size())).mapped());
  }
  GpuAddress end = 0;
  for (const auto& [address, block] : blocks) {
    EXPECT_GE(address, std::exchange(end, address + block.size));
    pool.Free(block);
  }
  request.size = GpuBuddyPool::kMaxBlockSize;
  for (int half = 0; half < 2; ++half) {
    GpuBuddyPool::Block block;
    ASSERT_EQ(pool.Allocate(request, block), Status::Ok);
    EXPECT_EQ(block.chunk, blocks.begin()->second.chunk);
  }
}

// The runtime takes at most 255 allocations a call, and an object without memory is not sent at all: counting the
// kernel's calls by failing each in turn shows how many an eviction makes.
TEST_P(Resources, ResidencyCallsSendAtMost255AllocationsEach) {
  std::deque<host::QueryHeap> heaps;
  for (u32 i = 0; i < 511; ++i) heaps.emplace_back(device, ddi::QueryHeapType::Timestamp, 1);
  const host::DescriptorHeap empty(device, ddi::DescriptorHeapType::Sampler, 0);
  for (const auto& [heapCount, calls] : {std::pair{510u, 2u}, {511, 3}}) {
    std::vector<ddi::Pageable> objects{{ddi::HDescriptorHeap(empty).memory, ddi::PageableType::DescriptorHeap}};
    for (u32 i = 0; i < heapCount; ++i)
      objects.push_back({ddi::HQueryHeap(heaps[i]).memory, ddi::PageableType::QueryHeap});
    const ddi::EvictArgs args{u32(objects.size()), objects.data(), 0};
    for (u32 failing = 1; failing <= calls + 1; ++failing) {
      kernel.FailCall(failing);
      EXPECT_EQ(Failed(device.Call(&DeviceFuncs::evict, &args)), failing <= calls) << heapCount << ", " << failing;
      EXPECT_EQ(kernel.HasFailedCall(), failing <= calls) << heapCount << ", " << failing;
    }
    kernel.FailCall(0);
  }
}

// Objects of which none has GPU memory are still a request to the runtime, which answers it as it answers any other.
TEST_P(Resources, MakingObjectsWithoutMemoryResidentStillAsksTheRuntime) {
  const host::DescriptorHeap targets(device, ddi::DescriptorHeapType::RenderTarget, 4);
  const ddi::Pageable object{ddi::HDescriptorHeap(targets).memory, ddi::PageableType::DescriptorHeap};
  u64 pagingFence = 0;
  ddi::MakeResidentArgs args{.objectCount = 1, .objects = &object, .pagingFenceValue = &pagingFence};
  kernel.HoldPaging(true);
  EXPECT_EQ(device.Call(&DeviceFuncs::makeResident, &args), HResult::Pending);
  EXPECT_TRUE(args.pending);
  EXPECT_NE(pagingFence, 0u);
  kernel.HoldPaging(false);
}

TEST(QueryHeaps, TellTheRuntimeOnlyWhetherMemoryRanOut) {
  for (const auto& [status, result] : {std::pair{Status::Ok, HResult::Ok},
                                       {Status::OutOfMemory, HResult::OutOfMemory},
                                       {Status::Failed, HResult::Fail},
                                       {Status::InvalidArgument, HResult::Fail},
                                       {Status::Invalid11, HResult::Fail}}) {
    EXPECT_EQ(QueryHeapResult(status), result) << u32(status);
  }
}

// One query's raw result: a begin and an end sample of each counter, eight bytes each, and no memory for a type
// without samples.
TEST_P(Resources, AQueryHeapsElementsHoldTheSamplesOfTheirType) {
  using enum ddi::QueryHeapType;
  const u32 backends = Gpu().GpuInfo().renderBackendCount;
  for (const auto& [type, bytes] : {std::pair{Occlusion, 16 * backends},
                                    {Timestamp, 8u},
                                    {PipelineStatistics, 176u},
                                    {StreamOutStatistics, 32u},
                                    {ddi::QueryHeapType(5), 0u}}) {
    EXPECT_EQ(QueryHeapElementSize(Gpu(), type), bytes) << u32(type);
  }
  const host::QueryHeap none(device, ddi::QueryHeapType(5), 16);
  EXPECT_FALSE(ObjectOf<DdiQueryHeap>(ddi::HQueryHeap(none))->Memory());
}

// A reserved resource whose metadata has no memory of its own finds it where the resource's range ends.
TEST_P(Resources, AReservedResourceWithoutMetadataMemoryPlacesItAfterItsRange) {
  const auto memory = std::make_unique<std::byte[]>(device.Call(&DeviceFuncs::calcHeapAndResourceSizes).resource);
  const ddi::HResource handle{memory.get()};
  const ddi::ResourceDesc desc = host::BufferDesc(64 * 1024);
  ASSERT_EQ(device.Call(&DeviceFuncs::createHeapAndResource, nullptr, ddi::HHeap{}, nullptr, &desc, handle),
            HResult::Ok);
  const HwlZuResource& reserved = *HwlResourceOf(handle);
  ASSERT_EQ(reserved.Layout().metadataSize, 0u);
  EXPECT_NE(reserved.Address(), 0u);
  EXPECT_EQ(reserved.MetadataAddress({}), reserved.Address() + reserved.Layout().mainSize);
  device.Call(&DeviceFuncs::destroyHeapAndResource, ddi::HHeap{}, handle);
}

// A heap alone, as an application makes one for placed resources.
class LoneHeap {
 public:
  LoneHeap(host::Device& device, const ddi::HeapDesc& desc)
      : device_(device),
        memory_(std::make_unique<std::byte[]>(device.Call(&DeviceFuncs::calcHeapAndResourceSizes).heap)) {
    result = device.Call(&DeviceFuncs::createHeapAndResource, &desc, ddi::HHeap{memory_.get()}, this, nullptr,
                         ddi::HResource{});
  }
  ~LoneHeap() {
    if (result == HResult::Ok) device_.Call(&DeviceFuncs::destroyHeapAndResource, ddi::HHeap{memory_.get()}, {});
  }

  // The memory that the kernel places the heap in first, if it can.
  MemorySegment FirstSegment(host::Kernel& kernel) const {
    const KernelHandle handle = ObjectOf<DdiHeap>(ddi::HHeap{memory_.get()})->Memory().GetKernelHandle();
    const std::vector<std::byte> data = kernel.PrivateDataOf(handle);
    AllocationPrivateData header;
    std::memcpy(&header, data.data(), sizeof header);
    return header.description.firstSegment;
  }

  ddi::HHeap Handle() const { return {memory_.get()}; }
  const DdiHeap& Heap() const { return *ObjectOf<DdiHeap>(Handle()); }

  HResult result;

 private:
  host::Device& device_;
  std::unique_ptr<std::byte[]> memory_;
};

ddi::HeapDesc HeapDescOf(u64 size, ddi::MemoryPool pool, ddi::CpuPageProperty page) {
  return {.size = size,
          .alignment = 64 * 1024,
          .pool = pool,
          .cpuPageProperty = page,
          .creationNodeMask = 1,
          .visibleNodeMask = 1};
}

// Resources placed in a heap, each under a handle of its own, destroyed with the object.
class PlacedResources {
 public:
  PlacedResources(host::Device& device, ddi::HHeap heap) : device_(device), heap_(heap) {}
  ~PlacedResources() {
    for (auto& memory : memory_) device_.Call(&DeviceFuncs::destroyHeapAndResource, ddi::HHeap{}, Handle(memory));
  }

  const DdiResource* Place(ddi::ResourceDesc desc, u64 offset) {
    desc.heap = heap_;
    desc.heapOffset = offset;
    auto memory = std::make_unique<std::byte[]>(device_.Call(&DeviceFuncs::calcHeapAndResourceSizes).resource);
    if (device_.Call(&DeviceFuncs::createHeapAndResource, nullptr, ddi::HHeap{}, nullptr, &desc, Handle(memory)) !=
        HResult::Ok) {
      return nullptr;
    }
    memory_.push_back(std::move(memory));
    return ObjectOf<DdiResource>(Handle(memory_.back()));
  }

  void DestroyLast() {
    device_.Call(&DeviceFuncs::destroyHeapAndResource, ddi::HHeap{}, Handle(memory_.back()));
    memory_.pop_back();
  }

 private:
  static ddi::HResource Handle(const std::unique_ptr<std::byte[]>& memory) { return {memory.get()}; }

  host::Device& device_;
  ddi::HHeap heap_;
  std::vector<std::unique_ptr<std::byte[]>> memory_;
};

ddi::ResourceDesc ColorTargetDesc() {
  return host::Texture2DDesc(DxgiFormat::R8G8B8A8Unorm, 256, 256, ddi::ResourceFlag::RenderTarget);
}

HResult MakeHeapResident(host::Device& device, ddi::HHeap heap, ddi::MakeResidentArgs& args) {
  static ddi::Pageable object;
  static u64 pagingFence;
  object = {heap.memory, ddi::PageableType::Heap};
  args = {.objectCount = 1, .objects = &object, .pagingFenceValue = &pagingFence};
  return device.Call(&DeviceFuncs::makeResident, &args);
}

// Only the first resource placed in a heap has its metadata initialised when the heap is made resident, and one that
// is destroyed before then is forgotten.
TEST_P(Resources, TheFirstResourcePlacedInAHeapHasItsMetadataInitialisedWithTheHeap) {
  const LoneHeap lone(device, HeapDescOf(4 << 20, ddi::MemoryPool::Video, ddi::CpuPageProperty::NotAvailable));
  ASSERT_EQ(lone.result, HResult::Ok);
  PlacedResources placed(device, lone.Handle());
  const DdiResource* first = placed.Place(ColorTargetDesc(), 0);
  ASSERT_TRUE(first);
  ASSERT_NE(first->Hwl().Layout().metadataSize, 0u);
  EXPECT_EQ(lone.Heap().UninitializedResource(), &first->Hwl());
  ASSERT_TRUE(placed.Place(ColorTargetDesc(), 2 << 20));
  EXPECT_EQ(lone.Heap().UninitializedResource(), &first->Hwl());

  ddi::MakeResidentArgs args;
  EXPECT_EQ(MakeHeapResident(device, lone.Handle(), args), HResult::Ok);
  EXPECT_EQ(lone.Heap().UninitializedResource(), nullptr);
  EXPECT_THAT(kernel.TakeErrors(), testing::IsEmpty());

  const LoneHeap other(device, HeapDescOf(4 << 20, ddi::MemoryPool::Video, ddi::CpuPageProperty::NotAvailable));
  PlacedResources gone(device, other.Handle());
  ASSERT_TRUE(gone.Place(ColorTargetDesc(), 0));
  gone.DestroyLast();
  EXPECT_EQ(other.Heap().UninitializedResource(), nullptr);
}

// A resource that consists of tiles keeps its metadata in memory of its own even when it is placed in a heap, where
// the metadata's address still follows the resource.
TEST_P(Resources, APlacedResourceOfTilesHasMemoryOfItsOwnForItsMetadata) {
  const LoneHeap lone(device, HeapDescOf(4 << 20, ddi::MemoryPool::Video, ddi::CpuPageProperty::NotAvailable));
  ASSERT_EQ(lone.result, HResult::Ok);
  PlacedResources placed(device, lone.Handle());
  ddi::ResourceDesc tiles = ColorTargetDesc();
  tiles.layout = ddi::TextureLayout(ToUnderlying(ddi::TextureLayout::FirstDeviceSwizzle) + 0x8000);
  const DdiResource* tiled = placed.Place(tiles, 0);
  const DdiResource* plain = placed.Place(ColorTargetDesc(), 2 << 20);
  ASSERT_TRUE(tiled && plain);
  ASSERT_NE(tiled->Hwl().Layout().metadataSize, 0u);
  ASSERT_NE(plain->Hwl().Layout().metadataSize, 0u);
  ASSERT_TRUE(tiled->TiledMetadata());
  EXPECT_GE(tiled->TiledMetadata().Size(), tiled->Hwl().Layout().metadataSize);
  EXPECT_EQ(tiled->TiledMetadata().Address() % tiled->Hwl().Layout().metadataAlignment, 0u);
  EXPECT_EQ(tiled->Hwl().MetadataAddress({}), tiled->Hwl().Address() + tiled->Hwl().Layout().mainSize);
  EXPECT_FALSE(plain->TiledMetadata());
}

// Once the runtime has made a heap resident it hears so, even when the driver's initialisation of the metadata fails;
// that is tried again the next time.
TEST_P(Resources, AHeapMadeResidentIsReportedSoWhenItsMetadataCannotBeInitialised) {
  for (u32 failing = 1; failing <= 6; ++failing) {
    const LoneHeap lone(device, HeapDescOf(4 << 20, ddi::MemoryPool::Video, ddi::CpuPageProperty::NotAvailable));
    ASSERT_EQ(lone.result, HResult::Ok);
    PlacedResources placed(device, lone.Handle());
    ASSERT_TRUE(placed.Place(ColorTargetDesc(), 0));
    const KernelHandle memory = lone.Heap().Memory().GetKernelHandle();
    const bool residentBefore = kernel.IsResident(memory);
    kernel.FailCall(failing);
    ddi::MakeResidentArgs args;
    const HResult result = MakeHeapResident(device, lone.Handle(), args);
    const bool failedCall = kernel.HasFailedCall();
    kernel.FailCall(0);
    EXPECT_EQ(Failed(result), !residentBefore && !kernel.IsResident(memory)) << failing;
    EXPECT_FALSE(args.pending) << failing;
    if (failedCall && lone.Heap().UninitializedResource()) {
      EXPECT_EQ(MakeHeapResident(device, lone.Handle(), args), HResult::Ok) << failing;
    }
    EXPECT_EQ(lone.Heap().UninitializedResource(), nullptr) << failing;
    kernel.TakeErrors();
  }
}

// The GPU may not touch memory that the runtime failed to make resident, so the metadata of a heap that was not made
// resident waits for a request that succeeds.
TEST_P(Resources, AHeapThatWasNotMadeResidentKeepsItsMetadataForALaterRequest) {
  const LoneHeap lone(device, HeapDescOf(4 << 20, ddi::MemoryPool::Video, ddi::CpuPageProperty::NotAvailable));
  ASSERT_EQ(lone.result, HResult::Ok);
  PlacedResources placed(device, lone.Handle());
  ASSERT_TRUE(placed.Place(ColorTargetDesc(), 0));
  u32 submissions = 0;
  kernel.SetSubmissionObserver([&](const gpu::Submission&) { ++submissions; });
  ddi::MakeResidentArgs args;
  kernel.FailCall(1);
  EXPECT_TRUE(Failed(MakeHeapResident(device, lone.Handle(), args)));
  kernel.FailCall(0);
  EXPECT_FALSE(kernel.IsResident(lone.Heap().Memory().GetKernelHandle()));
  EXPECT_EQ(submissions, 0u);
  EXPECT_NE(lone.Heap().UninitializedResource(), nullptr);

  EXPECT_EQ(MakeHeapResident(device, lone.Handle(), args), HResult::Ok);
  EXPECT_EQ(submissions, 1u);
  EXPECT_EQ(lone.Heap().UninitializedResource(), nullptr);
  kernel.SetSubmissionObserver({});
}

// When the kernel defers making a heap resident, the driver waits for the paging fence itself before it initialises the
// metadata, and the runtime then has nothing to wait for.
TEST_P(Resources, MetadataOfAHeapMadeResidentLaterIsInitialisedOnceThePagingFenceIsReached) {
  const LoneHeap lone(device, HeapDescOf(4 << 20, ddi::MemoryPool::Video, ddi::CpuPageProperty::NotAvailable));
  ASSERT_EQ(lone.result, HResult::Ok);
  PlacedResources placed(device, lone.Handle());
  ASSERT_TRUE(placed.Place(ColorTargetDesc(), 0));
  kernel.HoldPaging(true);
  ddi::MakeResidentArgs args;
  EXPECT_EQ(MakeHeapResident(device, lone.Handle(), args), HResult::Ok);
  kernel.HoldPaging(false);
  EXPECT_FALSE(args.pending);
  EXPECT_EQ(lone.Heap().UninitializedResource(), nullptr);
  EXPECT_THAT(kernel.TakeErrors(), testing::IsEmpty());
}

// A heap shared without a resource in it opens as a heap alone, which the runtime is handed.
TEST_P(Resources, AHeapSharedAloneOpensAlone) {
  const LoneHeap shared(device, HeapDescOf(64 * 1024, ddi::MemoryPool::Video, ddi::CpuPageProperty::NotAvailable));
  ASSERT_EQ(shared.result, HResult::Ok);
  const KernelHandle allocation = shared.Heap().Memory().GetKernelHandle();
  const std::vector<std::byte> data = kernel.PrivateDataOf(allocation);
  const auto memory = std::make_unique<std::byte[]>(device.Call(&DeviceFuncs::calcHeapAndResourceSizes).heap);
  const ddi::OpenHeapArgs args{
      .allocation = u32(allocation), .allocationData = data.data(), .allocationDataSize = u32(data.size())};
  ASSERT_EQ(device.Call(&DeviceFuncs::openHeapAndResource, &args, ddi::HHeap{memory.get()}, this, ddi::HResource{}),
            HResult::Ok);
  const DdiHeap* opened = ObjectOf<DdiHeap>(ddi::HHeap{memory.get()});
  ASSERT_NE(opened, nullptr);
  EXPECT_EQ(opened->Memory().GetKernelHandle(), allocation);
  device.Call(&DeviceFuncs::destroyHeapAndResource, ddi::HHeap{memory.get()}, {});
}

// A resource opened over rows that lie one after another takes the second mode; every other takes the first.
TEST_P(Resources, AnOpenedResourceTakesItsModeFromItsFirstSubresource) {
  const auto opened = [&](ddi::TextureLayout layout) {
    ddi::ResourceDesc desc = host::Texture2DDesc(DxgiFormat::R8G8B8A8Unorm, 256, 64);
    desc.layout = layout;
    const host::Resource owner(device, desc);
    EXPECT_EQ(HwlResourceOf(owner)->Mode(), ResourceMode::Mode1);
    const KernelHandle allocation = ObjectOf<DdiHeap>(owner.Heap())->Memory().GetKernelHandle();
    const std::vector<std::byte> data = kernel.PrivateDataOf(allocation);
    const ddi::HeapAndResourceSizes sizes = device.Call(&DeviceFuncs::calcHeapAndResourceSizes);
    const auto heap = std::make_unique<std::byte[]>(sizes.heap);
    const auto resource = std::make_unique<std::byte[]>(sizes.resource);
    const ddi::OpenHeapArgs args{
        .allocation = u32(allocation), .allocationData = data.data(), .allocationDataSize = u32(data.size())};
    EXPECT_EQ(device.Call(&DeviceFuncs::openHeapAndResource, &args, ddi::HHeap{heap.get()}, this,
                          ddi::HResource{resource.get()}),
              HResult::Ok);
    const ResourceMode mode = HwlResourceOf(ddi::HResource{resource.get()})->Mode();
    device.Call(&DeviceFuncs::destroyHeapAndResource, ddi::HHeap{heap.get()}, ddi::HResource{resource.get()});
    return mode;
  };
  EXPECT_EQ(opened(ddi::TextureLayout::RowMajor), ResourceMode::Mode2);
  EXPECT_EQ(opened(ddi::TextureLayout::Undefined), ResourceMode::Mode1);
}

// A level's mode in the core device's numbering is the layout's, but for the paged thin mode, which has a number of its
// own there, and the modes that have none, which count as linear: an opened resource of such a first level takes the
// second mode, and samplers read no such level through its metadata.
TEST(HardwareResources, CopyTheTileModesOfTheirLevelsIntoTheCoreDevicesNumbering) {
  const struct {
    TileMode mode;
    DriverTileMode hardware;
  } kCases[] = {
      {TileMode::LinearGeneral, DriverTileMode::LinearGeneral},
      {TileMode::LinearAligned, DriverTileMode::LinearAligned},
      {TileMode::Thick1D, DriverTileMode::Thick1D},
      {TileMode::Thin2D, DriverTileMode::Thin2D},
      {TileMode::BankSwappedThin2DAspect4, DriverTileMode(10)},
      {TileMode::ExtraThick3D, DriverTileMode::ExtraThick3D},
      {TileMode::Mode18, DriverTileMode::LinearAligned},
      {TileMode::PagedThin, DriverTileMode::PagedThin},
      {TileMode::PagedThin2D, DriverTileMode::LinearAligned},
      {TileMode::PagedThick, DriverTileMode::LinearAligned},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(u32(c.mode));
    ResourceLayout layout;
    layout.desc.flags |= LayoutDescFlag::FromPrivateData;
    layout.subresourceCount = 1;
    layout.flags = LayoutFlag::TextureCompatible;
    layout.mips[0].tileMode = c.mode;
    const HwlZuResource resource(layout, DxgiFormat::Unknown, 0, 0);
    EXPECT_EQ(resource.HardwareTileMode(0), c.hardware);
    const bool linear = c.hardware <= DriverTileMode::LinearAligned;
    EXPECT_EQ(resource.Mode(), linear ? ResourceMode::Mode2 : ResourceMode::Mode1);
    EXPECT_EQ(resource.IsReadCompressed(0), c.hardware >= DriverTileMode::Thin2D);
  }
}

// The hardware layer numbers the format classes up to the last that a format of the runtime takes, and the number
// types up to none; anything past them is an invalid argument.
TEST(HardwareResources, TakeOnlyFormatsAndNumberTypesThatTheyNumber) {
  const struct {
    FormatClass formatClass;
    NumberType numberType;
    Status status;
  } kCases[] = {
      {FormatClass::Unclassified, NumberType::Typeless, Status::Ok},
      {FormatClass::R8G8B8A8, NumberType::Unorm, Status::Ok},
      {FormatClass::B8G8R8X8, NumberType::None, Status::Ok},
      {FormatClass::D24S8, NumberType::Unorm, Status::InvalidArgument},
      {FormatClass::D32X32, NumberType::Float, Status::InvalidArgument},
      {FormatClass::R32, NumberType(8), Status::InvalidArgument},
  };
  for (const auto& c : kCases) {
    const LayoutDesc desc{.formatClass = c.formatClass, .numberType = c.numberType};
    EXPECT_EQ(HwlZuResource::CheckFormat(desc), c.status) << u32(c.formatClass) << " " << u32(c.numberType);
  }
  EXPECT_EQ(ResultToHresult(Status::InvalidArgument), HResult::InvalidArg);
}

// A heap's memory is mapped for the CPU through the device table, and what is written there reaches the GPU's memory.
TEST_P(Resources, AHeapIsMappedAndUnmappedThroughTheDeviceTable) {
  const LoneHeap lone(device, HeapDescOf(64 * 1024, ddi::MemoryPool::System, ddi::CpuPageProperty::WriteCombine));
  ASSERT_EQ(lone.result, HResult::Ok);
  void* data = nullptr;
  ASSERT_EQ(device.Call(&DeviceFuncs::mapHeap, lone.Handle(), &data), HResult::Ok);
  ASSERT_NE(data, nullptr);
  constexpr std::array<std::byte, 4> kWord{std::byte{1}, std::byte{2}, std::byte{3}, std::byte{4}};
  std::ranges::copy(kWord, static_cast<std::byte*>(data) + 100);
  device.Call(&DeviceFuncs::unmapHeap, lone.Handle());
  std::array<std::byte, 4> seen{};
  ASSERT_TRUE(kernel.ReadGpuMemory(lone.Heap().Memory().Address() + 100, seen));
  EXPECT_EQ(seen, kWord);
}

// The application's map of a heap ends with its unmap, even where the driver's own memory would stay mapped.
TEST_P(Resources, AHeapsMapEndsWithItsUnmap) {
  const LoneHeap lone(device, HeapDescOf(64 * 1024, ddi::MemoryPool::System, ddi::CpuPageProperty::WriteCombine));
  ASSERT_EQ(lone.result, HResult::Ok);
  const KernelHandle allocation = lone.Heap().Memory().GetKernelHandle();
  for (int round = 0; round < 2; ++round) {
    void* data = nullptr;
    ASSERT_EQ(device.Call(&DeviceFuncs::mapHeap, lone.Handle(), &data), HResult::Ok);
    EXPECT_TRUE(kernel.IsLocked(allocation));
    device.Call(&DeviceFuncs::unmapHeap, lone.Handle());
    EXPECT_FALSE(kernel.IsLocked(allocation)) << "round " << round;
  }
}

// A heap whose memory the kernel will not map for the CPU is refused as a failure, with no pointer handed out.
TEST_P(Resources, AHeapThatCannotBeMappedIsAFailure) {
  const LoneHeap lone(device, HeapDescOf(64 * 1024, ddi::MemoryPool::System, ddi::CpuPageProperty::WriteCombine));
  ASSERT_EQ(lone.result, HResult::Ok);
  kernel.RefuseLocks(true);
  void* data = &kernel;
  EXPECT_EQ(device.Call(&DeviceFuncs::mapHeap, lone.Handle(), &data), HResult::Fail);
  EXPECT_EQ(data, nullptr);
  kernel.RefuseLocks(false);
  EXPECT_FALSE(kernel.IsLocked(lone.Heap().Memory().GetKernelHandle()));
}

// The kernel makes a heap's memory under the runtime's handle of the heap, so that the runtime can name it by that.
TEST_P(Resources, AHeapsMemoryIsMadeUnderTheRuntimesHandle) {
  const LoneHeap lone(device, HeapDescOf(64 * 1024, ddi::MemoryPool::System, ddi::CpuPageProperty::WriteCombine));
  ASSERT_EQ(lone.result, HResult::Ok);
  EXPECT_THAT(kernel.AllocationsOf(const_cast<LoneHeap*>(&lone)),
              testing::ElementsAre(lone.Heap().Memory().GetKernelHandle()));
}

// The blocks that every list reads go to the kernel with the highest priority; the others keep the usual one.
TEST_P(Resources, TheListsSharedBlocksTakeTheHighestPriority) {
  const auto priorityOf = [&](KernelHandle handle) {
    const std::vector<std::byte> data = kernel.PrivateDataOf(handle);
    AllocationPrivateData header;
    std::memcpy(&header, data.data(), sizeof header);
    return ToAllocationPriority(KernelAllocationDescription::kKindCode.Get(header.description.kindWord));
  };
  const u32 highest = ToAllocationPriority(GetAllocationKindCode({.priorityClass = PriorityClass::Maximum}));
  const SharedListBlocks& blocks = Gpu().ListBlocks();
  EXPECT_EQ(priorityOf(blocks.userDataSaveArea.GetKernelHandle()), highest);
  EXPECT_EQ(priorityOf(blocks.tableMemory.GetKernelHandle()), highest);
  EXPECT_EQ(priorityOf(blocks.barrierFence.GetKernelHandle()), ToAllocationPriority(GetAllocationKindCode({})));
}

// The image that lists start from takes the part of the chip's packet set: a chip that no row describes has none, and
// its compute lists set no more than where a dispatch starts and which units it may use.
TEST(StateImages, AChipOfNeitherPacketSetHasNeitherPart) {
  const auto computeImage = [](u32 family, u32 revision) {
    host::ChipProfile chip = host::DefaultChipProfile();
    chip.family = family;
    chip.revision = revision;
    test::Driver driver(chip);
    const std::span<const u32> words =
        DeviceOf(driver.device.Handle()).Gpu(0).ListBlocks().stateImages.For(EngineKind::Compute);
    return std::vector<u32>(words.begin(), words.end());
  };
  const std::vector<u32> none = computeImage(120, 60);
  ASSERT_EQ(none.size(), 9u);
  EXPECT_EQ(none[6], ToUnderlying(pm4::ShReg::ComputeUnitMasks));
  EXPECT_EQ(std::vector(none.end() - 2, none.end()), std::vector<u32>(2, pm4::kAllUnits));
  EXPECT_GT(computeImage(120, 20).size(), none.size());
  EXPECT_GT(computeImage(110, 10).size(), none.size());
}

TEST_P(Resources, AHeapOfNoKnownPoolIsRefused) {
  EXPECT_EQ(LoneHeap(device, HeapDescOf(64 * 1024, ddi::MemoryPool(2), ddi::CpuPageProperty::NotAvailable)).result,
            HResult::InvalidArg);
}

// With the check on, video memory that the CPU cannot see is counted against 70 % of the board's memory; a heap
// beyond that prefers system memory, is not counted, and a heap that goes gives its share back.
class HeapBudget : public testing::TestWithParam<host::ChipProfile> {
 protected:
  ~HeapBudget() override { platform::testing::ClearRegistry(); }
};
QOR_ON_EACH_CHIP(HeapBudget);

TEST_P(HeapBudget, HeapsBeyondTheBudgetPreferSystemMemory) {
  SetSetting(&DdiSettings::heapBudgetCheck, "1");
  test::Driver driver(GetParam());
  host::Device& device = driver.device;
  host::Kernel& kernel = driver.kernel;
  using enum ddi::CpuPageProperty;
  const auto video = [&](u64 size, ddi::CpuPageProperty page = NotAvailable) {
    return std::make_unique<LoneHeap>(device, HeapDescOf(size, ddi::MemoryPool::Video, page));
  };
  // Of 2 GiB, three heaps of 400 MiB fit in the budget and a fourth does not.
  constexpr u64 kQuarter = u64{400} << 20;
  std::vector<std::unique_ptr<LoneHeap>> heaps;
  for (int i = 0; i < 4; ++i) {
    heaps.push_back(video(kQuarter));
    ASSERT_EQ(heaps.back()->result, HResult::Ok);
  }
  for (int i = 0; i < 3; ++i) EXPECT_EQ(heaps[i]->FirstSegment(kernel), MemorySegment::LocalInvisible) << i;
  EXPECT_EQ(heaps[3]->FirstSegment(kernel), MemorySegment::SystemCached);
  EXPECT_EQ(video(u64{1} << 30)->FirstSegment(kernel), MemorySegment::SystemCached);
  // A heap that was not counted gives nothing back.
  heaps[3].reset();
  EXPECT_EQ(video(kQuarter)->FirstSegment(kernel), MemorySegment::SystemCached);
  // One that was does; and memory that the CPU sees takes none of it.
  heaps[0].reset();
  const std::unique_ptr<LoneHeap> visible = video(kQuarter, WriteCombine);
  ASSERT_EQ(visible->result, HResult::Ok);
  EXPECT_EQ(video(kQuarter)->FirstSegment(kernel), MemorySegment::LocalInvisible);
}

TEST(Descriptors, CopyingWalksBothListsOfRanges) {
  std::array<SamplerDescriptor, 12> from{}, to{};
  for (u32 i = 0; i < from.size(); ++i) from[i][0] = i + 1;
  const ddi::CpuDescriptor srcStarts[] = {{&from[6]}, {&from[0]}}, dstStarts[] = {{&to[0]}, {&to[4]}};
  const u32 srcSizes[] = {5, 5}, dstSizes[] = {3, 7};
  CopyDescriptors({2, dstStarts, dstSizes}, {2, srcStarts, srcSizes}, ddi::DescriptorHeapType::Sampler);
  std::vector<u32> copied;
  for (const SamplerDescriptor& descriptor : to) copied.push_back(descriptor[0]);
  EXPECT_THAT(copied, testing::ElementsAre(7, 8, 9, 0, 10, 11, 1, 2, 3, 4, 5, 0));
}

// A resource's metadata surfaces are made in one order, each with the word that tells its kind: the compression keys
// 4, the clear mask 1, the fragment mask by its sample count, the hierarchical depth a flag for a stencil format.
TEST(HardwareResources, NameTheKindOfEachMetadataSurface) {
  using enum MetadataSurface;
  const struct {
    Flags<LayoutFlag> metadata;
    u32 samples;
    FormatClass formatClass;
    std::vector<MetadataObject> objects;
  } kCases[] = {
      {LayoutFlag::Compression | LayoutFlag::ClearMask | LayoutFlag::FragmentMask,
       4,
       FormatClass::R8G8B8A8,
       {{Compression, 4}, {ClearMask, 1}, {FragmentMask, 16}}},
      {LayoutFlag::ClearMask | LayoutFlag::FragmentMask,
       2,
       FormatClass::R8G8B8A8,
       {{ClearMask, 1}, {FragmentMask, 13}}},
      {LayoutFlag::FragmentMask, 8, FormatClass::R16G16B16A16, {{FragmentMask, 17}}},
      {LayoutFlag::FragmentMask, 16, FormatClass::R8, {{FragmentMask, 6}}},
      {LayoutFlag::Compression, 1, FormatClass::R8G8B8A8, {{Compression, 4}}},
      {LayoutFlag::HierDepth, 1, FormatClass::D16S8, {{HierDepth, 1}}},
      {LayoutFlag::HierDepth, 1, FormatClass::D32S8, {{HierDepth, 1}}},
      {LayoutFlag::HierDepth, 4, FormatClass::D32S8X24, {{HierDepth, 1}}},
      {LayoutFlag::HierDepth, 1, FormatClass::R32, {{HierDepth, 0}}},
      {LayoutFlag::HierDepth, 1, FormatClass::R16, {{HierDepth, 0}}},
      {{}, 1, FormatClass::R8G8B8A8, {}},
  };
  for (const auto& c : kCases) {
    ResourceLayout layout;
    layout.desc.sampleCount = c.samples;
    layout.desc.formatClass = c.formatClass;
    layout.flags = c.metadata;
    EXPECT_EQ(HwlZuResource(layout, DxgiFormat::Unknown, 0, 0).MetadataObjects(), c.objects)
        << c.metadata.Bits() << " " << c.samples << " " << u32(c.formatClass);
  }
}

}  // namespace
}  // namespace qor
