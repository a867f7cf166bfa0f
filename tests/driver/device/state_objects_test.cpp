// What the core keeps and derives of the pipeline's state objects before the hardware layer sees them.
#include "driver/device/state_objects.h"

#include <gtest/gtest.h>

#include "driver/d3d12/pipeline/graphics/fixed_function_state.h"
#include "driver/device/debug_names.h"
#include "driver/pm4/raster_op.h"
#include "driver/services/settings/settings_block.h"
#include "driver/shader/shader_object.h"
#include "tests/driver/device/test_resources.h"
#include "tests/support/core_fixture.h"

namespace qor::test {
namespace {

using ddi::Blend;
using ddi::BlendOp;
using ddi::CompareFunc;
using ddi::StencilOp;

// Creates blend, depth-stencil, sampler and element-layout objects on the fixture's core device
// and compares what Init stored or derived with tables of expected results. The conversions that
// need no object, such as raster codes, the anisotropy setting and stream-output declarations, are
// called directly with plain records. The last tests go through the core's own create, name and
// destroy calls, where reportedErrors shows what the runtime was told. SetUp has already made a
// device when a body starts, so a test that needs other settings destroys that device, changes
// them and creates another.
struct StateObjects : testing::Test {
  // A fatal failure here makes GoogleTest skip the test body, so no body runs without a device.
  void SetUp() override { ASSERT_EQ(driver.CreateDevice(), HResult::Ok); }

  CoreDriver driver;
};

// Gives colour and alpha the same factors and operation, so a case states its blend once. A test
// that needs the channels to differ changes the record afterwards, as mixed does below.
BlendTargetRecord Blending(Blend src, Blend dst, BlendOp op) {
  return {1, 0, src, dst, op, src, dst, op, ddi::LogicOp::Copy, 0xF};
}

TEST_F(StateObjects, MarksTheTargetsWhoseBlendIgnoresTheOrderOfFragments) {
  struct Case {
    const char* name;
    BlendTargetRecord target;
    bool independent;
  };
  // The colour half alone would pass as additive. The alpha half now scales the destination by the
  // source's alpha, and one such channel is enough to deny the whole target its bit.
  BlendTargetRecord mixed = Blending(Blend::One, Blend::One, BlendOp::Add);
  mixed.dstBlendAlpha = Blend::InvSrcAlpha;
  BlendTargetRecord disabled = Blending(Blend::SrcAlpha, Blend::InvSrcAlpha, BlendOp::Add);
  disabled.blendEnable = 0;
  // Adding a then b gives dst + a + b in either order, and subtracting from the destination works
  // alike. Alpha blending does not: over 0, value 1 then value 0, both at alpha 0.5, give 0.5 and
  // then 0.25, but the other order ends at 0.5. Subtract computes src - dst, so sources 1 and 3
  // over 0 end at 2 or at -2. Minimum ignores its factors, which is why the destination factors
  // there do no harm. With blending off the last fragment wins, so the order counts.
  const Case cases[] = {
      {"additive", Blending(Blend::One, Blend::One, BlendOp::Add), true},
      {"alpha blending", Blending(Blend::SrcAlpha, Blend::InvSrcAlpha, BlendOp::Add), false},
      {"minimum", Blending(Blend::DstColor, Blend::InvDstColor, BlendOp::Min), true},
      {"reverse subtraction of a constant", Blending(Blend::Factor, Blend::One, BlendOp::ReverseSubtract), true},
      {"subtracting from one", Blending(Blend::One, Blend::One, BlendOp::Subtract), false},
      {"source zero", Blending(Blend::Zero, Blend::InvFactor, BlendOp::Add), true},
      {"source zero, destination read", Blending(Blend::Zero, Blend::DstColor, BlendOp::Add), false},
      {"alpha channel not additive", mixed, false},
      {"blending off", disabled, false},
  };
  for (const Case& c : cases) {
    BlendRecord desc{};
    desc.targets[3] = c.target;
    BlendState state(driver.Core());
    ASSERT_EQ(state.Init(desc, 0), HResult::Ok);
    // The whole mask is compared, so this also shows that the bit's position is the target's index
    // and that the other targets, left at their defaults, add no bits.
    EXPECT_EQ(state.OrderIndependentMask(), c.independent ? 1u << 3 : 0u) << c.name;
  }
}

// A modulating blend multiplies by the destination: dst * src == src * dst in either order.
// Each logic operation as the three-operand raster code of source 0xCC and destination 0xAA; an unknown one copies.
TEST(LogicOps, BecomeTheirRasterCodes) {
  // The position is the operation's number, so the table depends on the order of the enumerators.
  // Each code is the operation applied to the two bytes: entry 6 is 0xCC & 0xAA = 0x88, and entry
  // 10 is 0xCC ^ 0xAA = 0x66.
  constexpr u8 kCodes[] = {0x00, 0xFF, 0xCC, 0x33, 0xAA, 0x55, 0x88, 0x77,
                           0xEE, 0x11, 0x66, 0x99, 0x44, 0x22, 0xDD, 0xBB};
  for (u32 op = 0; op < std::size(kCodes); ++op) EXPECT_EQ(LogicOpToRop3(ddi::LogicOp(op)), kCodes[op]) << op;
  // 16 is the first number past the table and gets the same code as entry 2, the plain source.
  EXPECT_EQ(LogicOpToRop3(ddi::LogicOp(16)), 0xCC);
}

TEST_F(StateObjects, AModulatingBlendIsOrderIndependentPerChannel) {
  BlendRecord desc{};
  desc.targets[0] = {
      1,  0, Blend::DstColor, Blend::Zero, BlendOp::Add, Blend::DstAlpha, Blend::Zero, BlendOp::Add, ddi::LogicOp::Copy,
      0xF};
  // Both products are src * dst here, so the result is 2 * src * dst. From a destination of 1,
  // sources 2 and 3 give 4 and then 24, or 6 and then 24. Alpha reaches the same form through the
  // alpha factors, so the check must accept each channel's own names for it.
  desc.targets[1] = {1,
                     0,
                     Blend::DstColor,
                     Blend::SrcColor,
                     BlendOp::Add,
                     Blend::DstAlpha,
                     Blend::SrcAlpha,
                     BlendOp::Add,
                     ddi::LogicOp::Copy,
                     0xF};
  BlendState state(driver.Core());
  ASSERT_EQ(state.Init(desc, 0), HResult::Ok);
  EXPECT_EQ(state.OrderIndependentMask(), 0b11u);
}

TEST_F(StateObjects, DerivesTheDepthStencilFlags) {
  constexpr ddi::StencilFace kKeep{StencilOp::Keep, StencilOp::Keep, StencilOp::Keep, CompareFunc::Always};
  // Differs from kKeep in the third operation only, which is enough to make a face write stencil.
  constexpr ddi::StencilFace kReplace{StencilOp::Keep, StencilOp::Keep, StencilOp::Replace, CompareFunc::Always};
  using enum DepthStencilFlag;
  struct Case {
    const char* name;
    ddi::DepthStencilDesc desc;
    Flags<DepthStencilFlag> flags;
  };
  // WritesDepth needs more than the write switch: with Never no fragment passes, so nothing is
  // written. WritesStencil needs a face that changes the value and a write mask other than 0; in
  // "both written" one replacing face is enough. NotBothWritten is missing only where depth and
  // stencil are both written. Always has OrderedDepth while depth is off, but loses it once depth
  // is written, since the last fragment then decides the value.
  const Case cases[] = {
      {"depth without writes",
       {1, 0, CompareFunc::Less, 0, 0, 0, 0xFF, 0xFF, kKeep, kKeep},
       {OrderedDepth, NotBothWritten, DepthRejects}},
      {"depth written with less",
       {1, 1, CompareFunc::Less, 0, 0, 0, 0xFF, 0xFF, kKeep, kKeep},
       {WritesDepth, OrderedDepth, NotBothWritten, DepthRejects}},
      {"depth written with not-equal",
       {1, 1, CompareFunc::NotEqual, 0, 0, 0, 0xFF, 0xFF, kKeep, kKeep},
       {WritesDepth, NotBothWritten}},
      {"never writes",
       {1, 1, CompareFunc::Never, 0, 0, 0, 0xFF, 0xFF, kKeep, kKeep},
       {OrderedDepth, NotBothWritten, DepthRejects}},
      {"stencil that keeps everything",
       {0, 0, CompareFunc::Always, 1, 1, 1, 0xFF, 0xFF, kKeep, kKeep},
       {OrderedDepth, NotBothWritten}},
      {"both written",
       {1, 1, CompareFunc::GreaterEqual, 1, 1, 1, 0xFF, 0xFF, kKeep, kReplace},
       {WritesDepth, WritesStencil, OrderedDepth, DepthRejects}},
      {"stencil write mask 0",
       {1, 1, CompareFunc::Always, 1, 1, 1, 0xFF, 0, kReplace, kReplace},
       {WritesDepth, NotBothWritten}},
  };
  for (const Case& c : cases) {
    DepthStencilState state(driver.Core());
    ASSERT_EQ(state.Init(c.desc, 0), HResult::Ok);
    // The sets must be equal, so a flag too many fails a case just as a missing one does.
    EXPECT_EQ(state.DerivedFlags(), c.flags) << c.name;
  }
}

TEST_F(StateObjects, TheAnisotropySettingTurnsLinearFiltersAnisotropic) {
  struct Case {
    u32 degree;
    u32 filter;
    u32 expectedFilter;
    u32 expectedMaxAnisotropy;
  };
  // In the filter word 0x01 is linear mip, 0x04 linear magnification, 0x10 linear minification,
  // 0x40 anisotropic and 0x80 comparison. A degree above 1 acts when minification and mip are both
  // linear: 0x11 becomes 0x55, gaining linear magnification too, while 0x14 stays because its mip
  // is point. Comparison survives, 0x95 to 0xD5. Degree 1 works the other way and clears 0x40, but
  // only from the full 0x55. Degree 0 changes nothing.
  const Case cases[] = {
      {0, 0x15, 0x15, 1},    // off
      {8, 0x15, 0x55, 8},    // trilinear
      {8, 0x00, 0x00, 1},    // point
      {8, 0x11, 0x55, 8},    // linear minification and mip
      {8, 0x14, 0x14, 1},    // point mip
      {8, 0x95, 0xD5, 8},    // comparison
      {32, 0x15, 0x55, 16},  // at most 16
      {1, 0x55, 0x15, 1},    // anisotropy off for a trilinear filter
      {1, 0x51, 0x51, 1},    // but not for another
  };
  for (const Case& c : cases) {
    ddi::SamplerDesc desc{};
    desc.state.filter = c.filter;
    // Starting from 1 makes an expected 1 mean that the degree was not applied.
    desc.state.maxAnisotropy = 1;
    const ddi::SamplerDesc result = ApplyAnisotropySetting(desc, c.degree);
    EXPECT_EQ(result.state.filter, c.expectedFilter) << c.degree << " " << c.filter;
    EXPECT_EQ(result.state.maxAnisotropy, c.expectedMaxAnisotropy) << c.degree << " " << c.filter;
  }
}

TEST_F(StateObjects, ASamplerThatKeepsItsAnisotropyGetsNoOverride) {
  // SetUp's device was created before the degree was set, so it is replaced by one created with
  // the new setting.
  driver.DestroyDevice();
  driver.Settings().anisoDegree = 8;
  ASSERT_EQ(driver.CreateDevice(), HResult::Ok);
  SamplerRecord request{};
  request.desc.state.filter = 0x15;
  // Without this flag the case would prove nothing: degree 8 turns filter 0x15 into 0x55, as the
  // table of the previous test shows.
  request.flags = SamplerRequestFlag::KeepAnisotropy;
  SamplerState sampler(driver.Core());
  ASSERT_EQ(sampler.Init(request, 0), HResult::Ok);
  EXPECT_EQ(sampler.Override(), nullptr);
  EXPECT_EQ(sampler.Desc().state.filter, 0x15u);
}

TEST_F(StateObjects, SortsElementsBySlotAndThenOffsetStably) {
  // As slot and offset the keys are (1,0), (0,12), (0,0) and (0,12). Sorted, they give the indices
  // 2, 1, 3, 0; elements 1 and 3 tie and must keep the order in which they were given.
  const InputElementRecord elements[] = {
      {1, 0, DxgiFormat::R32G32B32A32Float, 0, 0, 0},
      {0, 12, DxgiFormat::R32G32B32A32Float, 0, 0, 1},
      {0, 0, DxgiFormat::R32G32B32A32Float, 0, 0, 2},
      {0, 12, DxgiFormat::R32G32B32A32Float, 0, 0, 3},
  };
  ElementLayout layout(driver.Core());
  ASSERT_EQ(layout.Init({elements, 4, 0, 0, 0}, 0), HResult::Ok);
  EXPECT_EQ(std::vector(layout.Order().begin(), layout.Order().begin() + 4), (std::vector<u32>{2, 1, 3, 0}));
  // The request sets no flags. Internal comes from creator 0, and the layout below with creator 7
  // does not get it.
  EXPECT_TRUE(layout.LayoutFlags().Has(ElementLayoutFlag::Internal));

  ElementLayout single(driver.Core());
  ASSERT_EQ(single.Init({elements, 1, 0, 0, 0}, 7), HResult::Ok);
  // One element sorts to index 0 and the unused places are zero as well, so the whole array can be
  // compared.
  EXPECT_EQ(single.Order(), (std::array<u32, ElementLayout::kMaxElements>{}));
  EXPECT_FALSE(single.LayoutFlags().Has(ElementLayoutFlag::Internal));
}

// The elements go into a fixed array: a count past it must not write beyond.
TEST_F(StateObjects, RefusesMoreElementsThanALayoutHolds) {
  std::vector<InputElementRecord> elements(ElementLayout::kMaxElements + 1);
  ElementLayout layout(driver.Core());
  EXPECT_EQ(layout.Init({elements.data(), u32(elements.size()), 0, 0, 0}, 0), HResult::InvalidArg);
}

TEST_F(StateObjects, ASystemMemoryLayoutKeepsItsWordAndDropsTheCreator) {
  ElementLayout layout(driver.Core());
  // Internal is asked for on purpose: a system-memory layout must drop it along with creator 5,
  // and keep only its word and its own flag. It also needs no elements, so a null pointer with
  // count 0 is accepted.
  const u32 flags = ToUnderlying(ElementLayoutFlag::SystemMemory) | ToUnderlying(ElementLayoutFlag::Internal);
  ASSERT_EQ(layout.Init({nullptr, 0, 0x1234, 9, flags}, 5), HResult::Ok);
  EXPECT_EQ(layout.SystemMemoryWord(), 0x1234u);
  EXPECT_EQ(layout.Creator(), 0u);
  EXPECT_EQ(layout.LayoutFlags(), ElementLayoutFlag::SystemMemory);
}

TEST_F(StateObjects, ReadsStreamOutputDeclarationsOfEitherForm) {
  StreamOutputDecl decl;
  // A missing record gives Fail, while a record with bad contents gives InvalidArg further down.
  EXPECT_EQ(InitStreamOutputDecl(decl, nullptr), HResult::Fail);

  const StreamOutputRecord::ShortEntry shortEntries[] = {{1, 0x10, 0xF}, {2, 0x20, 0x3}};
  // Only two strides are declared. The 99s lie past that count and must come out as 0, not be
  // copied along.
  StreamOutputRecord record{2, 2, {16, 32, 99, 99}, 0, shortEntries, nullptr};
  ASSERT_EQ(InitStreamOutputDecl(decl, &record), HResult::Ok);
  EXPECT_EQ(decl.entries[1].stream, 0u);
  EXPECT_EQ(decl.entries[1].mask, 0x3u);
  EXPECT_EQ(decl.strides, (std::array<u32, 4>{16, 32, 0, 0}));
  EXPECT_FALSE(decl.multiStream);

  // This form names a stream for each entry, where the short form has none and its entries land in
  // stream 0.
  const StreamOutputRecord::Entry entries[] = {{0, 1, 0, 0xF}, {2, 1, 0, 0xF}, {2, 3, 0, 1}};
  record = {3, 1, {16}, 2, nullptr, entries};
  ASSERT_EQ(InitStreamOutputDecl(decl, &record), HResult::Ok);
  EXPECT_TRUE(decl.multiStream);
  EXPECT_EQ(decl.rasterizedStream, 2u);
  record.rasterizedStream = kNoRasterizedStream;
  ASSERT_EQ(InitStreamOutputDecl(decl, &record), HResult::Ok) << "a declaration may rasterise no stream";
  EXPECT_EQ(decl.rasterizedStream, kNoRasterizedStream);
  // Streams run from 0 to 3, so 4 is the first number refused. The marker for no stream is
  // accepted just above, so it has to be told apart from a number out of range.
  record.rasterizedStream = 4;
  EXPECT_EQ(InitStreamOutputDecl(decl, &record), HResult::InvalidArg);

  // The rasterised stream is valid here, so the refusal can come only from the entry's own stream.
  const StreamOutputRecord::Entry badStream[] = {{4, 1, 0, 0xF}};
  record = {1, 1, {16}, 0, nullptr, badStream};
  EXPECT_EQ(InitStreamOutputDecl(decl, &record), HResult::InvalidArg);
}

// A debugger may name any object, or none: the runtime hears of no failure, and the objects work on.
TEST_F(StateObjects, TakeTheNamesThatADebuggerGivesThem) {
  CoreDevice& core = driver.Core();
  const BlendRecord blend{};
  CreateBlendStateArgs state{&blend, 5, nullptr};
  ASSERT_EQ(core.CreateBlendState(state), HResult::Ok);
  TestResources resources(core);
  Resource& buffer = resources.Buffer(BindFlag::ShaderResource);
  const std::byte name[] = {std::byte{'A'}, std::byte{0}};
  // The casts give both list items one type, which the braced list in the loop needs. The second
  // pass names no object at all.
  for (StateObject* object : {static_cast<StateObject*>(state.state), static_cast<StateObject*>(nullptr)}) {
    SetObjectDebugNameArgs args{object, name};
    core.SetObjectDebugName(args);
  }
  for (Resource* resource : {&buffer, static_cast<Resource*>(nullptr)}) {
    SetResourceDebugNameArgs args{resource, name};
    core.SetResourceDebugName(args);
  }
  SetViewDebugNameArgs view{nullptr, name};
  core.SetViewDebugName(view);
  SetShaderDebugDataArgs shader{nullptr, name};
  core.SetShaderDebugData(shader);
  EXPECT_TRUE(driver.reportedErrors.empty());
  core.DestroyBlendState(state.state);
}

// What the runtime asks for and cannot have is told of it; the driver's own requests fail quietly.
TEST_F(StateObjects, CreationFailsLoudlyWithoutADescriptionOrAHardwareClass) {
  const BlendRecord blend{};
  CreateBlendStateArgs args{&blend, 5, nullptr};
  EXPECT_EQ(driver.Core().CreateBlendState(args), HResult::Ok);
  ASSERT_NE(args.state, nullptr);
  driver.Core().DestroyBlendState(args.state);

  CreateSamplerArgs sampler{nullptr, 5, nullptr};
  EXPECT_EQ(driver.Core().CreateSampler(sampler), HResult::InvalidArg);
  // Creator 0 marks the driver's own request and 5 above one from the runtime. Both get InvalidArg
  // back, but only the sampler's failure is reported, hence the single error expected below.
  CreateElementLayoutArgs layout{nullptr, 0, nullptr};
  EXPECT_EQ(driver.Core().CreateElementLayout(layout), HResult::InvalidArg);
  EXPECT_EQ(driver.reportedErrors, std::vector{HResult::InvalidArg});
}

}  // namespace
}  // namespace qor::test
