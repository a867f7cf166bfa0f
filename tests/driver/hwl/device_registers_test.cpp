// The registers that the hardware layer's device writes itself, each reached through the binding operation, draw or
// writer that owns it, and what the binding of a view records for the stage's shaders.
#include "common/registers.h"
#include "driver/device/resource.h"
#include "driver/device/state_objects.h"
#include "driver/device/view_object.h"
#include "driver/hwl/resource/hwl_views.h"
#include "driver/hwl/shader/hwl_shaders.h"
#include "driver/hwl/state/hwl_states.h"
#include "driver/services/settings/settings_block.h"
#include "tests/driver/device/test_resources.h"
#include "tests/driver/hwl/hwl_fixture.h"
#include "tests/driver/hwl/shader_programs.h"

namespace qor {
namespace {

using namespace test;

constexpr u32 kTriangleList = 4;
constexpr u32 kDrawPacket = 0x2D;

u32 Bits(float value) { return std::bit_cast<u32>(value); }

class DeviceRegisters : public HwlTest {
 public:
  DeviceRegisters() {
    Settings().compileLayeredShaders = true;  // for the draws
    EXPECT_EQ(CreateDevice(), HResult::Ok);
    resources.emplace(Core());
    vertex_ = CreateShaderObject(Core(), StageCode::Vertex, {.il = VertexShaderIl({{4, 0}})});
    pixel_ = CreateShaderObject(Core(), StageCode::Pixel, {.il = PixelShaderIl()});
    EXPECT_TRUE(vertex_ && pixel_);
    const InputElementRecord element{0, 0, DxgiFormat::R32G32B32A32Float, 0, 0, 0};
    layout_ = MakeOwned<ElementLayout>(Core());
    EXPECT_EQ(layout_->Init({.elements = &element, .elementCount = 1}, 0), HResult::Ok);
    Core().SetInputLayout(layout_.get());
    Core().SetVertexShader(vertex_.get());
    Core().SetPixelShader(pixel_.get());
    Core().SetPrimitiveTopology(kTriangleList);
    (void)Submit();
  }
  ~DeviceRegisters() override {
    Core().SetRenderTargets({}, 1, nullptr);
    for (ViewObject* view : views_) Core().DestroyRenderTargetView(view);
    Core().SetBlendState(nullptr, nullptr, ~0u);
    Core().SetRasterizerState(nullptr);
    for (BlendState* state : blends_) Core().DestroyBlendState(state);
    for (RasterizerState* state : rasterizers_) Core().DestroyRasterizerState(state);
    Core().SetVertexShader(nullptr);
    Core().SetPixelShader(nullptr);
    Core().SetInputLayout(nullptr);
    resources->Clear();
  }

  // Commits and submits what the operations before wrote.
  DecodedBuffer Commit() {
    Hwl().CommitState();
    return Submit();
  }
  static u32 At(const DecodedBuffer& buffer, u32 reg) {
    EXPECT_TRUE(buffer.registers.contains(reg)) << std::hex << reg;
    return buffer.registers.contains(reg) ? buffer.registers.at(reg) : ~0u;
  }

  ViewObject* Target(u32 slot) {
    Resource& texture = resources->Create({.bind = BindFlag::RenderTarget, .width = 32, .height = 32});
    const ViewRequest request{&texture, DxgiFormat::R8G8B8A8Unorm, ViewDimension::Texture2D, 0, 0, 0, 1, 0, 0, 0, 0, 0,
                              0};
    ViewObject* view = views_.emplace_back(Core().NewView(ViewKind::RenderTarget, request, 0));
    EXPECT_NE(view, nullptr);
    std::vector<ViewObject*> targets(slot + 1);
    targets[slot] = view;
    Core().SetRenderTargets(targets, 0, nullptr);
    return view;
  }
  BlendState* Blend(ddi::Blend source) {
    BlendRecord desc{};
    desc.targets[0] = {1,
                       0,
                       source,
                       ddi::Blend::Zero,
                       ddi::BlendOp::Add,
                       source,
                       ddi::Blend::Zero,
                       ddi::BlendOp::Add,
                       ddi::LogicOp::Copy,
                       0xF};
    return blends_.emplace_back(Core().NewBlendState(desc, 0));
  }
  RasterizerState* Rasterizer(bool scissors) {
    constexpr u32 kScissorSwitch = 1u << 2;
    const RasterizerRecord desc{ddi::FillMode::Solid, ddi::CullMode::None, 0, 0, 0, 0, scissors ? kScissorSwitch : 0u};
    return rasterizers_.emplace_back(Core().NewRasterizerState(desc, 0));
  }

  std::optional<TestResources> resources;

 private:
  Owned<ShaderObject> vertex_, pixel_;
  Owned<ElementLayout> layout_;
  std::vector<ViewObject*> views_;
  std::vector<BlendState*> blends_;
  std::vector<RasterizerState*> rasterizers_;
};
QOR_ON_EACH_CHIP(DeviceRegisters);

// The cheap path of the commit writes the occlusion-counting bit of 0xA001 whenever the count of active occlusion
// queries crosses zero, and nothing else.
TEST_P(DeviceRegisters, TheCountControlFollowsTheActiveOcclusionQueries) {
  constexpr u32 kExactCounts = 1u << 1;
  const DirtyState tablesOnly = StageDirtyState(StageCode::Pixel, StageState::ConstantBuffers);
  for (const bool active : {true, false}) {
    SCOPED_TRACE(active);
    Hwl().CountOcclusionQuery(active);
    Core().MarkDirty(tablesOnly);
    const DecodedBuffer buffer = Commit();
    EXPECT_EQ((At(buffer, 0xA001) & kExactCounts) != 0, active);
    Core().MarkDirty(tablesOnly);
    EXPECT_FALSE(Commit().registers.contains(0xA001)) << "once it agrees";
  }
}

// A change of the pixel program, the targets or the blend writes the three raster controls from their shadows; the
// second source of a blend takes the first target's colour bits into the second target's word.
TEST_P(DeviceRegisters, TheRasterControlsAndTheSecondSourceFollowTheBlend) {
  constexpr u32 kDualSourceBits = 0x77C;
  ViewObject* target = Target(0);
  Core().SetBlendState(Blend(ddi::Blend::Src1Color), nullptr, ~0u);
  const DecodedBuffer dual = Commit();
  const HwlRasterState& shadows = Hwl().RasterState();
  EXPECT_EQ(At(dual, 0xA202), shadows.colorControl);
  EXPECT_EQ(At(dual, 0xA003), shadows.depthRenderOverride);
  EXPECT_EQ(At(dual, 0xA293), shadows.shadingControl);
  const u32 firstInfo = static_cast<HwlColorTargetView*>(target)->Info();
  EXPECT_EQ(At(dual, 0xA32B), firstInfo & kDualSourceBits);
  EXPECT_EQ(At(dual, 0xA31C) & kDualSourceBits, firstInfo & kDualSourceBits);

  Core().SetBlendState(Blend(ddi::Blend::One), nullptr, ~0u);
  EXPECT_EQ(At(Commit(), 0xA32B), 0u) << "the second target is bound to nothing";

  // With the first slot empty the second source takes the bits of the null target there.
  Target(1);
  Core().SetBlendState(Blend(ddi::Blend::Src1Color), nullptr, ~0u);
  EXPECT_EQ(At(Commit(), 0xA32B), 0u) << "the first slot holds no target";
}

// The pixel program's export key holds, for each target it writes, the form that target's format takes, the form of
// 16-bit floats for a target that is not bound, and with a second source, the first target's form for the second.
TEST_P(DeviceRegisters, ThePixelExportKeyFollowsTheTargetsAndTheSecondSource) {
  constexpr u32 kUnboundForm = 4;
  const Owned<ShaderObject> twoTargets =
      CreateShaderObject(Core(), StageCode::Pixel, {.il = PixelShaderOfTwoTargetsIl()});
  ASSERT_TRUE(twoTargets);
  Core().SetPixelShader(twoTargets.get());
  auto* first = static_cast<HwlColorTargetView*>(Target(0));
  const auto formOf = [&](bool blends) { return ToUnderlying(first->ChooseExportFormat(blends, false, false, false)); };

  const u32 plain = At(Commit(), 0xA1C5);
  EXPECT_EQ(plain & 0xF, formOf(false));
  EXPECT_EQ(plain >> 4 & 0xF, kUnboundForm) << "the second target is not bound";

  Core().SetBlendState(Blend(ddi::Blend::Src1Color), nullptr, ~0u);
  const u32 dual = At(Commit(), 0xA1C5);
  EXPECT_EQ(dual & 0xF, formOf(true));
  EXPECT_EQ(dual >> 4 & 0xF, dual & 0xF) << "the second source leaves in the first target's form";
  Core().SetPixelShader(nullptr);
}

// Each bound colour target's word lies 15 registers after the last one's.
TEST_P(DeviceRegisters, EachTargetsColourWordFollowsItsSlot) {
  for (const u32 slot : {0u, 3u}) {
    SCOPED_TRACE(slot);
    ViewObject* target = Target(slot);
    const DecodedBuffer buffer = Commit();
    EXPECT_EQ(At(buffer, 0xA31C + 15 * slot) & 0xFFFFF, static_cast<HwlColorTargetView*>(target)->Info() & 0xFFFFF);
  }
}

// Setting viewports writes their depth ranges, transforms and the guard band at once; the commit writes the scissor.
TEST_P(DeviceRegisters, ViewportsWriteTheirRangesTransformsGuardBandAndScissor) {
  const Viewport viewports[] = {{0, 0, 64, 32, 0.25f, 0.75f}, {8, 4, 16, 16, 0.5f, 1}};
  Core().SetViewports(viewports, 0);
  const DecodedBuffer buffer = Commit();
  for (u32 i = 0; i < std::size(viewports); ++i) {
    SCOPED_TRACE(i);
    const Viewport& v = viewports[i];
    EXPECT_EQ(At(buffer, 0xA0B4 + 2 * i), Bits(v.minDepth));
    EXPECT_EQ(At(buffer, 0xA0B5 + 2 * i), Bits(v.maxDepth));
    EXPECT_EQ(At(buffer, 0xA10F + 6 * i), Bits(v.width / 2));         // x scale
    EXPECT_EQ(At(buffer, 0xA110 + 6 * i), Bits(v.x + v.width / 2));   // x offset
    EXPECT_EQ(At(buffer, 0xA111 + 6 * i), Bits(-v.height / 2));       // y scale
    EXPECT_EQ(At(buffer, 0xA112 + 6 * i), Bits(v.y + v.height / 2));  // y offset
  }
  for (u32 reg = 0xA2FA; reg <= 0xA2FD; ++reg) EXPECT_TRUE(buffer.registers.contains(reg)) << std::hex << reg;
  EXPECT_EQ(At(buffer, 0xA095), 64u | 32u << 16);

  // Clearing the second zeroes its range and transform at once, and leaves the first as it is.
  Core().SetViewports(std::span(viewports).first(1), 1);
  const DecodedBuffer cleared = Submit();
  EXPECT_FALSE(cleared.registers.contains(0xA0B4));
  for (const u32 reg : {0xA0B6u, 0xA0B7u, 0xA115u, 0xA116u, 0xA117u, 0xA118u, 0xA119u, 0xA11Au}) {
    EXPECT_EQ(At(cleared, reg), 0u) << std::hex << reg;
  }
}

// The rasterizer writes its clip control with the bits that the bound programs decide, and its scissor bit decides
// whether the scissor rectangle cuts the viewport's.
TEST_P(DeviceRegisters, TheRasterizerWritesItsClipControlAndScissor) {
  const Viewport viewports[] = {{0, 0, 64, 64, 0, 1}};
  Core().SetViewports(viewports, 0);
  const ddi::Rect rect{0, 0, 16, 8};
  Core().SetScissorRects(std::span(&rect, 1), 0);
  for (const bool scissors : {false, true}) {
    SCOPED_TRACE(scissors);
    RasterizerState* state = Rasterizer(scissors);
    Core().SetRasterizerState(state);
    const DecodedBuffer buffer = Commit();
    constexpr u32 kRecomputed = 1u << 22 | 1u << 24 | 1u << 25;
    EXPECT_EQ(At(buffer, 0xA204) & ~kRecomputed,
              static_cast<const HwlRasterizerState*>(state)->ClipControl() & ~kRecomputed);
    EXPECT_EQ(At(buffer, 0xA095), scissors ? 16u | 8u << 16 : 64u | 64u << 16);
  }
}

// The index buffer's operation writes its restart value at once, and only when it changed.
TEST_P(DeviceRegisters, AnIndexBufferWritesItsRestartValueAtOnce) {
  Resource& indices = resources->Buffer(BindFlag::IndexBuffer);
  struct Case {
    DxgiFormat format;
    std::optional<u32> restart;
  };
  for (const Case& c :
       {Case{DxgiFormat::R32Uint, 0xFFFFFFFF}, {DxgiFormat::R32Uint, {}}, {DxgiFormat::R16Uint, 0xFFFF}}) {
    Core().SetIndexBuffer(&indices, c.format, 0);
    const DecodedBuffer buffer = Submit();
    EXPECT_EQ(buffer.registers.contains(0xA103), c.restart.has_value());
    if (c.restart) {
      EXPECT_EQ(At(buffer, 0xA103), *c.restart);
    }
  }
  Core().SetIndexBuffer(nullptr, DxgiFormat::R16Uint, 0);
}

// A draw of a count that the CPU knows says whether the GPU resets its primitive groups itself, where it can.
TEST_P(DeviceRegisters, ADrawWritesTheResetBitWhereTheChipHasOne) {
  const_cast<SettingsBlock&>(Core().Settings()).primitiveResetMode = 1;  // only indexed draws reset
  const bool control = Settings().newPacketSet && Settings().engineCount == 4;
  (void)Target(0);
  Core().DrawInstanced(3, 1, 0, 0);
  const DecodedBuffer drawn = Submit();
  ASSERT_EQ(drawn.Count(kDrawPacket), 1u);
  EXPECT_EQ(drawn.registers.contains(0xA2A5), control);
  if (control) {
    EXPECT_EQ(At(drawn, 0xA2A5) & 1, 0u);
  }
}

// Each stream-output target's size and base, bound or not; a draw of what stream output wrote sets the draw-auto
// registers from the vertex buffer that holds it.
TEST_P(DeviceRegisters, StreamOutputTargetsAndTheirDrawAuto) {
  constexpr u32 kBaseShift = 8;
  constexpr u32 kBases[] = {0xA092, 0xA093, 0xA07E, 0xA07F};
  Resource& streamed = resources->Buffer(BindFlag::StreamOutput | BindFlag::VertexBuffer);
  Resource* const targets[] = {nullptr, &streamed};
  const u32 offsets[] = {0, 0};
  Core().SetStreamOutputTargets(targets, offsets, 0);
  Hwl().StreamOutput().WriteAll();
  const DecodedBuffer written = Submit();
  const GpuAddress address =
      streamed.SubresourceAt(0).Allocation()->GetGpuAddress() + streamed.SubresourceAt(0).Layout().offset;
  for (u32 i = 0; i < std::size(kBases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(At(written, 0xA2B4 + 4 * i), i == 1 ? u32(streamed.Desc().width / 4) : 0u);
    EXPECT_EQ(At(written, kBases[i]), i == 1 ? u32(address >> kBaseShift) : 0u);
  }
  Core().SetStreamOutputTargets({}, nullptr, 2);

  constexpr u32 kStride = 16, kOffset = 32;
  Resource* const buffers[] = {&streamed};
  Core().SetVertexBuffers(0, buffers, &kStride, &kOffset);
  (void)Target(0);
  Core().DrawAuto();
  const DecodedBuffer drawn = Submit();
  EXPECT_EQ(At(drawn, 0xA2CA), kOffset / 4);
  EXPECT_EQ(At(drawn, 0xA2CC), kStride / 4);
  constexpr u32 kCopyData = 0x40, kDestinationDword = 3;
  EXPECT_TRUE(std::ranges::any_of(drawn.packets, [](const Packet& packet) {
    return packet.opcode == kCopyData && packet.body.size() > kDestinationDword &&
           packet.body[kDestinationDword] == 0xA2CB;
  })) << "the filled size is copied into its register";
  Core().SetVertexBuffers(0, std::array<Resource*, 1>{}, &kStride, &kOffset);
}

// The border colours' table is named to both the graphics and the compute units.
TEST_P(DeviceRegisters, TheBorderColourTableIsNamedToEveryUnit) {
  HwlBorderColorTable& table = Hwl().BorderColors();
  ASSERT_TRUE(table.Add({1, 2, 3, 4}));
  table.WritePending();
  const DecodedBuffer buffer = Submit();
  const u32 base = At(buffer, 0xA020);
  EXPECT_EQ(At(buffer, Settings().oldPacketSet ? 0x2543 : 0xC380), base);
  const bool high = Settings().variantA && Settings().wideShaderAddresses;
  EXPECT_EQ(buffer.registers.contains(0xA021), high);
  EXPECT_EQ(buffer.registers.contains(0xC381), high);
}

// On the older packet set the primitive type is a configuration register, written when the topology changes.
TEST_P(DeviceRegisters, TheOlderPacketSetTakesThePrimitiveTypeInAConfigurationRegister) {
  (void)Target(0);
  Core().SetPrimitiveTopology(5);  // triangle strip
  Core().DrawInstanced(3, 1, 0, 0);
  const DecodedBuffer drawn = Submit();
  EXPECT_EQ(drawn.registers.contains(0x2256), Settings().oldPacketSet);
  if (Settings().oldPacketSet) {
    EXPECT_EQ(At(drawn, 0x2256), Hwl().Pipelines().Registers().primitiveType);
  }
}

// A view bound to a stage records its resource's sample count and where the pattern of its quality level lies among
// the sample positions; a slot bound to nothing records none.
TEST_P(DeviceRegisters, AViewRecordsItsSamplesAndThePatternOfItsQuality) {
  constexpr u32 kSlot = 5;
  constexpr i32 kStandard = -1, kCentre = -2;
  struct Case {
    u32 samples;
    i32 quality;
    u32 patternOffset;
  };
  const Case cases[] = {{1, 0, 0},  {2, 0, 16},      {4, 0, 32}, {4, kStandard, 32},
                        {4, 8, 80}, {4, kCentre, 0}, {8, 16, 96}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.samples << " samples, quality " << c.quality);
    Resource& texture = resources->Create({.width = 16, .height = 16, .samples = c.samples, .quality = c.quality});
    const ViewRequest request{&texture, DxgiFormat::R8G8B8A8Unorm, ViewDimension::Texture2D, 0, 1, 0, 1, 0, 0, 0, 0, 0,
                              0};
    ViewObject* view = Core().NewView(ViewKind::ShaderResource, request, 0);
    ASSERT_NE(view, nullptr);
    std::vector<ViewObject*> views(kSlot + 1);
    views[kSlot] = view;
    Core().SetPixelShaderResources(0, views);
    EXPECT_EQ(Hwl().Pipelines().SampleRecord(StageCode::Pixel, kSlot), (std::array{c.samples, c.patternOffset}));
    views[kSlot] = nullptr;
    Core().SetPixelShaderResources(0, views);
    EXPECT_EQ(Hwl().Pipelines().SampleRecord(StageCode::Pixel, kSlot), (std::array{0u, 0u}));
    Core().DestroyShaderResourceView(view);
  }
}

}  // namespace
}  // namespace qor
