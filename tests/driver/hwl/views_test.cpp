// The registers and descriptors that the layered road's views are made of, and what binding them writes.
#include "driver/hwl/resource/hwl_views.h"

#include <limits>
#include <set>

#include "common/descriptor_fields.h"
#include "driver/device/blit_record.h"
#include "driver/device/resource.h"
#include "driver/formats/hw_format.h"
#include "driver/hwl/resource/hwl_resource.h"
#include "driver/hwl/resource/subresource_meta.h"
#include "driver/hwl/state/hwl_states.h"
#include "driver/hwl/tables/resource_table.h"
#include "driver/memory/stream/reference_lists.h"
#include "tests/driver/device/test_resources.h"
#include "tests/driver/hwl/hwl_fixture.h"
#include "tests/support/resource_requests.h"

namespace qor {
namespace {

using namespace test;
using namespace pm4;

// Keeps the resources and views that a test makes and destroys them after it, so that a test body
// frees neither. The base class supplies the device; a test that binds a view by hand must still
// unbind what should not outlive it.
template <typename Driver>
class ViewFixture : public Driver {
 public:
  // The resources are made through the core, so they wait in an optional until the device exists.
  // A failed creation returns here and leaves the optional empty.
  void SetUp() override {
    ASSERT_EQ(this->CreateDevice(), HResult::Ok);
    resources_.emplace(this->Core());
  }
  // Views go before the resources they look at, and both go while the device still stands to
  // destroy them.
  void TearDown() override {
    for (auto& [view, kind] : views_) Destroy(view, kind);
    resources_.reset();
  }

  Resource& Texture(TestShape shape) { return resources_->Create(shape); }
  // The size in bytes goes in as the width; every other extent is one.
  Resource& Buffer(u32 bytes, Flags<BindFlag> bind = BindFlag::ShaderResource) {
    return resources_->Create({ResourceDimension::Buffer, DxgiFormat::Unknown, bind, bytes, 1, 1, 1, 1, 1});
  }

  // The cast is not checked, so the caller must name the class that the request leads to: a render
  // target request with the unordered access flag gives an access view, not a colour target. A
  // refused request comes back as null and is not kept for destruction, which lets tests expect a
  // refusal.
  template <typename View>
  View* Make(ViewKind kind, const ViewRequest& request) {
    ViewObject* view = this->Core().NewView(kind, request, 0);
    if (view) views_.emplace_back(view, kind);
    return static_cast<View*>(view);
  }

 private:
  // Unordered access views were made as render targets, so they are destroyed as render targets
  // too.
  void Destroy(ViewObject* view, ViewKind kind) {
    switch (kind) {
      case ViewKind::ShaderResource: return this->Core().DestroyShaderResourceView(view);
      case ViewKind::RenderTarget: return this->Core().DestroyRenderTargetView(view);
      case ViewKind::DepthStencil: return this->Core().DestroyDepthStencilView(view);
    }
  }

  std::optional<TestResources> resources_;
  // The kind is kept beside each view because it alone decides which destroy call the view needs.
  std::vector<std::pair<ViewObject*, ViewKind>> views_;
};

class ViewsTest : public ViewFixture<HwlTest> {};

// Takes the first mip alone; first and count pick the slices. Tests that want more mips set those
// fields on the result.
ViewRequest Request(Resource& resource, DxgiFormat format, ViewDimension dimension, u32 first = 0, u32 count = 1) {
  return {&resource, format, dimension, 0, 1, first, count, 0, 0, 0, 0, 0, 0};
}

// First and count are in elements, whose size follows the view: the format's size for a typed
// view, a dword for a raw one, a whole structure for a structured buffer.
ViewRequest BufferRequest(Resource& resource, DxgiFormat format, u32 first, u32 count, Flags<ViewFlag> flags = {}) {
  return {&resource, format, ViewDimension::Buffer, 0, 1, 0, 1, first, count, flags.Bits(), 0, 0, 0};
}

TEST_P(ViewsTest, EachKindOfViewGetsItsClass) {
  Resource& texture = Texture({.bind = {BindFlag::ShaderResource, BindFlag::RenderTarget}, .slices = 4});
  Resource& buffer = Buffer(1024, {BindFlag::ShaderResource, BindFlag::UnorderedAccess});
  const ViewRequest texture2D = Request(texture, DxgiFormat::R8G8B8A8Unorm, ViewDimension::Texture2D);
  ViewRequest uav = texture2D;
  // The flag alone turns a render target request into one for an unordered access view.
  uav.flags = ToUnderlying(kUnorderedAccessFlag);
  ViewRequest bufferUav = BufferRequest(buffer, DxgiFormat::R32Uint, 0, 16, kUnorderedAccessFlag);
  EXPECT_NE(Make<TextureShaderResourceView>(ViewKind::ShaderResource, texture2D), nullptr);
  EXPECT_NE(Make<BufferShaderResourceView>(ViewKind::ShaderResource, BufferRequest(buffer, DxgiFormat::R32Uint, 0, 4)),
            nullptr);
  EXPECT_NE(Make<HwlColorTargetView>(ViewKind::RenderTarget, texture2D), nullptr);
  // An image descriptor takes eight dwords and a buffer descriptor four, so the two access views
  // are told apart by their lengths.
  EXPECT_EQ(Make<TextureUnorderedAccessView>(ViewKind::RenderTarget, uav)->Words().size(), 8u);
  EXPECT_EQ(Make<BufferUnorderedAccessView>(ViewKind::RenderTarget, bufferUav)->Words().size(), 4u);
}

// A caller reads the descriptors that the pixel stage and the output merger's UAV slots hold; a slot without one of
// the kind, a colour target among them, answers E_FAIL.
TEST_P(ViewsTest, TheBoundDescriptorsOfThePixelStageAndTheOutputMergerCanBeRead) {
  using Kind = HwlDevice::BoundDescriptor;
  Resource& texture = Texture({.bind = {BindFlag::ShaderResource, BindFlag::RenderTarget}});
  const ViewRequest texture2D = Request(texture, DxgiFormat::R8G8B8A8Unorm, ViewDimension::Texture2D);
  ViewRequest uavRequest = texture2D;
  uavRequest.flags = ToUnderlying(kUnorderedAccessFlag);
  auto* view = Make<TextureShaderResourceView>(ViewKind::ShaderResource, texture2D);
  auto* uav = Make<TextureUnorderedAccessView>(ViewKind::RenderTarget, uavRequest);
  auto* target = Make<HwlColorTargetView>(ViewKind::RenderTarget, texture2D);
  ASSERT_TRUE(view && uav && target);
  const SamplerRecord samplerRecord{{}, SamplerRequestFlag::KeepAnisotropy, 0};
  auto* sampler = static_cast<HwlSampler*>(Core().NewSampler(samplerRecord, 0));
  ASSERT_NE(sampler, nullptr);
  BindingState& bindings = Core().Bindings();
  auto& pixel = bindings.Stage(StageCode::Pixel);
  // The slots are filled directly rather than through the core's setters. With the view in slot 2
  // and a count of 3, slot 1 is an empty slot within the count and slot 3 lies past it; both are
  // asked for below.
  pixel.resourceViews.slots[2] = view;
  pixel.resourceViews.count = 3;
  pixel.samplers.slots[0] = sampler;
  pixel.samplers.count = 1;
  // Targets and access views share one array of slots: the colour target in slot 0 is there to be
  // refused, the access view in slot 1 to be read.
  bindings.renderTargets.slots[0] = target;
  bindings.renderTargets.slots[1] = uav;
  bindings.renderTargets.count = 2;

  // Asks for the size and for the contents, and holds the two answers to each other on failures as
  // well as on successes. Sizes are in bytes, hence the division by four.
  const auto read = [&](Kind kind, u32 slot) {
    std::array<u32, 8> words{};
    u32 size = 0, bytes = 0;
    const HResult sized = Hwl().BoundDescriptorSize(kind, slot, size);
    const HResult result = Hwl().ReadBoundDescriptor(kind, slot, words, bytes);
    EXPECT_EQ(sized, result);
    EXPECT_EQ(size, bytes);
    return std::pair{result, std::vector<u32>(words.begin(), words.begin() + bytes / 4)};
  };
  const auto words = [](std::span<const u32> span) { return std::vector<u32>(span.begin(), span.end()); };
  EXPECT_EQ(read(Kind::PixelView, 2), std::pair(HResult::Ok, words(view->Words())));
  EXPECT_EQ(read(Kind::PixelSampler, 0), std::pair(HResult::Ok, words(sampler->Descriptor())));
  EXPECT_EQ(read(Kind::TargetUav, 1), std::pair(HResult::Ok, words(uav->Words())));
  for (const auto& [kind, slot] : {std::pair{Kind::PixelView, 1u},
                                   {Kind::PixelView, 3u},
                                   {Kind::PixelSampler, 1u},
                                   {Kind::TargetUav, 0u},
                                   {Kind::TargetUav, 2u}}) {
    EXPECT_EQ(read(kind, slot).first, HResult::Fail) << int(kind) << " " << slot;
  }
  // An image descriptor does not fit in four dwords. A buffer that is too short is an invalid
  // argument, told apart from the failure that an empty slot gives.
  std::array<u32, 4> small{};
  u32 bytes = 0;
  EXPECT_EQ(Hwl().ReadBoundDescriptor(Kind::PixelView, 2, small, bytes), HResult::InvalidArg);

  // The slots hold plain pointers that the test put there, so they are emptied before the sampler
  // is destroyed here and the views are destroyed in TearDown.
  pixel.resourceViews = {};
  pixel.samplers = {};
  bindings.renderTargets = {};
  Core().DestroySampler(sampler);
}

// The last slice of a view that starts past the first is its first plus its count, less one.
TEST_P(ViewsTest, AColorTargetViewsItsSlices) {
  Resource& texture = Texture(
      {.format = DxgiFormat::B8G8R8X8Unorm, .bind = BindFlag::RenderTarget, .width = 64, .height = 32, .slices = 6});
  auto* view = Make<HwlColorTargetView>(ViewKind::RenderTarget,
                                        Request(texture, DxgiFormat::B8G8R8X8Unorm, ViewDimension::Texture2D, 3, 2));
  ASSERT_NE(view, nullptr);
  // Of the six slices the view takes two from slice 3, so the last is 3 + 2 - 1 = 4.
  EXPECT_EQ(target_view::kFirstSlice.Get(view->View()), 3u);
  EXPECT_EQ(target_view::kLastSlice.Get(view->View()), 4u);
  // The format has no alpha of its own, so the target is told to take alpha as one.
  EXPECT_TRUE(color_attributes::kAlphaIsOne.Get(view->Attributes()));
  // Width lies in the low half and height in the high half: 0x00200040.
  EXPECT_EQ(view->Extent(), 64u | 32u << 16);

  // Starts away from zero, so that the zero found afterwards must have been written by Bind.
  // Binding again to the same slot, with the bias already zero, answers false.
  float bias = 1.0f;
  EXPECT_TRUE(view->Bind(2, bias));
  EXPECT_EQ(bias, 0.0f);
  EXPECT_FALSE(view->Bind(2, bias));
  const DecodedBuffer buffer = Submit();
  // Each colour slot owns fifteen registers, so slot 2 starts at 0xA318 + 30 = 0xA336, with its
  // view three and its info four further on. The extent lies outside these blocks.
  EXPECT_EQ(buffer.registers.at(0xA318 + 2 * 15), view->Base());
  EXPECT_EQ(buffer.registers.at(0xA31B + 2 * 15), view->View());
  EXPECT_EQ(buffer.registers.at(0xA31C + 2 * 15), view->Info());
  EXPECT_EQ(buffer.registers.at(0xA091), view->Extent());
}

// A multisampled target's memory may be exchanged with another's after its view is made; binding the view names the
// memory that the target has then.
TEST_P(ViewsTest, AMultisampledTargetViewBindsTheMemoryItHasNow) {
  const TestShape shape{.bind = {BindFlag::RenderTarget, BindFlag::ShaderResource}, .samples = 4};
  Resource& target = Texture(shape);
  Resource& other = Texture(shape);
  auto* view = Make<HwlColorTargetView>(ViewKind::RenderTarget,
                                        Request(target, DxgiFormat::R8G8B8A8Unorm, ViewDimension::Texture2D));
  ASSERT_NE(view, nullptr);
  // The exchange comes after the view is made and before it is bound, so the view was built on the
  // old memory and only Bind can bring in the new.
  Resource::SwapIdentity(target, other);
  const Subresource& now = target.SubresourceAt(0);
  // The base counts units of 256 bytes, and the swizzle is merged into its low bits: address
  // 0x12340000 with swizzle 5 would give 0x123405.
  const u32 base = u32(now.GpuAddress() >> 8) | now.Layout().swizzles[0];
  float bias = 0;
  view->Bind(0, bias);
  EXPECT_EQ(view->Base(), base);
  EXPECT_EQ(Submit().registers.at(0xA318), base);
  // Exchanged back, so that each resource is destroyed with the memory it was made with.
  Resource::SwapIdentity(target, other);
}

// Every buffer lists the allocations that the bound views, access views, targets and vertex buffers name, not only the
// buffer in which they were bound.
TEST_P(ViewsTest, EveryBufferListsTheMemoryOfWhatIsBound) {
  // One resource for each road by which memory gets bound: pixel view, compute view, colour
  // target, depth target, vertex buffer and compute access view. Each has an allocation to be
  // looked for at the end.
  Resource& texture = Texture({.bind = BindFlag::ShaderResource});
  Resource& computeTexture = Texture({.bind = BindFlag::ShaderResource});
  Resource& target = Texture({.bind = BindFlag::RenderTarget});
  Resource& depth = Texture({.format = DxgiFormat::D32Float, .bind = BindFlag::DepthStencil});
  Resource& vertices = Buffer(256, BindFlag::VertexBuffer);
  Resource& written = Buffer(256, {BindFlag::ShaderResource, BindFlag::UnorderedAccess});
  ViewObject* const pixelViews[] = {Make<ViewObject>(
      ViewKind::ShaderResource, Request(texture, DxgiFormat::R8G8B8A8Unorm, ViewDimension::Texture2D))};
  ViewObject* const computeViews[] = {Make<ViewObject>(
      ViewKind::ShaderResource, Request(computeTexture, DxgiFormat::R8G8B8A8Unorm, ViewDimension::Texture2D))};
  ViewObject* const targets[] = {
      Make<ViewObject>(ViewKind::RenderTarget, Request(target, DxgiFormat::R8G8B8A8Unorm, ViewDimension::Texture2D))};
  ViewObject* depthView =
      Make<ViewObject>(ViewKind::DepthStencil, Request(depth, DxgiFormat::D32Float, ViewDimension::Texture2D));
  ViewObject* const uavs[] = {Make<ViewObject>(
      ViewKind::RenderTarget, BufferRequest(written, DxgiFormat::R32Uint, 0, 16, kUnorderedAccessFlag))};
  ASSERT_TRUE(pixelViews[0] && computeViews[0] && targets[0] && depthView && uavs[0]);
  // All of this is bound in the buffer that the next submit closes, and nothing is bound again
  // before the check. Whatever the following buffer names was therefore put there by the driver
  // itself.
  Core().SetPixelShaderResources(0, pixelViews);
  Core().SetComputeShaderResources(0, computeViews);
  Core().SetRenderTargets(targets, 0, depthView);
  Core().SetComputeUnorderedAccessViews(0, uavs, nullptr);
  Resource* const buffers[] = {&vertices};
  const u32 stride = 16, offset = 0;
  Core().SetVertexBuffers(0, buffers, &stride, &offset);
  (void)Submit();

  // The next buffer's state, as its first packet needs it.
  Hwl().WriteOcclusionCountBit();
  const CmdStream& stream = Hwl().Commands();
  // Stays empty when the stream keeps no lists; the stamps then have to answer for every resource.
  std::set<KernelHandle> listed;
  if (ReferenceLists* lists = Hwl().Commands().Chunks().Lists()) {
    for (u32 i = 0; i < lists->AllocationCount(); ++i) listed.insert(lists->Entry(i)->allocation);
  }
  for (Resource* resource : {&texture, &computeTexture, &target, &depth, &vertices, &written}) {
    SCOPED_TRACE(resource->Desc().bindFlags.Bits());
    const GpuAllocation& allocation = *resource->SubresourceAt(0).Allocation();
    // A stream without lists stamps what each buffer names.
    EXPECT_TRUE(listed.contains(allocation.GetKernelHandle()) ||
                allocation.GetStreamStamp(stream.Desc().Index()) == stream.OpenFenceId());
  }
  (void)Submit();
  // Everything is unbound before TearDown destroys the views and resources, so that the device
  // keeps no pointer to them. The vertex buffer is a bound resource rather than a view and needs
  // its own null entry.
  Core().SetRenderTargets({}, 1, nullptr);
  ViewObject* const none[] = {nullptr};
  Core().SetPixelShaderResources(0, none);
  Core().SetComputeShaderResources(0, none);
  Core().SetComputeUnorderedAccessViews(0, none, nullptr);
  Resource* const noBuffers[] = {nullptr};
  Core().SetVertexBuffers(0, noBuffers, &stride, &offset);
}

// Where image descriptors are short, a table entry holds seven dwords: binding a slot leaves the next one whole.
TEST_P(ViewsTest, BindingAnImageViewLeavesTheNextSlotsEntryWhole) {
  using Query = HwlResourceTable::EntryQuery;
  Resource& first = Texture({.bind = {BindFlag::ShaderResource, BindFlag::UnorderedAccess}});
  Resource& second = Texture({.bind = {BindFlag::ShaderResource, BindFlag::UnorderedAccess}});
  ViewRequest request = Request(first, DxgiFormat::R8G8B8A8Unorm, ViewDimension::Texture2D);
  request.flags = ToUnderlying(kUnorderedAccessFlag);
  auto* next = Make<TextureUnorderedAccessView>(ViewKind::RenderTarget, request);
  request.resource = &second;
  auto* bound = Make<TextureUnorderedAccessView>(ViewKind::RenderTarget, request);
  ASSERT_TRUE(next && bound);
  // The last slot has no next entry to take up a write that runs too long, so it is bound as well.
  constexpr u32 kLastSlot = 63;
  // Slot 1 is written first and slot 0 after it. Were eight dwords written into an entry of seven,
  // the eighth would land on the first dword of slot 1, and the comparison below would show it.
  next->Bind(StageCode::Pixel, 1);
  bound->Bind(StageCode::Pixel, 0);
  bound->Bind(StageCode::Pixel, kLastSlot);
  // The query puts the entry's length in the first dword and the entry behind it, hence the one
  // extra.
  std::array<u32, HwlResourceTable::kMaxQueriedDwords + 1> out{};
  ASSERT_EQ(Hwl().ResourceTable().ReadEntry(Query{StageCode::Pixel, HwlResourceTable::QueryTable::OutputUavs, 1}, out),
            HResult::Ok);
  const u32 dwords = out[0];
  EXPECT_EQ(dwords, Hwl().Settings().shortImageDescriptors ? 7u : 8u);
  // Only the dwords that an entry holds are compared, since the view itself keeps all eight even
  // where entries are short.
  EXPECT_TRUE(std::ranges::equal(std::span(out).subspan(1, dwords), next->Words().first(dwords)));
}

// A linked device's view keeps the base that it was made with.
TEST_P(ViewsTest, ALinkedDevicesMultisampledTargetViewKeepsItsBase) {
  // Set before the view is made and cleared at the end, so that the device is taken down as the
  // ordinary one it was created as.
  DeviceFlagsAccess::Set(Device(), DeviceFlag::Linked);
  const TestShape shape{.bind = {BindFlag::RenderTarget, BindFlag::ShaderResource}, .samples = 4};
  Resource& target = Texture(shape);
  Resource& other = Texture(shape);
  auto* view = Make<HwlColorTargetView>(ViewKind::RenderTarget,
                                        Request(target, DxgiFormat::R8G8B8A8Unorm, ViewDimension::Texture2D));
  ASSERT_NE(view, nullptr);
  // Read before the exchange: this is the value that must outlast it, where an unlinked device
  // would take up the new memory.
  const u32 made = view->Base();
  Resource::SwapIdentity(target, other);
  float bias = 0;
  view->Bind(0, bias);
  EXPECT_EQ(view->Base(), made);
  EXPECT_EQ(Submit().registers.at(0xA318), made);
  Resource::SwapIdentity(target, other);
  DeviceFlagsAccess::Set(Device(), DeviceFlag::Linked, false);
}

// On chips that read it, a multisampled target names its fragment mask's own pitch, and its own without one.
TEST_P(ViewsTest, AMultisampledTargetViewNamesItsFragmentMasksPitch) {
  // One, nine and a hundred and twenty-five tiles of eight texels: from a single tile to a wide
  // row, so that the padding of the target and that of its mask get the chance to differ.
  for (const u32 width : {8u, 72u, 1000u}) {
    SCOPED_TRACE(width);
    Resource& target = Texture(
        {.bind = {BindFlag::RenderTarget, BindFlag::ShaderResource}, .width = width, .height = 8, .samples = 4});
    auto* view = Make<HwlColorTargetView>(ViewKind::RenderTarget,
                                          Request(target, DxgiFormat::R8G8B8A8Unorm, ViewDimension::Texture2D));
    ASSERT_NE(view, nullptr);
    const auto& subresource = static_cast<const HwlSubresource&>(target.SubresourceAt(0));
    const HwlFragmentMaskMeta* fragmentMask = subresource.FragmentMask();
    const u32 ownPitch = LastMicroTileAcross(subresource.Layout().pitch);
    EXPECT_EQ(color_pitch::kLastTile.Get(view->Pitch()), ownPitch);
    // Chips without the new packet set do not use this field, and it must stay zero there. On the
    // others a target without a mask repeats its own pitch rather than leaving zero.
    u32 expected = 0;
    if (Core().Settings().newPacketSet)
      expected = fragmentMask ? LastMicroTileAcross(fragmentMask->Layout().pitch) : ownPitch;
    EXPECT_EQ(color_pitch::kFragmentMaskLastTile.Get(view->Pitch()), expected);
  }
}

TEST_P(ViewsTest, ABufferTargetStartsAtItsFirstElement) {
  Resource& buffer = Buffer(0x4000, BindFlag::RenderTarget);
  // The request counts elements of four bytes, so byte 0x1234 is element 0x48D.
  auto* view =
      Make<HwlColorTargetView>(ViewKind::RenderTarget, BufferRequest(buffer, DxgiFormat::R32Uint, 0x1234 / 4, 16));
  ASSERT_NE(view, nullptr);
  const u64 address = buffer.SubresourceAt(0).GpuAddress() + 0x1234;
  // The base can only name multiples of 256 bytes. Of the offset 0x1234 it takes 0x12, and the
  // remaining 0x34 goes into the view register, in bytes and not in elements. The extent makes the
  // buffer a single row of sixteen.
  EXPECT_EQ(view->Base(), u32(address >> 8));
  EXPECT_EQ(view->View(), 0x34u);
  EXPECT_EQ(view->Extent(), 16u | 1u << 16);
}

TEST_P(ViewsTest, ExportFormatsFollowTheTarget) {
  struct Case {
    DxgiFormat format;
    bool blends;
    pm4::ColorExportFormat expected;
  };
  using enum pm4::ColorExportFormat;
  // Blending changes the answer for one and the same format: sixteen-bit unorm leaves the shader
  // as Unorm16 when it does not blend, but as All32 when it does. Eight-bit unorm blends in
  // Float16, and a float target of one channel exports only red.
  const Case cases[] = {
      {DxgiFormat::R16G16B16A16Unorm, false, Unorm16}, {DxgiFormat::R16G16B16A16Unorm, true, All32},
      {DxgiFormat::R8G8B8A8Unorm, true, Float16},      {DxgiFormat::R32Float, false, Red32},
      {DxgiFormat::R16G16B16A16Sint, false, Sint16},   {DxgiFormat::R32G32B32A32Float, false, All32},
  };
  for (const Case& c : cases) {
    Resource& texture = Texture({.format = c.format, .bind = BindFlag::RenderTarget});
    auto* view = Make<HwlColorTargetView>(ViewKind::RenderTarget, Request(texture, c.format, ViewDimension::Texture2D));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->ChooseExportFormat(c.blends, false, false, false), c.expected) << ToUnderlying(c.format);
  }
}

TEST_P(ViewsTest, ADepthViewOfSomeSlices) {
  Resource& texture = Texture(
      {.format = DxgiFormat::D24UnormS8Uint, .bind = BindFlag::DepthStencil, .width = 256, .height = 128, .slices = 8});
  auto* view = Make<HwlDepthStencilView>(ViewKind::DepthStencil,
                                         Request(texture, DxgiFormat::D24UnormS8Uint, ViewDimension::Texture2D, 2, 4));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(target_view::kFirstSlice.Get(view->DepthView()), 2u);
  // Four slices from slice 2 end at 2 + 4 - 1 = 5.
  EXPECT_EQ(target_view::kLastSlice.Get(view->DepthView()), 5u);
  const SubresourceLayout& layout = texture.SubresourceAt(0).Layout();
  // Sizes are in tiles of 8 by 8 texels, less one. If the 256 by 128 level were not padded, the
  // last tile across would be 31 and the slice 256 * 128 / 64 - 1 = 511; the layout's own pitch
  // and height are used because padding may enlarge them.
  EXPECT_EQ(depth_size::kLastTileAcross.Get(view->DepthSize()), layout.pitch / 8 - 1);
  EXPECT_EQ(view->DepthSlice(), layout.pitch * layout.alignedHeight / 64 - 1);
  // As a signed byte 0xE8 is minus 24, which matches the depth bits of the format.
  EXPECT_EQ(view->DepthBiasFormat() & 0xFF, 0xE8u);
  EXPECT_EQ(depth_info::kFormat.Get(view->DepthInfo()), ToUnderlying(HwDepthFormat::Unorm24));
  EXPECT_EQ(stencil_info::kFormat.Get(view->StencilInfo()), 1u);

  // Written straight into the command stream with no view bound, so these registers come from the
  // null depth state and not from the view above.
  WriteNullDepth(Hwl().Commands());
  const DecodedBuffer buffer = Submit();
  EXPECT_EQ(buffer.registers.at(0xA010), 0u);
  EXPECT_EQ(buffer.registers.at(0xA00D), 0x40004000u);
}

// Binding a multisampled depth view names the memory that its target has then, except on a linked device, whose view
// keeps the memory it was made with.
TEST_P(ViewsTest, AMultisampledDepthViewBindsTheMemoryItHasNowUnlessTheDeviceIsLinked) {
  // Built like a colour target's base: address in units of 256 bytes, with the first plane's
  // swizzle in the low bits.
  const auto baseOf = [](const Subresource& subresource) {
    return u32(subresource.GpuAddress() >> 8) | subresource.Layout().swizzles[0];
  };
  for (const bool linked : {false, true}) {
    SCOPED_TRACE(linked);
    // Set on both passes, so that the second is linked from before its view is made and the first
    // is surely not.
    DeviceFlagsAccess::Set(Device(), DeviceFlag::Linked, linked);
    const TestShape shape{.format = DxgiFormat::D32Float, .bind = BindFlag::DepthStencil, .samples = 4};
    Resource& target = Texture(shape);
    Resource& other = Texture(shape);
    auto* view = Make<HwlDepthStencilView>(ViewKind::DepthStencil,
                                           Request(target, DxgiFormat::D32Float, ViewDimension::Texture2D));
    ASSERT_NE(view, nullptr);
    const u32 made = baseOf(target.SubresourceAt(0));
    Resource::SwapIdentity(target, other);
    const u32 now = baseOf(target.SubresourceAt(0));
    // Were both bases equal, the registers could not tell the old memory from the new and the test
    // would pass for nothing.
    ASSERT_NE(made, now);
    float bias = 0;
    view->Bind(bias);
    const DecodedBuffer buffer = Submit();
    // The depth base is written to two registers, and both have to name the same memory.
    EXPECT_EQ(buffer.registers.at(0xA014), linked ? made : now);
    EXPECT_EQ(buffer.registers.at(0xA012), linked ? made : now);
    Resource::SwapIdentity(target, other);
  }
  DeviceFlagsAccess::Set(Device(), DeviceFlag::Linked, false);
}

// The CPU writes a dynamic resource in place, so it lies in rows; the depth block of the oldest chips can only read
// the depth tilings, whose entries its three bits of tile index name. Later chips are told the tiling itself.
TEST_P(ViewsTest, ADepthViewOfRowsNeedsAChipThatIsToldTheTiling) {
  Resource& texture = Texture({.format = DxgiFormat::D32Float,
                               .bind = BindFlag::DepthStencil,
                               .width = 64,
                               .height = 64,
                               .usage = ResourceUsage::Dynamic});
  const SubresourceLayout& layout = texture.SubresourceAt(0).Layout();
  // The layout decides, not the request: where a chip tiles this texture after all, there is no
  // view of rows to try.
  if (DriverTileMode(layout.tileMode) != DriverTileMode::LinearAligned) GTEST_SKIP() << "laid out in tiles here";
  auto* view = Make<HwlDepthStencilView>(ViewKind::DepthStencil,
                                         Request(texture, DxgiFormat::D32Float, ViewDimension::Texture2D));
  // The view must be null on chips with the old packet set and must exist on all others; either
  // mistake fails here.
  EXPECT_EQ(view == nullptr, Core().Settings().oldPacketSet);
}

// Later chips take the depth tiling from the resource's tiling word and the layout's tile mode, so a layout that
// names no entry of the tile-mode table still gives a view; the oldest name the tiling only by that entry.
TEST_P(ViewsTest, ADepthViewNeedsATileIndexOnlyWhereTheTilingIsNamedByIt) {
  Resource& texture =
      Texture({.format = DxgiFormat::D32Float, .bind = BindFlag::DepthStencil, .width = 64, .height = 64});
  // What an addressing library that names no entry would have left.
  auto& layout = const_cast<SubresourceLayout&>(texture.SubresourceAt(0).Layout());
  if (DriverTileMode(layout.tileMode) == DriverTileMode::LinearAligned ||
      DriverTileMode(layout.tileMode) == DriverTileMode::LinearGeneral)
    GTEST_SKIP() << "laid out in rows here";
  layout.tileIndex = kNoTileIndex;
  auto* view = Make<HwlDepthStencilView>(ViewKind::DepthStencil,
                                         Request(texture, DxgiFormat::D32Float, ViewDimension::Texture2D));
  EXPECT_EQ(view == nullptr, Core().Settings().oldPacketSet);
  if (view) {
    // A nonzero array mode shows that the tiling was found without the index.
    EXPECT_NE(depth_tiling::kArrayMode.Get(view->DepthTiling()), 0u);
  }
}

TEST_P(ViewsTest, ATextureViewDescribesItsMipsAndSlices) {
  Resource& texture = Texture({.width = 64, .height = 32, .mips = 4, .slices = 3});
  // Slices 1 and 2 of three, and below them mips 1 and 2 of four, so that no first or last value
  // matches that of the whole resource by starting at zero.
  ViewRequest request = Request(texture, DxgiFormat::R8G8B8A8Unorm, ViewDimension::Texture2D, 1, 2);
  request.mip = 1;
  request.mipCount = 2;
  auto* view = Make<TextureShaderResourceView>(ViewKind::ShaderResource, request);
  ASSERT_NE(view, nullptr);
  const std::span<const u32> words = view->Words();
  // The base and the extents are those of the first mip, although the view begins at the second;
  // the mip fields do the choosing. Extents are stored less one: 64 by 32 becomes 63 and 31.
  EXPECT_EQ(words[0], u32(texture.SubresourceAt(0).GpuAddress() >> 8));
  EXPECT_EQ(image_word2::kLastColumn.Get(words[2]), 63u);
  EXPECT_EQ(image_word2::kLastRow.Get(words[2]), 31u);
  EXPECT_EQ(image_word3::kBaseMip.Get(words[3]), 1u);
  EXPECT_EQ(image_word3::kLastMip.Get(words[3]), 2u);
  // The request asks for a plain 2D texture, but a view of two slices is described as an array.
  EXPECT_EQ(image_word3::kType.Get(words[3]), ToUnderlying(HwImageType::Array2D));
  EXPECT_EQ(words[3] & kAllSelects.Mask(), kIdentitySelects);
  // The last layer belongs to the resource, 3 - 1 = 2, while the first and last slice belong to
  // the view, 1 and 1 + 2 - 1 = 2.
  EXPECT_EQ(image_word4::kLastLayer.Get(words[4]), 2u);
  EXPECT_EQ(image_word5::kFirstSlice.Get(words[5]), 1u);
  EXPECT_EQ(image_word5::kLastSlice.Get(words[5]), 2u);

  // The limit is changed on the resource after the view is made, and the view picks it up when it
  // is bound. The field has eight fraction bits, so 0.5 becomes 128.
  texture.SetMinLod(0.5f);
  view->Bind(StageCode::Pixel, 3);
  EXPECT_EQ(image_word1::kMinLod.Get(view->Words()[1]), 128u);
}

// Where the settings have the pixel and compute shaders read the samples of their first views through fragment masks,
// binding a view there tells the pipeline manager that the stage's mask table changed at the view's pair of slots:
// the next commit copies the table again. Other stages, and slots past the setting's limit, leave it alone.
class FragmentMaskViewsTest : public ViewFixture<HwlTest> {
 public:
  // The settings are written before the base creates the device, and the test checks that the
  // device still has them.
  void SetUp() override {
    Settings().readFragmentMasksInShaders = true;
    Settings().msaaLoadResourceLimit = 8;
    ViewFixture<HwlTest>::SetUp();
  }
};

TEST_P(FragmentMaskViewsTest, BindingAViewThatShadersReadThroughFragmentMasksChangesTheMaskTable) {
  ASSERT_TRUE(Core().Settings().readFragmentMasksInShaders);
  ASSERT_EQ(Core().Settings().msaaLoadResourceLimit, 8u);
  Resource& texture = Texture({.bind = {BindFlag::RenderTarget, BindFlag::ShaderResource}, .samples = 4});
  auto* view = Make<TextureShaderResourceView>(ViewKind::ShaderResource,
                                               Request(texture, DxgiFormat::R8G8B8A8Unorm, ViewDimension::Texture2D));
  ASSERT_NE(view, nullptr);
  const HwlPipelineManager& pipelines = Hwl().Pipelines();
  // The limit is 8, so slot 8 is the first one past it. The vertex case uses a slot that does mark
  // the pixel stage, which leaves the stage as the only difference.
  const struct {
    StageCode stage;
    u32 slot;
    bool marks;
  } cases[] = {
      {StageCode::Compute, 5, true},
      {StageCode::Pixel, 2, true},
      {StageCode::Vertex, 2, false},
      {StageCode::Pixel, 8, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "stage " << ToUnderlying(c.stage) << ", slot " << c.slot);
    // A commit clears the marks of the case before, and the assertion makes sure of it; otherwise
    // an old mark could pass for a new one.
    Hwl().CommitState();
    ASSERT_FALSE(pipelines.StageChanged(c.stage));
    view->Bind(c.stage, c.slot);
    EXPECT_EQ(pipelines.StageChanged(c.stage), c.marks);
    if (c.marks) {
      // One bit stands for two slots: slot 5 sets bit 2 and slot 2 sets bit 1.
      EXPECT_NE(pipelines.ChangedSlots(c.stage)[ToUnderlying(TableType::FragmentMasks)] & u64{1} << (c.slot / 2), 0u);
    }
  }
}

TEST_P(ViewsTest, MinimumLodSaturates) {
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  // The field holds twelve bits, eight of them fraction: 15.99609375 * 256 = 4095 is the most it
  // can take, and 20 stops there as well. Negative values give zero, and so does NaN, which has no
  // defined conversion to an integer.
  const std::pair<float, u32> kCases[] = {{15.99609375f, 4095}, {20.0f, 4095}, {0.5f, 128}, {-1.0f, 0}, {kNaN, 0}};
  for (auto [lod, field] : kCases) EXPECT_EQ(TextureShaderResourceView::MinLodField(lod), field) << lod;
}

// Raw views count dwords, as the first element does; the record count is in bytes.
TEST_P(ViewsTest, ARawBufferViewCountsBytesFromItsOffset) {
  Resource& buffer = Buffer(1024);
  auto* view = Make<BufferShaderResourceView>(ViewKind::ShaderResource,
                                              BufferRequest(buffer, DxgiFormat::R32Typeless, 2, 100, kRawBufferFlag));
  ASSERT_NE(view, nullptr);
  // The offset is stored first and reaches the descriptor through UpdateAddress, so the words are
  // read only after both calls.
  view->SetOffset(8);
  view->UpdateAddress();
  const std::span<const u32> words = view->Words();
  // A hundred dwords are 400 bytes, and the offset of 8 is taken off so that the view still ends
  // where it did: 392. The start moves by 2 * 4 + 8 = 16 bytes.
  EXPECT_EQ(words[2], 392u);
  EXPECT_EQ(buffer_word1::kStride.Get(words[1]), 0u);
  EXPECT_EQ(words[0], Low32(buffer.SubresourceAt(0).GpuAddress() + 2 * 4 + 8));
}

// A structured buffer's elements are its structures, read as dwords whatever the view's format.
TEST_P(ViewsTest, StructuredBufferViewsStepByTheStructure) {
  // Room for 1200 / 12 = 100 structures.
  Resource& buffer = Texture({.dimension = ResourceDimension::Buffer,
                              .format = DxgiFormat::Unknown,
                              .bind = {BindFlag::ShaderResource, BindFlag::UnorderedAccess},
                              .width = 1200,
                              .height = 1,
                              .structureStride = 12});
  const u64 address = buffer.SubresourceAt(0).GpuAddress();
  // Variant B counts the records in bytes, so ten structures of twelve bytes become 120 there.
  const u32 records = Hwl().Settings().variantB ? 10 * 12 : 10;
  auto* resource =
      Make<BufferShaderResourceView>(ViewKind::ShaderResource, BufferRequest(buffer, DxgiFormat::Unknown, 3, 10));
  auto* access = Make<BufferUnorderedAccessView>(
      ViewKind::RenderTarget, BufferRequest(buffer, DxgiFormat::Unknown, 3, 10, kUnorderedAccessFlag));
  // Both views are checked through their common base class, since reading and writing must
  // describe the buffer alike. Element 3 starts at byte 36.
  for (const HwlShaderView* view : {static_cast<HwlShaderView*>(resource), static_cast<HwlShaderView*>(access)}) {
    ASSERT_NE(view, nullptr);
    const std::span<const u32> words = view->Words();
    EXPECT_EQ(words[0], Low32(address + 3 * 12));
    EXPECT_EQ(buffer_word1::kStride.Get(words[1]), 12u);
    EXPECT_EQ(words[2], records);
    EXPECT_EQ(buffer_word3::kDataFormat.Get(words[3]), ToUnderlying(HwDataFormat::C32));
    EXPECT_EQ(words[3] & kAllSelects.Mask(), kIdentitySelects);
  }
}

TEST_P(ViewsTest, ATypedBufferViewCountsElements) {
  Resource& buffer = Buffer(1024);
  auto* view =
      Make<BufferShaderResourceView>(ViewKind::ShaderResource, BufferRequest(buffer, DxgiFormat::R32G32Float, 4, 10));
  ASSERT_NE(view, nullptr);
  const std::span<const u32> words = view->Words();
  // An element of this format is eight bytes, so the fourth one on starts at byte 32, and ten of
  // them are 80 bytes where records are counted in bytes.
  EXPECT_EQ(words[0], Low32(buffer.SubresourceAt(0).GpuAddress() + 32));
  EXPECT_EQ(buffer_word1::kStride.Get(words[1]), 8u);
  EXPECT_EQ(words[2], Hwl().Settings().variantB ? 80u : 10u);
  EXPECT_EQ(buffer_word3::kDataFormat.Get(words[3]), ToUnderlying(HwDataFormat::C32_32));
}

TEST_P(ViewsTest, AHiddenCounterStartsAtZeroAndIsCopiedOut) {
  Resource& buffer = Buffer(1024, {BindFlag::ShaderResource, BindFlag::UnorderedAccess});
  Resource& destination = Buffer(256, {BindFlag::ShaderResource, BindFlag::UnorderedAccess});
  auto* view = Make<BufferUnorderedAccessView>(
      ViewKind::RenderTarget, BufferRequest(buffer, DxgiFormat::R32Uint, 0, 16, {kUnorderedAccessFlag, kCounterFlag}));
  ASSERT_NE(view, nullptr);
  ASSERT_NE(view->Counter(), nullptr);
  const Subresource& target = destination.SubresourceAt(0);
  // The destination is filled with a pattern that is not zero; otherwise a copied count of zero
  // could not be told from memory that nothing wrote.
  ASSERT_TRUE(Hwl().FillMemory(*target.Allocation(), u32(target.Layout().offset), 0xAAAA, 8));
  // The device copies nothing without a view, and nothing of a view that keeps no counter.
  auto* uncounted = Make<BufferUnorderedAccessView>(
      ViewKind::RenderTarget, BufferRequest(buffer, DxgiFormat::R32Uint, 0, 16, {kUnorderedAccessFlag}));
  ASSERT_NE(uncounted, nullptr);
  EXPECT_FALSE(Hwl().CopyUavCounter(destination, nullptr, 12));
  EXPECT_FALSE(Hwl().CopyUavCounter(destination, uncounted, 4));
  // Byte 12 is the fourth dword, the only one that may turn to zero below. The refused copy was
  // aimed at byte 4, so the second dword also shows that a refusal writes nothing.
  ASSERT_TRUE(Hwl().CopyUavCounter(destination, view, 12));
  Submit();
  // The copy is done by the GPU, so the memory may be read only after the commands are submitted
  // and finished.
  ASSERT_EQ(Hwl().WaitForIdle(), HResult::Ok);
  EXPECT_EQ(Read(target.GpuAddress(), 6), (std::vector<u32>{0xAAAA, 0xAAAA, 0xAAAA, 0, 0xAAAA, 0xAAAA}));
}

// Depth and stencil lie in planes of their own, every depth plane first; the stencil view reads the second. Each
// plane's base carries the bank and pipe swizzle that its layout was given, which differs between resources.
TEST_P(ViewsTest, ADepthStencilResourceKeepsItsStencilApart) {
  // A single resource may well be given no swizzle, so four are made and it is enough that one of
  // them has some.
  bool swizzled = false;
  for (u32 i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    Resource& texture = Texture({.format = DxgiFormat::R24G8Typeless,
                                 .bind = {BindFlag::DepthStencil, BindFlag::ShaderResource},
                                 .width = 1024,
                                 .height = 1024,
                                 .slices = 2});
    ASSERT_EQ(texture.Desc().planeCount, 2u);
    const SubresourceLayout& layout = texture.SubresourceAt(0).Layout();
    // The layout's size is that of one slice of depth, so the stencil plane cannot begin before
    // two of them.
    EXPECT_GE(layout.plane1Offset, 2 * layout.size);
    swizzled |= layout.swizzles != std::array<u32, 2>{};
    auto* depth = Make<HwlDepthStencilView>(ViewKind::DepthStencil,
                                            Request(texture, DxgiFormat::D24UnormS8Uint, ViewDimension::Texture2D));
    ASSERT_NE(depth, nullptr);
    float scale = 0;
    depth->Bind(scale);
    const DecodedBuffer buffer = Submit();
    const u64 address = texture.SubresourceAt(0).GpuAddress();
    // Each plane has its own swizzle, so the stencil base needs the second entry and must not
    // borrow the depth's.
    const u32 depthBase = u32(address >> 8) | layout.swizzles[0];
    const u32 stencilBase = u32((address + layout.plane1Offset) >> 8) | layout.swizzles[1];
    // Each plane's base goes into two registers: 0xA012 and 0xA014 for depth, 0xA013 and 0xA015
    // for stencil.
    EXPECT_EQ(buffer.registers.at(0xA014), depthBase);
    EXPECT_EQ(buffer.registers.at(0xA012), depthBase);
    EXPECT_EQ(buffer.registers.at(0xA015), stencilBase);
    EXPECT_EQ(buffer.registers.at(0xA013), stencilBase);

    // The format of the view picks the plane: the one that names only the stencil bits reads the
    // second plane, and the one that names only depth, further down, reads the first of the same
    // resource.
    auto* stencil = Make<TextureShaderResourceView>(
        ViewKind::ShaderResource, Request(texture, DxgiFormat::X24TypelessG8Uint, ViewDimension::Texture2D));
    ASSERT_NE(stencil, nullptr);
    EXPECT_TRUE(stencil->IsStencilView());
    EXPECT_EQ(stencil->Desc().plane, 1u);
    EXPECT_EQ(stencil->Words()[0], stencilBase);
    auto* depthRead = Make<TextureShaderResourceView>(
        ViewKind::ShaderResource, Request(texture, DxgiFormat::R24UnormX8Typeless, ViewDimension::Texture2D));
    ASSERT_NE(depthRead, nullptr);
    EXPECT_EQ(depthRead->Words()[0], depthBase);
  }
  // With every swizzle at zero, the bases above would come out right even if the swizzles were
  // left out.
  EXPECT_TRUE(swizzled) << "no layout had a swizzle to show";
}

// A resource that the addressing library cannot lay out is not made.
TEST_P(ViewsTest, ALayoutThatFailsFailsTheResource) {
  Vector<MipSize> sizes;
  // A level of 2^30 by 2^30 texels at sixteen bytes each is 2^64 bytes, one more than 64 bits can
  // count.
  BuildMipSizeList(1, 1, 1u << 30, 1u << 30, 1, sizes);
  ResourceCreateRequest request = test::OneLevelRequest(sizes[0], ResourceDimension::Texture2D,
                                                        BindFlag::ShaderResource, DxgiFormat::R32G32B32A32Float);
  EXPECT_EQ(Core().CreateResource(request), nullptr);
}

TEST_P(ViewsTest, SynchronisingASubresourceCoversItsMemory) {
  Resource& texture = Texture({.width = 32, .height = 32});
  Subresource& subresource = texture.SubresourceAt(0);
  subresource.Synchronise();
  const DecodedBuffer buffer = Submit();
  constexpr u32 kSurfaceSync = 0x43;
  // Other syncs may stand in the same buffer, so the one wanted is found by its base address, in
  // units of 256 bytes.
  const auto sync = std::ranges::find_if(buffer.packets, [&](const Packet& packet) {
    return packet.opcode == kSurfaceSync && packet.body[2] == u32(subresource.GpuAddress() >> 8);
  });
  ASSERT_NE(sync, buffer.packets.end());
  // The size is counted in the same units and rounded up, so that a last partial unit is covered
  // too; 4096 bytes would give 16.
  EXPECT_EQ(sync->body[1], u32(DivRoundUp(subresource.Layout().size, 256)));
}

// Without room for both stages' counters the device has none, and says so with a failure.
TEST_P(ViewsTest, CountersRefuseTooLittleOnChipMemory) {
  HwlUavCounterMemory counters(Hwl());
  // Two stages with four bytes for each slot, less one dword: the largest size that must still be
  // refused.
  EXPECT_TRUE(Failed(counters.Init(0, 2 * HwlUavCounterMemory::kSlotsPerStage * 4 - 4)));
}

TEST_P(ViewsTest, ImagesTakeTheFilterQualityOnceAnUnorderedResourceExists) {
  Resource& texture = Texture({});
  const ViewRequest request = Request(texture, DxgiFormat::R8G8B8A8Unorm, ViewDimension::Texture2D);
  // A new view is made at each call, because the quality is looked at in the words that a view is
  // created with. It lies in three bits from bit 28.
  const auto quality = [&] {
    return Bits<28, 3>(Make<TextureShaderResourceView>(ViewKind::ShaderResource, request)->Words()[2]);
  };
  EXPECT_EQ(quality(), 0u);
  // The buffer is never used; that it exists is what changes the views made after it.
  Buffer(256, {BindFlag::ShaderResource, BindFlag::UnorderedAccess});
  // The setting does not go in as it stands: 0 stays 0, 2 becomes 7, and the rest become 4.
  EXPECT_EQ(quality(), Hwl().Settings().tfq == 0 ? 0u : Hwl().Settings().tfq == 2 ? 7u : 4u);
}

// A save orders itself before the next restore through the sequence word: the restore waits for it first.
TEST_P(ViewsTest, ASavedCounterIsWaitedForBeforeItIsRestored) {
  Resource& buffer = Buffer(1024, {BindFlag::ShaderResource, BindFlag::UnorderedAccess});
  auto* view = Make<BufferUnorderedAccessView>(
      ViewKind::RenderTarget, BufferRequest(buffer, DxgiFormat::R32Uint, 0, 16, {kUnorderedAccessFlag, kCounterFlag}));
  ASSERT_NE(view, nullptr);
  HwlUavCounterMemory& counters = Hwl().UavCounters();
  // Ends the buffer that holds the packets of the creation above, so that the order read below
  // starts with the first restore.
  Submit();
  // The first restore puts the count 5 into slot 3, the save stores it, and the second restore
  // asks to keep the count, so it needs what the save wrote.
  counters.Restore(*view, 3, 5, StageCode::Compute);
  counters.Save(*view, 3, StageCode::Compute);
  counters.Restore(*view, 3, HwlUavCounterMemory::kKeepCount, StageCode::Compute);
  EXPECT_EQ(view->OnChipSlot().slot, 3u);
  const DecodedBuffer decoded = Submit();
  // The moves of either packet set, the end-of-shader writes of the count and the sequence, and the wait.
  constexpr u32 kEndOfShader = 0x48, kWait = 0x3C, kMove = 0x50, kOldMove = 0x41;
  std::string order;
  for (const Packet& packet : decoded.packets) {
    if (packet.opcode == kMove || packet.opcode == kOldMove) order += 'm';
    if (packet.opcode == kEndOfShader) order += 'e';
    if (packet.opcode == kWait) order += 'w';
  }
  // The first restore's move, the save's two end-of-shader writes, then the second restore's wait
  // and its move. Only the end is compared, because other packets of these kinds may come earlier.
  // The wait must stand before the last move, or the old count could be loaded.
  EXPECT_TRUE(order.ends_with("meewm")) << order;
  // One save moves the sequence on by one; the restores leave it alone.
  EXPECT_EQ(counters.Sequence(), 1u);
}

// Colour targets of several samples each take a swizzle of their own; textures that lie alike are moved as they lie.
TEST_P(ViewsTest, AMultisampledCopyTakesEverySampleAsItLies) {
  const TestShape shape{.bind = BindFlag::ShaderResource, .width = 16, .height = 16, .samples = 4};
  Subresource& source = Texture(shape).SubresourceAt(0);
  Subresource& destination = Texture(shape).SubresourceAt(0);
  // At least 16 * 16 texels of four samples and four bytes, 4096 bytes.
  EXPECT_GE(source.Layout().size, 16u * 16 * 4 * 4);  // every sample has its memory
  // The whole layout is filled and compared, padding included, because the copy moves the memory
  // as it lies.
  const u32 dwords = u32(source.Layout().size / 4);
  ASSERT_TRUE(Hwl().FillMemory(*source.Allocation(), u32(source.Layout().offset), 0x5A5A0001, dwords));
  BlitRecord record{.destination = &destination, .source = &source};
  ASSERT_TRUE(Hwl().CopyMultisampled(record));
  Submit();
  ASSERT_EQ(Hwl().WaitForIdle(), HResult::Ok);
  EXPECT_EQ(Read(destination.GpuAddress(), dwords), std::vector<u32>(dwords, 0x5A5A0001));
}

// A copy between colour targets of several samples that lie alike, swizzle and all, takes the samples and every
// metadata object that both keep, so that a fast clear or compression held in the source reads alike in the copy.
TEST_P(ViewsTest, AMultisampledTargetCopyTakesTheMetadataThatBothKeep) {
  const TestShape shape{.bind = BindFlag::RenderTarget, .width = 64, .height = 64, .samples = 4};
  auto& source = static_cast<HwlSubresource&>(Texture(shape).SubresourceAt(0));
  // Each target takes the next swizzle; one of the next few takes the source's again.
  HwlSubresource* alike = nullptr;
  // Makes up to 32 targets until one has the source's swizzles; the assertion after the loop stops
  // the test if none has.
  for (u32 tries = 0; tries < 32 && !alike; ++tries) {
    auto& next = static_cast<HwlSubresource&>(Texture(shape).SubresourceAt(0));
    if (next.Layout().swizzles == source.Layout().swizzles) alike = &next;
  }
  ASSERT_NE(alike, nullptr);
  HwlSubresource& destination = *alike;
  // The objects are paired by kind. A pointer is null where a target does not keep that kind, and
  // such a pair is skipped both when filling and when comparing.
  const std::array<std::pair<const HwlSubresourceMeta*, const HwlSubresourceMeta*>, 4> pairs{{
      {source.ClearMask(), destination.ClearMask()},
      {source.FragmentMask(), destination.FragmentMask()},
      {source.HierDepth(), destination.HierDepth()},
      {source.CompressedColor(), destination.CompressedColor()},
  }};
  // Each kept object gets a number of its own, counted up from the first, so that a copy into the
  // wrong object would show. The comparison at the end walks the same pairs in the same order and
  // skips the same ones, which keeps its count in step.
  const auto fill = [&](u32 first) {
    for (const auto& [from, to] : pairs) {
      if (!from || !to) continue;
      // The fill wants an offset within the allocation, while the object knows its address, so the
      // start of the allocation is taken off.
      const u32 offset = u32(from->GpuAddress() - from->Allocation()->GetGpuAddress());
      ASSERT_TRUE(Hwl().FillMemory(*from->Allocation(), offset, first++, u32(from->Size() / 4)));
    }
  };
  constexpr u32 kFirstPattern = 0x3C000001;
  fill(kFirstPattern);
  const u32 dwords = u32(source.Layout().size / 4);
  ASSERT_TRUE(Hwl().FillMemory(*source.Allocation(), u32(source.Layout().offset), 0x5A5A0002, dwords));

  BlitRecord record{.destination = &destination, .source = &source};
  ASSERT_TRUE(Hwl().CopyMultisampled(record));
  Submit();
  ASSERT_EQ(Hwl().WaitForIdle(), HResult::Ok);
  EXPECT_EQ(Read(destination.GpuAddress(), dwords), std::vector<u32>(dwords, 0x5A5A0002));
  u32 pattern = kFirstPattern;
  for (const auto& [from, to] : pairs) {
    if (!from || !to) continue;
    // The copy can carry no more than the smaller of the two objects holds.
    const u32 metaDwords = u32(std::min(from->Size(), to->Size()) / 4);
    EXPECT_EQ(Read(to->GpuAddress(), metaDwords), std::vector<u32>(metaDwords, pattern++));
  }
}

// A tiled resource keeps its clamp in a second word as well, which follows the clamp back down to the first mip.
TEST_P(ViewsTest, ATiledTextureKeepsItsMinimumLodInBothWords) {
  // The untiled pass is the control: its second word must stay zero whatever the clamp.
  for (const bool tiled : {false, true}) {
    SCOPED_TRACE(tiled);
    Flags<ResourceMiscFlag> misc;
    misc.Set(ResourceMiscFlag::Tiled, tiled);
    Resource& texture = Texture({.width = 256, .height = 256, .mips = 4, .misc = misc});
    ViewRequest request = Request(texture, DxgiFormat::R8G8B8A8Unorm, ViewDimension::Texture2D);
    request.mipCount = 4;
    auto* view = Make<TextureShaderResourceView>(ViewKind::ShaderResource, request);
    ASSERT_NE(view, nullptr);
    // Eight fraction bits again: 1.0 is 256 and 2.5 is 640. One view goes through all three
    // values, so the last has to clear what the second left.
    for (const auto& [lod, field] : {std::pair{1.0f, 256u}, {2.5f, 640u}, {0.0f, 0u}}) {
      texture.SetMinLod(lod);
      view->Bind(StageCode::Pixel, 0);
      EXPECT_EQ(image_word1::kMinLod.Get(view->Words()[1]), field) << lod;
      EXPECT_EQ(image_word6::kTiledMinLod.Get(view->Words()[6]), tiled ? field : 0u) << lod;
    }
  }
}

// The prefetcher reads index buffers and draw arguments ahead of the caches that a copy writes through, so a copy of
// the counter into one is fenced from it; any other destination takes the copy as it comes.
TEST_P(ViewsTest, ACounterCopiedWhereThePrefetcherReadsIsFencedFromIt) {
  constexpr u32 kSyncMarker = 0x42;
  Resource& buffer = Buffer(1024, {BindFlag::ShaderResource, BindFlag::UnorderedAccess});
  auto* view = Make<BufferUnorderedAccessView>(
      ViewKind::RenderTarget, BufferRequest(buffer, DxgiFormat::R32Uint, 0, 16, {kUnorderedAccessFlag, kCounterFlag}));
  ASSERT_NE(view, nullptr);
  // One destination that the prefetcher reads and one that it does not; the copy must land alike
  // in both, and only the first may bring a marker.
  for (const Flags<BindFlag> bind :
       {Flags<BindFlag>(BindFlag::IndexBuffer), BindFlag::ShaderResource | BindFlag::UnorderedAccess}) {
    SCOPED_TRACE(bind.Bits());
    Resource& destination = Buffer(256, bind);
    const Subresource& target = destination.SubresourceAt(0);
    ASSERT_TRUE(Hwl().FillMemory(*target.Allocation(), u32(target.Layout().offset), 0xAAAA, 8));
    // Sends the fill off on its own, so that the markers counted below belong to the copy alone.
    Submit();
    ASSERT_TRUE(view->CopyCounter(destination, 12));
    const DecodedBuffer commands = Submit();
    ASSERT_EQ(Hwl().WaitForIdle(), HResult::Ok);
    // Read from byte 8, so the three dwords are the one before the count, the count at byte 12 and
    // the one after it.
    EXPECT_EQ(Read(target.GpuAddress() + 8, 3), (std::vector<u32>{0xAAAA, 0, 0xAAAA}));
    EXPECT_EQ(commands.Count(kSyncMarker), bind.Has(BindFlag::IndexBuffer) ? 1u : 0u);
  }
}

// Tests written with TEST_P run only for the suites instantiated here, so a new fixture needs a
// line of its own.
QOR_ON_EACH_CHIP(ViewsTest);
QOR_ON_EACH_CHIP(FragmentMaskViewsTest);

}  // namespace
}  // namespace qor
