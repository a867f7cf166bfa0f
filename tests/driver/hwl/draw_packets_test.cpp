// The draws and dispatches of the hardware layer, and the fixed-function state that they commit, as packets.
#include <cmath>
#include <ranges>

#include "driver/device/resource.h"
#include "driver/device/state_objects.h"
#include "driver/device/view_object.h"
#include "driver/hwl/pipeline/stage_registers.h"
#include "tests/driver/device/test_resources.h"
#include "tests/driver/hwl/hwl_fixture.h"

namespace qor {
namespace {

using namespace test;

constexpr u32 kDrawAuto = 0x2D, kDrawIndexedAtOffset = 0x35, kNumInstances = 0x2F;
constexpr u32 kDrawIndirect = 0x24;
constexpr u32 kVertexUserData = 0x2C4C;
constexpr u32 kTriangleList = 4;

class DrawPackets : public HwlTest {
 public:
  DrawPackets() {
    EXPECT_EQ(CreateDevice(), HResult::Ok);
    resources.emplace(Core());
    Core().SetPrimitiveTopology(kTriangleList);
    (void)Submit();
  }
  ~DrawPackets() override { resources->Clear(); }

  u32 Bits(float value) const { return std::bit_cast<u32>(value); }

  std::optional<TestResources> resources;
};
QOR_ON_EACH_CHIP(DrawPackets);

// A draw of nothing, a draw without a vertex program and an indirect draw whose arguments run past their buffer
// write nothing at all.
TEST_P(DrawPackets, SkipDrawsOfNothing) {
  Resource& arguments = resources->Buffer(BindFlag::ShaderResource);  // 256 bytes
  Core().DrawInstanced(3, 1, 0, 0);
  Core().DrawInstancedIndirect(&arguments, 0);
  Core().DrawInstanced(3, 0, 0, 0);
  Core().DrawInstanced(0, 4, 0, 0);
  Core().DrawIndexedInstanced(0, 1, 0, 0, 0);
  Core().DrawInstancedIndirect(&arguments, 256 - 16 + 1);
  Core().DrawIndexedInstancedIndirect(&arguments, 256 - 20 + 1);
  Core().DispatchIndirect(&arguments, 256 - 12 + 1);
  const DecodedBuffer skipped = Submit();
  EXPECT_FALSE(skipped.registers.contains(kVertexUserData));
  EXPECT_EQ(skipped.Count(kNumInstances) + skipped.Count(kDrawIndirect), 0u);
  EXPECT_EQ(skipped.Count(kDrawAuto) + skipped.Count(kDrawIndexedAtOffset), 0u);
}

// The scissor of a viewport is its rectangle cut to the grid, and, with the rasterizer's scissor off, nothing else.
TEST_P(DrawPackets, CutScissorsFromTheViewports) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    Viewport viewport;
    u32 topLeft, bottomRight;
  };
  const Case kCases[] = {
      {{-10, 5, 30, 20, 0, 1}, 0 | 5 << 16, 20 | 25 << 16},
      {{100, 0, 19900, 16500, 0, 1}, 100, 16384 | 16384 << 16},
      {{20000, 3.75f, 10, 1.5f, 0, 1}, 16383 | 3 << 16, 16384 | 5 << 16},
      {{1e-40f, -1e-40f, 2, 2, 0, 1}, 0, 2 | 2 << 16},
      {{kNaN, kNaN, kNaN, kNaN, 0, 1}, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.viewport.x);
    const Viewport viewports[] = {c.viewport};
    Core().SetViewports(viewports, 0);
    Hwl().CommitState();
    const DecodedBuffer buffer = Submit();
    ASSERT_TRUE(buffer.registers.contains(0xA094));
    EXPECT_EQ(buffer.registers.at(0xA094) & 0x7FFFFFFF, c.topLeft);
    EXPECT_EQ(buffer.registers.at(0xA095), c.bottomRight);
    EXPECT_FALSE(buffer.registers.contains(0xA096)) << "one pair without a viewport index";
  }
}

// Between draws that change only tables, the commit writes no context register: a buffer holds no more of them than
// its preamble does.
TEST_P(DrawPackets, CommitOnlyTablesOnTheCheapPath) {
  constexpr u32 kSetContext = 0x69;
  Hwl().CommitState();
  Hwl().Commands().WriteEventWrite(pm4::Event::PixelIdle);  // a buffer with its preamble and nothing else
  (void)Submit();
  Hwl().Commands().WriteEventWrite(pm4::Event::PixelIdle);
  const size_t preamble = Submit().Count(kSetContext);
  Core().MarkDirty(StageDirtyState(StageCode::Pixel, StageState::ConstantBuffers) | DirtyState::InputBuffers);
  Hwl().CommitState();
  Hwl().Commands().WriteEventWrite(pm4::Event::PixelIdle);
  EXPECT_EQ(Submit().Count(kSetContext), preamble);
  EXPECT_TRUE(Core().Bindings().dirty.Empty());

  Core().MarkDirty(DirtyState::Blend);
  Hwl().CommitState();
  EXPECT_GT(Submit().Count(kSetContext), preamble);
}

// A ring that only dispatches read keeps only them from running while it finds no memory.
TEST_P(DrawPackets, KeepDrawingWhileOnlyTheComputeScratchLacksMemory) {
  Hwl().CommitState();
  ShaderRingSet& rings = Hwl().Pipelines().Rings();
  ASSERT_TRUE(rings.computeScratch);
  rings.computeScratch->SetRequirement(4);
  rings.computeScratch->Resize(4);
  kernel.FailAllocation(1);
  (void)rings.computeScratch->Update();
  Core().MarkDirty(StageDirtyState(StageCode::Pixel, StageState::ConstantBuffers));
  Hwl().CommitState();
  kernel.FailAllocation(0);
  EXPECT_TRUE(rings.ComputeLacksMemory());
  EXPECT_TRUE(Hwl().Pipelines().UploadFailed(StageWork::Dispatches));
  EXPECT_FALSE(Hwl().Pipelines().UploadFailed(StageWork::Draws));
  Hwl().CommitState();
  EXPECT_FALSE(Hwl().Pipelines().UploadFailed(StageWork::Dispatches)) << "once there is memory again";
}

// The out-of-order bit of the shading control follows the setting before any state.
TEST_P(DrawPackets, ChooseTheOutOfOrderBitAsTheSettingSays) {
  constexpr u32 kShadingControl = 0xA293, kOutOfOrder = 1u << 27;
  for (const u32 mode : {3u, 0u, 4u}) {
    SCOPED_TRACE(mode);
    const_cast<SettingsBlock&>(Core().Settings()).outOfOrderMode = mode;  // the device's own copy
    Core().MarkDirty(DirtyState::Blend);
    Hwl().CommitState();
    const DecodedBuffer buffer = Submit();
    ASSERT_TRUE(buffer.registers.contains(kShadingControl));
    EXPECT_EQ((buffer.registers.at(kShadingControl) & kOutOfOrder) != 0, mode == 3);
  }
}

// Into an access view alone at a forced sample count a draw covers every sample, whatever the blend's sample mask
// says; at the targets' own count the mask holds.
TEST_P(DrawPackets, CoverEverySampleOfAnAccessViewAloneAtAForcedSampleCount) {
  constexpr u32 kSampleMask = 0xA30E;
  Resource& buffer = resources->Buffer({BindFlag::ShaderResource, BindFlag::UnorderedAccess});
  const ViewRequest request{&buffer,
                            DxgiFormat::R32Uint,
                            ViewDimension::Buffer,
                            0,
                            1,
                            0,
                            1,
                            0,
                            16,
                            ToUnderlying(ViewFlag::UnorderedAccess),
                            0,
                            0,
                            0};
  ViewObject* uav = Core().NewView(ViewKind::RenderTarget, request, 0);
  ASSERT_NE(uav, nullptr);
  BlendState* blend = Core().NewBlendState(BlendRecord{}, 0);
  ViewObject* const views[] = {uav};
  Core().SetOutputUnorderedAccessViews(0, views, nullptr, 0, 1);
  for (const auto& [forced, covered] : {std::pair{4u, ~0u}, {0u, 0u}}) {
    SCOPED_TRACE(forced);
    RasterizerState* rasterizer =
        Core().NewRasterizerState({ddi::FillMode::Solid, ddi::CullMode::None, 0, 0, 0, forced, 0}, 0);
    Core().SetRasterizerState(rasterizer);
    Core().SetBlendState(blend, nullptr, 0);
    Core().MarkDirty(DirtyState::Blend);
    Hwl().CommitState();
    const DecodedBuffer packets = Submit();
    ASSERT_TRUE(packets.registers.contains(kSampleMask));
    EXPECT_EQ(packets.registers.at(kSampleMask), covered);
    EXPECT_EQ(packets.registers.at(kSampleMask + 1), covered);
    Core().SetRasterizerState(nullptr);
    Core().DestroyRasterizerState(rasterizer);
  }
  Core().SetBlendState(nullptr, nullptr, ~0u);
  Core().SetOutputUnorderedAccessViews(0, {}, nullptr, 0, 1);
  Core().DestroyBlendState(blend);
  Core().DestroyRenderTargetView(uav);
}

// A rasterizer's forced sample count puts its log2 into the coverage control; without one, the device's own forced
// value does, one above that code. The chips of the first family also rasterize beyond the depth test then.
TEST_P(DrawPackets, ForceTheSamplesByTheRasterizerOrElseByTheDevice) {
  constexpr u32 kCoverageControl = 0xA201, kOverrasterizeAfterDepth = 1u << 27;
  struct Case {
    u32 rasterizerCount, deviceValue, code;
  };
  constexpr Case kCases[] = {{4, 0, 2}, {0, 4, 3}, {8, 2, 3}, {0, 0, 0}, {0, 1, 0}};
  const bool overrasterizes = GetParam().family == 110;
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.rasterizerCount << " " << c.deviceValue);
    RasterizerState* rasterizer =
        Core().NewRasterizerState({ddi::FillMode::Solid, ddi::CullMode::None, 0, 0, 0, c.rasterizerCount, 0}, 0);
    Core().SetRasterizerState(rasterizer);
    Hwl().SetForcedSampleValue(c.deviceValue);
    Hwl().CommitState();
    const DecodedBuffer packets = Submit();
    ASSERT_TRUE(packets.registers.contains(kCoverageControl));
    const u32 coverage = packets.registers.at(kCoverageControl);
    EXPECT_EQ((qor::Bits<24, 3>(coverage)), c.code);
    EXPECT_EQ((coverage & kOverrasterizeAfterDepth) != 0, overrasterizes && c.rasterizerCount != 0);
    Core().SetRasterizerState(nullptr);
    Core().DestroyRasterizerState(rasterizer);
  }
  Hwl().SetForcedSampleValue(0);
}

// Only the configuration that forces rasterisation off writes the clip control that discards every primitive.
TEST_P(DrawPackets, ForceRasterisationOffOnlyUnderItsSetting) {
  constexpr u32 kClipControl = 0xA204, kDiscardPrimitives = 1u << 22;
  auto& settings = const_cast<SettingsBlock&>(Core().Settings());  // the device's own copy
  const auto discards = [&] {
    Hwl().Commands().WriteEventWrite(pm4::Event::PixelIdle);  // a buffer of the preamble at least
    Hwl().WriteChipSpecificRegister();
    const DecodedBuffer packets = Submit();
    return packets.registers.contains(kClipControl) && (packets.registers.at(kClipControl) & kDiscardPrimitives) != 0;
  };
  EXPECT_FALSE(discards());
  settings.rasterizationOffMode = 12;
  EXPECT_TRUE(discards());
  settings.rasterizationOffMode = 0;
}

TEST_P(DrawPackets, WriteEachViewportsTransformAndTheGuardBand) {
  const Viewport viewports[] = {{0, 0, 64, 32, 0.25f, 0.75f}, {-100, 10, 200, 100, 0, 1}};
  Core().SetViewports(viewports, 0);
  const DecodedBuffer buffer = Submit();
  const std::map<u32, float> expected = {{0xA10F, 32},
                                         {0xA110, 32},
                                         {0xA111, -16},
                                         {0xA112, 16},
                                         {0xA113, 0.5f},
                                         {0xA114, 0.25f},
                                         {0xA0B4, 0.25f},
                                         {0xA0B5, 0.75f},
                                         {0xA115, 100},
                                         {0xA116, 0},
                                         {0xA117, -50},
                                         {0xA118, 60},
                                         {0xA2FC, (32768 - 64 + 32) / 32.0f},
                                         {0xA2FA, (32768 - 32 + 16) / 16.0f}};
  for (const auto& [reg, value] : expected) {
    ASSERT_TRUE(buffer.registers.contains(reg)) << std::hex << reg;
    EXPECT_EQ(buffer.registers.at(reg), Bits(value)) << std::hex << reg;
  }
}

// A viewport of no width or no height has no guard band along that axis: it clips at its edge.
TEST_P(DrawPackets, GiveAViewportOfNoExtentAGuardBandOfOne) {
  struct Case {
    Viewport viewport;
    float horizontal, vertical;
  };
  for (const Case& c : {Case{{0, 0, 0, 32, 0, 1}, 1, (32768 - 32 + 16) / 16.0f},
                        Case{{10, 0, 64, 0, 0, 1}, (32768 - 74 + 32) / 32.0f, 1}, Case{{0, 0, 0, 0, 0, 1}, 1, 1}}) {
    SCOPED_TRACE(c.viewport.width);
    Core().SetViewports(std::span(&c.viewport, 1), 0);
    const DecodedBuffer buffer = Submit();
    ASSERT_TRUE(buffer.registers.contains(0xA2FC) && buffer.registers.contains(0xA2FA));
    EXPECT_EQ(buffer.registers.at(0xA2FC), Bits(c.horizontal));
    EXPECT_EQ(buffer.registers.at(0xA2FA), Bits(c.vertical));
  }
}

TEST_P(DrawPackets, DescribeVertexBuffersFromTheirOffsetsAndStrides) {
  Resource& buffer = resources->Buffer(BindFlag::VertexBuffer);  // 256 bytes
  struct Case {
    u32 offset, stride;
    bool countsBytes;
    u32 records;
  };
  for (const Case& c : {Case{16, 12, true, 240}, Case{16, 12, false, 20}, Case{0, 0, false, 256}, Case{256, 4, true, 0},
                        Case{300, 4, true, 0}}) {
    SCOPED_TRACE(c.offset);
    const_cast<SettingsBlock&>(Core().Settings()).boundedVertexFetch = c.countsBytes;  // the device's own copy
    Resource* none[] = {nullptr};
    Core().SetVertexBuffers(0, none, nullptr, nullptr);
    Resource* buffers[] = {&buffer};
    Core().SetVertexBuffers(0, buffers, &c.stride, &c.offset);
    const HwlInputAssembly& input = Hwl().InputAssembly();
    const auto& words = input.Descriptor(0);
    EXPECT_EQ(words[2], c.records);
    EXPECT_EQ(input.VertexBuffer(0), &buffer) << "the binding stays with its resource";
    EXPECT_NE(input.VertexStart(0).allocation, nullptr);
    if (c.records != 0) {
      EXPECT_EQ(Make64(words[0], words[1] & 0xFFFF), buffer.SubresourceAt(0).GpuAddress() + c.offset);
      EXPECT_EQ(words[1] >> 16 & 0x3FFF, c.stride);
      EXPECT_EQ(words[3] & 0x78FFF, 0x8FACu);
    } else {
      EXPECT_EQ(words[3] & 0x78FFF, 0u) << "null";
    }
  }
  Resource* none[] = {nullptr};
  Core().SetVertexBuffers(0, none, nullptr, nullptr);
  EXPECT_EQ(Hwl().InputAssembly().VertexStart(0).allocation, nullptr);
  EXPECT_EQ(Hwl().InputAssembly().Descriptor(0)[2], 0u);
}

// A draw tells the primitive grouping how it ends: a draw that restarts strips, that stream output drives or that runs
// on fewer than four engines lets the distributor switch only at its end; any other draw takes partial waves and
// switches at the end of each instance, and an instanced one, under the setting, partial vertex waves too. A draw of
// the same kind writes nothing.
TEST_P(DrawPackets, TellThePrimitiveGroupingHowEachDrawEnds) {
  using namespace pm4::primitive_grouping;
  constexpr u32 kPrimitiveState = ToUnderlying(pm4::Opcode::PrimitiveState);
  SettingsBlock& settings = const_cast<SettingsBlock&>(Core().Settings());
  settings.newPacketSet = true;
  settings.engineCount = 4;
  settings.setting407 = 1;
  HwlPipelineManager& pipelines = Hwl().Pipelines();
  if (kSwitchAtEndOfDraw.Get(pipelines.Registers().vgtConfig)) GTEST_SKIP() << "every draw switches at its end";
  // A buffer's preamble writes the state as well.
  Hwl().Commands().WriteEventWrite(pm4::Event::PixelIdle);
  const size_t preamble = Submit().Count(kPrimitiveState);
  const struct {
    bool streamDriven, instanced, resets;
    bool endOfDraw;
  } draws[] = {{false, true, false, false}, {true, true, false, true}, {false, false, true, true}};
  for (const auto& draw : draws) {
    SCOPED_TRACE(testing::Message() << draw.streamDriven << draw.instanced << draw.resets);
    pipelines.WriteVgtConfigIfChanged(draw.streamDriven, draw.instanced, draw.resets);
    const u32 config = pipelines.Registers().vgtConfig;
    EXPECT_EQ(kDistributorSwitchesAtEndOfDraw.Get(config), u32{draw.endOfDraw});
    if (!draw.endOfDraw) {
      EXPECT_EQ(kPartialExportWaves.Get(config), 1u);
      EXPECT_EQ(kSwitchAtEndOfInstance.Get(config), 1u);
      EXPECT_EQ(kPartialVertexWaves.Get(config), 1u);
    }
    const DecodedBuffer buffer = Submit();
    ASSERT_EQ(buffer.Count(kPrimitiveState), preamble + 1);
    const auto state = std::ranges::find(buffer.packets | std::views::reverse, kPrimitiveState, &Packet::opcode);
    EXPECT_EQ(state->body[1], config);

    pipelines.WriteVgtConfigIfChanged(draw.streamDriven, draw.instanced, draw.resets);
    Hwl().Commands().WriteEventWrite(pm4::Event::PixelIdle);
    EXPECT_EQ(Submit().Count(kPrimitiveState), preamble) << "the same draw again";
  }
  settings.engineCount = 2;
  pipelines.WriteVgtConfigIfChanged(false, false, false);
  EXPECT_EQ(kDistributorSwitchesAtEndOfDraw.Get(pipelines.Registers().vgtConfig), 1u) << "two engines";
}

TEST(PrimitiveTopology, GivesEachCodeItsTypeAndVertices) {
  struct Case {
    u32 code, type, controlPoints, vertices;
    bool adjacency, strip;
  };
  const Case kCases[] = {{1, 1, 0, 1, false, false},  {8, 1, 0, 1, false, false},   {3, 3, 0, 2, false, true},
                         {5, 6, 0, 3, false, true},   {7, 19, 0, 4, false, false},  {13, 13, 0, 6, true, true},
                         {36, 9, 4, 0, false, false}, {64, 9, 32, 0, false, false}, {6, 0, 0, 0, false, false},
                         {65, 0, 0, 0, false, false}, {0, 0, 0, 0, false, false}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.code);
    const PrimitiveShape shape = ShapeOfTopology(c.code);
    EXPECT_EQ(shape.type, c.type);
    EXPECT_EQ(shape.controlPoints, c.controlPoints);
    EXPECT_EQ(shape.verticesPerPrimitive, c.vertices);
    EXPECT_EQ(shape.adjacency, c.adjacency);
    EXPECT_EQ(shape.strip, c.strip);
  }
}

// The low byte of the stage enables: the vertex shader alone, with geometry, with tessellation, with both.
TEST(StageEnables, NameTheStagesThatRun) {
  EXPECT_EQ(StageEnableByte(false, false), 0x00u);
  EXPECT_EQ(StageEnableByte(true, false), 0xB0u);
  EXPECT_EQ(StageEnableByte(false, true), 0x45u);
  EXPECT_EQ(StageEnableByte(true, true), 0xADu);
}

TEST(PixelInputs, MatchOutputsBySemanticAndIndex) {
  auto input = [](u32 semantic, u32 index, u32 slot, u32 components, bool flat = false) {
    return semantic | index << 8 | slot << 20 | (components - 1) << 28 | u32(flat) << 30;
  };
  const std::vector<StageOutput> outputs = {{1, 0, 3}, {5, 0, 4}, {5, 1, 7}, {9, 2, 9}};
  const std::vector<u32> inputs = {input(1, 0, 0, 4), input(5, 1, 1, 2, true), input(6, 0, 2, 1), input(9, 0, 4, 3)};
  std::array<u32, kPixelInputSlots> slots{};
  EXPECT_EQ(BuildPsInputs(inputs, outputs, slots), 5u);
  EXPECT_EQ(slots[0], 3u | 3 << 8);
  EXPECT_EQ(slots[1], 7u | 1 << 8 | 1 << 10);
  EXPECT_EQ(slots[2], 0x20u) << "no output: the default";
  EXPECT_EQ(slots[4], 9u | 2 << 8) << "any index of semantic 9";
  EXPECT_EQ(PsOutputMask(0x00F0'0301), 0b0010'0101);
}

// A register that holds clip and cull distances, or a distance beside another value, is exported once, under the
// first semantic of the register; an input of another one of them reads that export.
TEST(PixelInputs, ReadTheExportOfARegisterThatHoldsADistanceUnderAnotherSemantic) {
  auto input = [](u32 semantic, u32 index, u32 slot) { return semantic | index << 8 | slot << 20 | 3u << 28; };
  const std::vector<StageOutput> outputs = {{6, 1, 0}, {6, 2, 1}, {7, 4, 3}, {9, 6, 5}};
  const std::vector<u32> inputs = {input(8, 4, 0), input(6, 4, 1), input(8, 3, 2), input(6, 3, 3)};
  std::array<u32, kPixelInputSlots> slots{};
  EXPECT_EQ(BuildPsInputs(inputs, outputs, slots), 4u);
  EXPECT_EQ(slots[0], 3u | 3 << 8) << "the cull distance in the clip distance's register";
  EXPECT_EQ(slots[1], 3u | 3 << 8) << "a value beside the clip distance";
  EXPECT_EQ(slots[2], 0x20u | 3 << 8) << "a cull distance in a register that is not exported";
  EXPECT_EQ(slots[3], 0x20u | 3 << 8);
}

TEST(OnChipGeometry, StaysOffChipWithTheDefaultSettings) {
  SettingsBlock settings{};
  settings.geometryPrimitiveDepth = 256;
  settings.waveSize = 64;
  settings.geometryPrimitivesPerExportWave = 256;
  settings.exportVerticesPerGeometryWave = 128;
  const OnChipGsResult result = ComputeOnChipGs(
      {.vertexBytes = 16, .streamBytes = {16}, .maxOutputVertices = 3, .verticesPerPrimitive = 3}, settings);
  EXPECT_FALSE(result.onChip);
  EXPECT_EQ(result.g[1], 256u);
  EXPECT_EQ(result.g[0], 128u);
  EXPECT_EQ(result.g[2], 16u);
  EXPECT_EQ(result.g[3], 48u);
}

TEST(OnChipGeometry, FitsWholePrimitivesInTheBudget) {
  SettingsBlock settings{};
  settings.geometryPrimitiveDepth = 256;
  settings.waveSize = 64;
  settings.onChipGeometryWaveSize = 64;
  settings.onChipGeometryMinPrimitives = 63;
  OnChipGsInputs inputs{.vertexBytes = 16,
                        .streamBytes = {16},
                        .maxOutputVertices = 3,
                        .budget = 8192,
                        .verticesPerPrimitive = 3,
                        .countsEveryVertex = true,
                        .onChip = true};
  OnChipGsResult result = ComputeOnChipGs(inputs, settings);
  // 64 primitives take 64 * 48 bytes of input and as much of output: 6144 of the 8192.
  EXPECT_TRUE(result.onChip);
  EXPECT_EQ(result.g[6], 6144u);
  EXPECT_EQ(result.g[5], 64u);
  EXPECT_EQ(result.g[4], 64u * 3 - 3 + 1);
  EXPECT_EQ(result.g[1], 64u);

  inputs.budget = 4096;  // now a share of it: about half for each
  result = ComputeOnChipGs(inputs, settings);
  EXPECT_FALSE(result.onChip) << "fewer primitives than the least that is worth it";
  inputs.streamBytes = {};
  EXPECT_FALSE(ComputeOnChipGs(inputs, settings).onChip) << "no output";
}

// Tessellated patches reach the geometry shader as triangles, but on a restricted adapter a group holds whole patches.
TEST(OnChipGeometry, SizesGroupsByThePrimitivesThatReachTheGeometryShader) {
  const PrimitiveShape triangles = ShapeOfTopology(4), adjacentTriangles = ShapeOfTopology(12),
                       patches = ShapeOfTopology(32 + 4);
  const std::tuple<const char*, PrimitiveShape, bool, bool, GeometryInput> kCases[] = {
      {"triangles", triangles, false, false, {3, true}},
      {"triangles with adjacency", adjacentTriangles, false, false, {3, true}},
      {"tessellated patches", patches, true, false, {3, true}},
      {"tessellated patches on a restricted adapter", patches, true, true, {4, false}},
      {"patches without tessellation", patches, false, false, {4, false}},
  };
  for (const auto& [name, shape, tessellation, restricted, expected] : kCases) {
    const GeometryInput input = GeometryInputOf(shape, tessellation, restricted);
    EXPECT_EQ(input.verticesPerPrimitive, expected.verticesPerPrimitive) << name;
    EXPECT_EQ(input.countsEveryVertex, expected.countsEveryVertex) << name;
  }
}

// Each device sizes tessellated groups from its own hull ring, not from the first device's.
TEST(TessellatedGroups, FollowTheDevicesOwnHullRing) {
  SettingsBlock settings{};
  settings.patchesPerGroup = 16;
  settings.tessellationBufferDwords = 8192;
  const TessellationFacts facts{.vertexOutputBytes = 64,
                                .inputControlPoints = 3,
                                .outputControlPoints = 3,
                                .outputBytesPerControlPoint = 64,
                                .patchConstants = 2};
  EXPECT_EQ(PatchBytes(facts, 0), 64u * 3 + 3 * 64 + 32);
  EXPECT_EQ(PatchBytes(facts, 2), 64u * 3) << "the output lies elsewhere";
  EXPECT_EQ(ComputePatchesPerGroup(facts, 0, settings), 32768u / 416);
  EXPECT_EQ(ComputePatchesPerGroup(facts, 1, settings), 32768u / 416) << "with room for the guard";
  settings.hullRingDwords = 4096;
  EXPECT_EQ(ComputeGroupSize(facts, 0, settings), 16u);
  settings.hullRingDwords = 416;  // room for four patches
  EXPECT_EQ(ComputeGroupSize(facts, 0, settings), 4u);
  settings.hullRingDwords = 4096;
  EXPECT_EQ(ComputeGroupSize(facts, 0, settings), 16u) << "a later device's ring counts again";
  EXPECT_EQ(ComputeGroupSize({}, 0, settings), 16u) << "nothing to fit";
}

}  // namespace
}  // namespace qor
