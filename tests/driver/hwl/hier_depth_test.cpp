// A depth target's hierarchical depth: the memory that it keeps and the registers that bind it.
#include "driver/hwl/resource/subresource_meta.h"

#include <bit>

#include "driver/device/resource.h"
#include "driver/hwl/resource/hwl_resource.h"
#include "driver/hwl/resource/hwl_views.h"
#include "driver/services/adapter.h"
#include "tests/driver/device/test_resources.h"
#include "tests/driver/hwl/hwl_fixture.h"

namespace qor {
namespace {

using namespace test;
using namespace pm4;

constexpr u32 kWidth = 256, kHeight = 128;
constexpr u32 kHierDepthBase = 0xA005, kHierDepthControl = 0xA2AF, kHierDepthZones = 0xA2B2;
constexpr u32 kDepthInfo = 0xA010, kDepthClear = 0xA00B, kStencilClear = 0xA00A;

class HierDepthTest : public HwlTest {
 public:
  void SetUp() override {
    ASSERT_EQ(CreateDevice(), HResult::Ok);
    resources_.emplace(Core());
  }
  void TearDown() override {
    for (ViewObject* view : views_) Core().DestroyDepthStencilView(view);
    resources_.reset();
  }

  HwlSubresource& Target(DxgiFormat format, Flags<BindFlag> bind = BindFlag::DepthStencil, u32 width = kWidth,
                         u32 height = kHeight) {
    Resource& resource = resources_->Create({.format = format, .bind = bind, .width = width, .height = height});
    return static_cast<HwlSubresource&>(resource.SubresourceAt(0));
  }

  HwlDepthStencilView& View(HwlSubresource& subresource, DxgiFormat format) {
    const ViewRequest request{&subresource.Owner(), format, ViewDimension::Texture2D, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0};
    ViewObject* view = Core().NewView(ViewKind::DepthStencil, request, 0);
    EXPECT_NE(view, nullptr);
    views_.push_back(view);
    return *static_cast<HwlDepthStencilView*>(view);
  }

 private:
  std::optional<TestResources> resources_;
  std::vector<ViewObject*> views_;
};

// Until a fast clear no tile reads as cleared, so the depth block takes every texel as it lies; binding the view
// points the depth block at the memory.
TEST_P(HierDepthTest, ADepthTargetKeepsExpandedMetadataThatItsViewBinds) {
  for (const DxgiFormat format : {DxgiFormat::D32Float, DxgiFormat::D24UnormS8Uint, DxgiFormat::D16Unorm}) {
    SCOPED_TRACE(ToUnderlying(format));
    HwlSubresource& subresource = Target(format);
    const HwlHierDepthMeta* hierDepth = subresource.HierDepth();
    ASSERT_NE(hierDepth, nullptr);
    EXPECT_TRUE(hierDepth->OwnsMemory());
    ASSERT_NE(hierDepth->Allocation(), nullptr);
    const std::vector<u32> words = Read(hierDepth->GpuAddress(), u32(hierDepth->Size() / sizeof(u32)));
    EXPECT_EQ(std::ranges::count(words, ~0u), std::ssize(words)) << "every word is expanded";

    HwlDepthStencilView& view = View(subresource, format);
    EXPECT_EQ(depth_info::kHierDepth.Get(view.DepthInfo()), 1u);
    float scale = 0;
    view.Bind(scale);
    const DecodedBuffer buffer = Submit();
    EXPECT_EQ(buffer.registers.at(kHierDepthBase), u32(hierDepth->GpuAddress() >> 8) | hierDepth->AddressBits());
    EXPECT_EQ(buffer.registers.at(kHierDepthControl), hierDepth->Control());
    // One zone covers the surface, in tiles of 64 pixels.
    EXPECT_EQ(buffer.registers.at(kHierDepthZones), u32{(kWidth - 1) / 64 << 16 | (kHeight - 1) / 64 << 24});
    EXPECT_EQ(buffer.registers.at(kDepthInfo), view.DepthInfo());
  }
}

// Zones cover no more than the pipes can test, 2^19 pixels each: of a larger target, a centred part of rows and columns
// of 64 pixels, as wide as the rest of that budget allows.
TEST_P(HierDepthTest, ZonesOfALargeTargetCoverTheCentreThatThePipesCanTest) {
  const_cast<AdapterCapsBlock&>(Device().GetAdapter().Caps()).pipeCount = 1;
  HwlSubresource& subresource = Target(DxgiFormat::D32Float, BindFlag::DepthStencil, 1024, 1024);
  ASSERT_NE(subresource.HierDepth(), nullptr);
  HwlDepthStencilView& view = View(subresource, DxgiFormat::D32Float);
  float scale = 0;
  view.Bind(scale);
  const DecodedBuffer buffer = Submit();
  // 12 rows of tiles, ⌈√2^19⌉ rounded up; 10 columns, 2^19 / (12 × 64) of them; centred in the 16 × 16 tiles.
  constexpr u32 kRows = 12, kColumns = 10, kLeft = (16 - kColumns) / 2, kTop = (16 - kRows) / 2;
  EXPECT_EQ(buffer.registers.at(kHierDepthZones), kLeft | kTop << 8 | (kLeft + kColumns) << 16 | (kTop + kRows) << 24);
}

// A single-sampled colour target of this size gets micro tiles, which keep no metadata; no colour target keeps
// hierarchical depth.
TEST_P(HierDepthTest, AColourTargetKeepsNone) {
  HwlSubresource& subresource = Target(DxgiFormat::R8G8B8A8Unorm, BindFlag::RenderTarget);
  EXPECT_FALSE(subresource.MetadataEnabled());
  EXPECT_EQ(subresource.HierDepth(), nullptr);
}

// After a fast clear the hierarchical stencil learns, at the next draw, what the stencil operations may leave:
// counting ones spoil the cleared value, a replace changes it to the reference.
TEST_P(HierDepthTest, AFastStencilClearTellsTheHierarchicalStencilTheOperationsOfTheNextDraw) {
  constexpr u32 kStencilA = 0xA2B0, kStencilB = 0xA2B1;
  constexpr u8 kCleared = 0x5A, kReference = 0x33;
  struct Case {
    ddi::StencilOp pass, depthFail;
    u8 readMask;
    u32 stencilB;
  };
  // The cleared value in bits 4-11 and the compare mask in bits 12-19 of both words; the second takes the read mask.
  // Where a draw both counts and replaces, the replace decides the value.
  const Case cases[] = {{ddi::StencilOp::Replace, ddi::StencilOp::Keep, 0xFF, 0x10FF332},
                        {ddi::StencilOp::Increment, ddi::StencilOp::Keep, 0xFF, 0x10FF5A1},
                        {ddi::StencilOp::Replace, ddi::StencilOp::Decrement, 0x0F, 0x100F332},
                        {ddi::StencilOp::Keep, ddi::StencilOp::IncrementSaturate, 0x3C, 0x103C5A1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(ToUnderlying(c.pass));
    HwlSubresource& subresource = Target(DxgiFormat::D24UnormS8Uint);
    HwlHierDepthMeta& hierDepth = *subresource.HierDepth();
    ClearRecord record{.format = DxgiFormat::D24UnormS8Uint};
    record.values = {0, kCleared, ToUnderlying(DepthStencilAspect::Stencil), 0};
    bool depth = false, stencil = false;
    ASSERT_TRUE(hierDepth.PrepareClear(record, depth, stencil));
    EXPECT_TRUE(stencil && !depth);

    ddi::DepthStencilDesc desc{};
    desc.stencilEnable = true;
    desc.stencilReadMask = c.readMask;
    desc.stencilWriteMask = 0xFF;
    desc.front = desc.back = {ddi::StencilOp::Keep, c.depthFail, c.pass, ddi::CompareFunc::Always};
    DepthStencilState* state = Core().NewDepthStencilState(desc, 0);
    ASSERT_NE(state, nullptr);
    Core().Bindings().depthStencilState = state;
    Core().Bindings().stencilRef = kReference;
    hierDepth.UpdateStencilState();
    EXPECT_FALSE(hierDepth.FastCleared());
    const DecodedBuffer buffer = Submit();
    EXPECT_EQ(buffer.registers.at(kStencilA), 0x10FF5A2u);
    EXPECT_EQ(buffer.registers.at(kStencilB), c.stencilB);
    Core().Bindings().depthStencilState = nullptr;
    Core().DestroyDepthStencilState(state);
  }
}

// Samplers that read a depth target through its metadata take a cleared tile as 0 or 1, so a clear to any other depth
// is marked and turns the bound view's compression off; a later clear to 1 turns it on again.
TEST_P(HierDepthTest, AnUncommonDepthClearOfAReadableTargetIsMarkedAndToldToItsView) {
  constexpr BitField kNoDepthCompression{30};
  constexpr u32 kDepthReadable = 1;
  SettingsBlock& settings = const_cast<SettingsBlock&>(Core().Settings());
  settings.newPacketSet = true;
  settings.readableMetadataKinds |= kDepthReadable;
  // Large enough for macro tiles, which alone keep metadata that samplers read.
  HwlSubresource& subresource =
      Target(DxgiFormat::D32Float, {BindFlag::DepthStencil, BindFlag::ShaderResource}, 1024, 1024);
  if (!subresource.ShaderReadable()) GTEST_SKIP() << "only chips of the second generation read depth metadata";
  HwlHierDepthMeta& hierDepth = *subresource.HierDepth();
  HwlDepthStencilView& view = View(subresource, DxgiFormat::D32Float);
  Core().Bindings().depthStencilView = &view;
  for (const auto& [value, uncommon] : {std::pair(0.5f, true), std::pair(1.0f, false), std::pair(0.25f, true)}) {
    SCOPED_TRACE(value);
    ClearRecord record{.format = DxgiFormat::D32Float};
    record.values = {std::bit_cast<u32>(value), 0, ToUnderlying(DepthStencilAspect::Depth), 0};
    bool depth = false, stencil = false;
    ASSERT_TRUE(hierDepth.PrepareClear(record, depth, stencil));
    EXPECT_TRUE(depth && !stencil);
    EXPECT_EQ(hierDepth.HierFlags().Has(HierDepthFlag::UncommonDepthClear), uncommon);
    EXPECT_EQ(kNoDepthCompression.Get(view.DepthInfo()), u32{uncommon});
    const DecodedBuffer buffer = Submit();
    EXPECT_EQ(buffer.registers.at(kDepthClear), std::bit_cast<u32>(value));
  }
  Core().Bindings().depthStencilView = nullptr;
}

// A clear of both planes notes whether the depth lies above a tenth; a clear of one leaves the note.
TEST_P(HierDepthTest, AClearOfBothPlanesNotesWhetherTheDepthLiesAboveATenth) {
  HwlHierDepthMeta& hierDepth = *Target(DxgiFormat::D24UnormS8Uint).HierDepth();
  EXPECT_TRUE(hierDepth.HierFlags().Has(HierDepthFlag::DepthAboveTenth));
  constexpr Flags<DepthStencilAspect> kBoth = {DepthStencilAspect::Depth, DepthStencilAspect::Stencil};
  const struct {
    float depth;
    Flags<DepthStencilAspect> aspects;
    bool aboveTenth;
  } clears[] = {
      {0.05f, kBoth, false}, {0.5f, DepthStencilAspect::Depth, false}, {0.5f, kBoth, true}, {0.1f, kBoth, false}};
  for (const auto& clear : clears) {
    SCOPED_TRACE(clear.depth);
    ClearRecord record{.format = DxgiFormat::D24UnormS8Uint};
    record.values = {std::bit_cast<u32>(clear.depth), 0, clear.aspects.Bits(), 0};
    bool depth = false, stencil = false;
    ASSERT_TRUE(hierDepth.PrepareClear(record, depth, stencil));
    EXPECT_EQ(hierDepth.HierFlags().Has(HierDepthFlag::DepthAboveTenth), clear.aboveTenth);
  }
}

// The format's stencil flag tells whether a target keeps hierarchical stencil; with the setting, the resource's family
// does, so that a typeless group with stencil keeps it too.
// With the setting, only a resource made with a typeless format that has a stencil plane keeps hierarchical stencil:
// one made with a typed member of the group does not.
TEST_P(HierDepthTest, WhetherATargetKeepsHierarchicalStencilFollowsItsFormatOrWithTheSettingItsTypelessFormat) {
  SettingsBlock& settings = const_cast<SettingsBlock&>(Core().Settings());
  const struct {
    bool byTypelessFormat;
    DxgiFormat format;
    bool noStencil;
  } cases[] = {
      {false, DxgiFormat::D24UnormS8Uint, false},  {false, DxgiFormat::R24G8Typeless, true},
      {false, DxgiFormat::D32Float, true},         {true, DxgiFormat::R24G8Typeless, false},
      {true, DxgiFormat::R32G8X24Typeless, false}, {true, DxgiFormat::D32FloatS8X24Uint, true},
      {true, DxgiFormat::D24UnormS8Uint, true},    {true, DxgiFormat::D16Unorm, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.byTypelessFormat << " " << ToUnderlying(c.format));
    settings.setting432 = c.byTypelessFormat;
    const HwlHierDepthMeta* hierDepth = Target(c.format).HierDepth();
    ASSERT_NE(hierDepth, nullptr);
    EXPECT_EQ(hierDepth->HierFlags().Has(HierDepthFlag::NoStencil), c.noStencil);
  }
  settings.setting432 = false;
}

// A fast clear clears only the planes that the clear's format has.
TEST_P(HierDepthTest, AFastClearTakesOnlyThePlanesOfTheClearsFormat) {
  HwlHierDepthMeta& hierDepth = *Target(DxgiFormat::D24UnormS8Uint).HierDepth();
  const struct {
    DxgiFormat format;
    bool depth, stencil;
  } cases[] = {{DxgiFormat::D24UnormS8Uint, true, true},
               {DxgiFormat::R24UnormX8Typeless, false, false},
               {DxgiFormat::X24TypelessG8Uint, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUnderlying(c.format));
    ClearRecord record{.format = c.format};
    record.values = {std::bit_cast<u32>(0.5f), 1,
                     Flags<DepthStencilAspect>{DepthStencilAspect::Depth, DepthStencilAspect::Stencil}.Bits(), 0};
    bool depth = false, stencil = false;
    ASSERT_TRUE(hierDepth.CanFastClear(record, depth, stencil));
    EXPECT_EQ(depth, c.depth);
    EXPECT_EQ(stencil, c.stencil);
  }
}

// A target that takes over another's memory takes its clear values too, and a bound view's registers hear them; a
// target that was never fast cleared hands over nothing to write.
TEST_P(HierDepthTest, ClearValuesMoveWithTheMemoryToTheBoundTarget) {
  HwlHierDepthMeta& cleared = *Target(DxgiFormat::D24UnormS8Uint).HierDepth();
  HwlSubresource& bound = Target(DxgiFormat::D24UnormS8Uint);
  HwlDepthStencilView& view = View(bound, DxgiFormat::D24UnormS8Uint);
  ClearRecord record{.format = DxgiFormat::D24UnormS8Uint};
  constexpr u32 kStencil = 0x2A;
  record.values = {std::bit_cast<u32>(0.75f), kStencil,
                   Flags<DepthStencilAspect>{DepthStencilAspect::Depth, DepthStencilAspect::Stencil}.Bits(), 0};
  bool depth = false, stencil = false;
  ASSERT_TRUE(cleared.PrepareClear(record, depth, stencil));
  (void)Submit();

  Core().Bindings().depthStencilView = &view;
  bound.HierDepth()->RestoreClearValues(cleared);
  EXPECT_TRUE(bound.HierDepth()->FastCleared());
  EXPECT_EQ(bound.HierDepth()->ClearValues().depth, 0.75f);
  const DecodedBuffer buffer = Submit();
  EXPECT_EQ(buffer.registers.at(kDepthClear), std::bit_cast<u32>(0.75f));
  EXPECT_EQ(buffer.registers.at(kStencilClear), kStencil);

  HwlHierDepthMeta& plain = *Target(DxgiFormat::D24UnormS8Uint).HierDepth();
  bound.HierDepth()->RestoreClearValues(plain);
  EXPECT_FALSE(bound.HierDepth()->FastCleared());
  Hwl().Commands().WriteEventWrite(pm4::Event::PixelIdle);
  EXPECT_FALSE(Submit().registers.contains(kDepthClear));
  Core().Bindings().depthStencilView = nullptr;
}

// A rotation swaps the memory of two resources, and with it what the hardware may keep of it.
TEST_P(HierDepthTest, ARotationSwapsTheHardwareFlags) {
  auto& compressed = static_cast<HwlResource&>(Target(DxgiFormat::R8G8B8A8Unorm, BindFlag::RenderTarget).Owner());
  auto& plain = static_cast<HwlResource&>(
      Target(DxgiFormat::R8G8B8A8Unorm, {BindFlag::RenderTarget, BindFlag::UnorderedAccess}).Owner());
  const Flags<HwResourceFlag> before = compressed.HardwareWords().flags;
  if (before == plain.HardwareWords().flags) GTEST_SKIP() << "the chip keeps no colour compressed";
  Resource::SwapIdentity(compressed, plain);
  EXPECT_EQ(plain.HardwareWords().flags, before);
  EXPECT_EQ(compressed.HardwareWords().flags, Flags<HwResourceFlag>());
  Resource::SwapIdentity(compressed, plain);
}

QOR_ON_EACH_CHIP(HierDepthTest);

}  // namespace
}  // namespace qor
