// Exports, and the variants of colour exports that the client's formats choose among.
#include "compiler/machine/encode/encode_visitor.h"
#include "compiler/machine/encode/export_variants.h"
#include "tests/compiler/machine/encode/encode_fixture.h"

namespace qor::test {
namespace {

using testing::ElementsAre;

QOR_ON_EACH_GENERATION(Exports);

using Registers = std::array<i32, 4>;

SCMachineInstExport& EmitExport(MachineProgram& p, OperandKind kind, i32 target, Registers sources,
                                std::initializer_list<i32> temporaries = {}, u8 channels = 0xF,
                                SCMachineBlock* block = nullptr) {
  SCMachineInst* const inst =
      MachineBuilder::AtEnd(block ? block : p.exit)
          .EmitTo(MachineReg::Of(kind, target), Exp, V(sources[0]), V(sources[1]), V(sources[2]), V(sources[3]));
  for (const i32 temporary : temporaries) inst->SetDst(inst->GetNumDsts(), OperandKind::Vgpr, temporary, 4);
  if (kind == OperandKind::ColorExport) p.builder.pixel.colorTargets |= 1u << target;
  inst->Cast<SCMachineInstExport>().channelMask = channels;
  return inst->Cast<SCMachineInstExport>();
}

const gpu::Wave& RunWith(MachineProgram& p, std::array<u32, 4> values) {
  gpu::Wave& wave = p.Start();
  for (u32 i = 0; i < values.size(); ++i) wave.VgprForWrite(1 + i).fill(values[i]);
  return p.Run(wave);
}

constexpr std::array kFloats = {FloatBits(0.25f), FloatBits(-1), FloatBits(1), FloatBits(3)};
constexpr std::array<u32, 4> kIntegers = {7, 70000, u32(-5), u32(-70000)};

struct Variant {
  SCExportFormat format;
  std::array<u32, 4> values;
  std::vector<u32> sent;
};
const Variant kVariants[] = {
    {SCExportFormat::None, kFloats, {}},
    {SCExportFormat::R32, kFloats, {kFloats[0]}},
    {SCExportFormat::RG32, kFloats, {kFloats[0], kFloats[1]}},
    {SCExportFormat::RA32, kFloats, {kFloats[0], kFloats[3]}},
    {SCExportFormat::Float16, kFloats, {0xBC003400, 0x42003C00}},
    {SCExportFormat::Unorm16, kFloats, {0x00004000, 0xFFFFFFFF}},
    {SCExportFormat::Snorm16, kFloats, {0x80012000, 0x7FFF7FFF}},
    {SCExportFormat::Uint16, kIntegers, {0xFFFF0007, 0xFFFFFFFF}},
    {SCExportFormat::Sint16, kIntegers, {0x7FFF0007, 0x8000FFFB}},
    {SCExportFormat::RGBA32, kFloats, {kFloats.begin(), kFloats.end()}},
};

TEST_P(Exports, EachVariantConvertsAsTheHostWould) {
  for (const Variant& variant : kVariants) {
    SCOPED_TRACE(u32(variant.format));
    MachineProgram p(GetParam(), SCStage::Pixel);
    p.compiler.chip.exportFormats[2] = variant.format;
    EmitLoop(p, [] {});
    // The first two temporaries are the registers of z and w.
    EmitExport(p, OperandKind::ColorExport, 2, {1, 2, 3, 4}, {3, 4, 1});

    const gpu::Wave& wave = RunWith(p, variant.values);
    ASSERT_EQ(wave.exports.size(), 1u);
    EXPECT_EQ(Sent(wave.exports[0]), variant.sent);
    EXPECT_EQ(wave.exports[0].target, variant.sent.empty() ? gpu::kExportNull : 2);
    EXPECT_TRUE(wave.exports[0].done && wave.exports[0].validMask);
    EXPECT_EQ(p.compiler.result.pixel.colorExportMask, ChannelsOf(ExportFormat(variant.format)) << 8);
  }
}

TEST_P(Exports, OnlyTheLastIsDoneWhetherOrNotTheyAreGathered) {
  for (const bool gathers : {false, true}) {
    MachineProgram p(GetParam(), SCStage::Pixel);
    if (gathers) p.compiler->Options().Set(Option::ScheduleExports);
    p.compiler.chip.exportFormats = {SCExportFormat::Snorm16, SCExportFormat::Float16};
    p.builder.pixel.control.exportsDepth = true;
    EmitExport(p, OperandKind::DepthExport, 0, {3, 0, 0, 0}, {11}, 0b0001);
    EmitExport(p, OperandKind::ColorExport, 1, {1, 2, 3, 4}, {5, 6, 7});
    EmitExport(p, OperandKind::ColorExport, 0, {1, 2, 1, 2}, {8, 9, 10});

    const gpu::Wave& wave = RunWith(p, kFloats);
    ASSERT_EQ(wave.exports.size(), 3u);
    EXPECT_THAT(Sent(wave.exports[0]), ElementsAre(kFloats[2]));
    EXPECT_THAT(Sent(wave.exports[1]), ElementsAre(0xBC003400, 0x42003C00));
    EXPECT_THAT(Sent(wave.exports[2]), ElementsAre(0x80012000, 0x80012000));
    EXPECT_TRUE(!wave.exports[0].done && !wave.exports[1].done && wave.exports[2].done);
    EXPECT_EQ(p.compiler.result.pixel.exportPatches[1].dwordsPerVariant, gathers ? 2u : 0u);
    EXPECT_EQ(p.compiler.result.pixel.exportSequenceMode,
              gathers ? SCExportSequenceMode::ExportsApart : SCExportSequenceMode::InPlace);
    EXPECT_EQ(p.compiler.result.pixel.ExportPatchesInUse().size(), gathers ? 2u : 1u);
  }
}

// Sequences are gathered only when they end the exports and lie in one block: a branch to a later block's start must
// find that block's own conversions there, and a depth sequence behind them stays the last.
TEST_P(Exports, SequencesInTwoBlocksOrBeforeTheDepthStayInPlace) {
  enum class Layout { OneBlock, TwoBlocks, DepthLast };
  for (const Layout layout : {Layout::OneBlock, Layout::TwoBlocks, Layout::DepthLast}) {
    SCOPED_TRACE(int(layout));
    MachineProgram p(GetParam(), SCStage::Pixel);
    p.compiler->Options().Set(Option::ScheduleExports);
    p.compiler.chip.exportFormats = {SCExportFormat::Snorm16, SCExportFormat::Float16};
    EmitExport(p, OperandKind::ColorExport, 1, {1, 2, 3, 4}, {5, 6, 7}, 0xF,
               layout == Layout::TwoBlocks ? p.b.Block() : nullptr);
    EmitExport(p, OperandKind::ColorExport, 0, {1, 2, 1, 2}, {8, 9, 10});
    if (layout == Layout::DepthLast) {
      p.builder.pixel.control.exportsDepth = true;
      EmitExport(p, OperandKind::DepthExport, 0, {3, 0, 0, 0}, {11}, 0b0001);
    }

    const gpu::Wave& wave = RunWith(p, kFloats);
    ASSERT_GE(wave.exports.size(), 2u);
    EXPECT_THAT(Sent(wave.exports[0]), ElementsAre(0xBC003400, 0x42003C00));
    EXPECT_THAT(Sent(wave.exports[1]), ElementsAre(0x80012000, 0x80012000));
    const SCPixelResult& result = p.compiler.result.pixel;
    EXPECT_EQ(result.exportSequenceMode,
              layout == Layout::OneBlock ? SCExportSequenceMode::ExportsApart : SCExportSequenceMode::InPlace);
    if (layout != Layout::OneBlock) {
      // The sequences touch, so only their blocks or the depth keep them apart.
      EXPECT_EQ(result.exportPatches[0].targets[0].codeOffset - result.exportPatches[0].targets[1].codeOffset,
                result.exportPatches[0].dwordsPerVariant);
    }
  }
}

TEST(ColorExports, HalvesArePackedOrWidened) {
  for (const auto& [format, sent] : {std::pair{SCExportFormat::Float16, std::vector{0xBC003400, 0x42003C00u}},
                                     {SCExportFormat::RGBA32, {kFloats.begin(), kFloats.end()}}}) {
    MachineProgram p(15, SCStage::Pixel);
    p.compiler.chip.exportFormats[0] = format;
    EmitExport(p, OperandKind::ColorExport, 0, {1, 2, 3, 4}, {1, 5, 6}).halfData = true;
    EXPECT_EQ(Sent(RunWith(p, {0x3400, 0xBC00, 0x3C00, 0x4200}).exports.at(0)), sent);
  }
}

// Halves widened for the client's format are widened where they are, so an export of them writes its sources: it
// waits until an earlier export has read them.
TEST(ColorExports, WideningHalvesWaitsForTheExportsThatReadThem) {
  for (const bool isHalf : {false, true}) {
    MachineProgram p(15, SCStage::Pixel);
    p.compiler.chip.exportFormats[0] = p.compiler.chip.exportFormats[1] = SCExportFormat::RGBA32;
    EmitExport(p, OperandKind::ColorExport, 0, {1, 2, 3, 4}, {5, 6, 7});
    EmitExport(p, OperandKind::ColorExport, 1, {1, 2, 3, 4}, {8, 9, 10}).halfData = isHalf;
    ASSERT_EQ(p.TryEncode(), SCError::None) << p.compiler->LastFailure();
    EXPECT_EQ(ImmediatesOf(p, "s_waitcnt"), isHalf ? std::vector{0xF0Fu} : std::vector<u32>{}) << isHalf;
  }
}

TEST(ColorExports, AVariantThatCannotBeBuiltIsNotPatchedIn) {
  MachineProgram p(15, SCStage::Pixel);
  p.compiler.chip.exportFormats[0] = SCExportFormat::Unorm16;
  EmitExport(p, OperandKind::ColorExport, 0, {1, 2, 3, 4}, {5, 6, 7}).halfData = true;
  EXPECT_EQ(p.TryEncode(), SCError::NoEncoding);
}

// A target has one entry for its variants: a second export of it would leave the first with the variant in the code,
// whatever the client's format.
TEST(ColorExports, ATargetOfUndecidedFormatIsExportedOnce) {
  MachineProgram p(15, SCStage::Pixel);
  EmitExport(p, OperandKind::ColorExport, 0, {1, 2, 3, 4}, {5, 6, 7});
  EmitExport(p, OperandKind::ColorExport, 0, {1, 2, 3, 4}, {8, 9, 10});
  EXPECT_EQ(p.TryEncode(), SCError::NoEncoding);
}

// Halves that already share their registers go out as they are: the sequence has room for the export alone.
TEST(ColorExports, PackedHalvesNeedNoConversionWords) {
  for (const u32 generation : {13u, 14u}) {
    MachineProgram p(generation, SCStage::Pixel);
    p.compiler.chip.exportFormats[0] = SCExportFormat::Float16;
    SCMachineInstExport& inst = EmitExport(p, OperandKind::ColorExport, 0, {1, 1, 2, 2}, {5, 6, 7});
    inst.halfData = true;
    for (u32 i = 0; i < 4; ++i)
      inst.MutableSrcSlot(i) = {.operand = inst.GetSrc(i), .size = 2, .offset = u16(i % 2 * 2)};
    EXPECT_THAT(Sent(RunWith(p, {0xBC003400, 0x42003C00, 0, 0}).exports.at(0)), ElementsAre(0xBC003400, 0x42003C00))
        << generation;
  }
}

TEST(ColorExports, AKnownFormatMovesItsSourcesWithItsChannels) {
  MachineProgram p(14, SCStage::Pixel);
  EmitExport(p, OperandKind::ColorExport, 0, {1, 2, 3, 4}).format = ExportFormat::Ar32;
  EXPECT_THAT(Sent(RunWith(p, kFloats).exports.at(0)), ElementsAre(kFloats[0], kFloats[3]));
}

// Some chips drop a depth export without x.
TEST(DepthExports, TheWorkaroundAddsX) {
  for (const bool isOn : {false, true}) {
    MachineProgram p(15, SCStage::Pixel);
    if (isOn) p.compiler->Options().Set(Option::DepthExportWorkaround);
    p.builder.pixel.control.exportsStencilValue = true;
    EmitExport(p, OperandKind::DepthExport, 0, {1, 2, 0, 0}, {}, 0b0010);
    const gpu::Export& sent = RunWith(p, kIntegers).exports.at(0);
    EXPECT_EQ(sent.target, export_target::kDepth);
    EXPECT_EQ(sent.channelMask, isOn ? 0b0011u : 0b0010u);
    EXPECT_EQ(sent.data[1][0], kIntegers[1]);
    // The added x is v0, which holds the lane's number.
    if (isOn) {
      EXPECT_EQ(sent.data[0][5], 5u);
    }
  }
}

// The depth target's format follows what it carries: x the depth, y the stencil, z the sample mask and w a value of
// its own, which with the depth alone, or alone, takes x and w.
TEST(DepthExports, TheFormatFollowsTheChannelsCarried) {
  struct Case {
    PsControl control;
    ExportFormat format;
  };
  const Case kCases[] = {
      {{}, ExportFormat::Zero},
      {{.exportsDepth = true}, ExportFormat::R32},
      {{.exportsDepth = true, .exportsStencilOp = true}, ExportFormat::Gr32},
      {{.exportsStencilValue = true}, ExportFormat::Gr32},
      {{.exportsDepth = true, .exportsSampleMask = true}, ExportFormat::Abgr32},
      {{.exportsDepthW = true}, ExportFormat::Ar32},
      {{.exportsDepth = true, .exportsDepthW = true}, ExportFormat::Ar32},
      {{.exportsStencilValue = true, .exportsDepthW = true}, ExportFormat::Abgr32},
      {{.exportsDepth = true, .exportsStencilOp = true, .exportsDepthW = true}, ExportFormat::Abgr32},
  };
  for (u32 i = 0; const Case& c : kCases) EXPECT_EQ(DepthExportFormat(c.control), c.format) << i++;

  MachineProgram p(15, SCStage::Pixel);
  p.builder.pixel.control = {.exportsDepth = true, .exportsDepthW = true};
  EmitExport(p, OperandKind::DepthExport, 0, {1, 2, 3, 4}, {}, 0b1001);
  const gpu::Export& sent = RunWith(p, kIntegers).exports.at(0);
  EXPECT_EQ(sent.channelMask, 0b0011u);
  EXPECT_EQ(sent.data[0][0], kIntegers[0]);
  EXPECT_EQ(sent.data[1][0], kIntegers[3]);
}

// The last export tells the hardware which pixels survive, wherever it stands: without that, pixels that the shader
// killed would be written.
TEST_P(Exports, TheFinalExportCarriesTheValidMaskOutsideTheExitBlock) {
  MachineProgram p(GetParam(), SCStage::Pixel);
  SCMachineInst* const inst = p.b.EmitTo(MachineReg::Of(OperandKind::ColorExport, 0), Exp, V(1), V(2), V(3), V(4));
  p.builder.pixel.colorTargets |= 1;
  inst->Cast<SCMachineInstExport>().channelMask = 0xF;
  inst->Cast<SCMachineInstExport>().format = ExportFormat::Abgr32;
  const gpu::Wave& wave = RunWith(p, kFloats);
  ASSERT_EQ(wave.exports.size(), 1u);
  EXPECT_TRUE(wave.exports[0].validMask && wave.exports[0].done);
}

TEST_P(Exports, TheLastPositionIsDone) {
  MachineProgram p(GetParam(), SCStage::Vertex);
  EmitExport(p, OperandKind::PositionExport, 0, {1, 2, 3, 4});
  EmitExport(p, OperandKind::PositionExport, 1, {1, 2, 3, 4});
  EmitExport(p, OperandKind::ParamExport, 0, {1, 2, 3, 4});
  const gpu::Wave& wave = RunWith(p, kFloats);
  ASSERT_EQ(wave.exports.size(), 3u);
  EXPECT_TRUE(!wave.exports[0].done && wave.exports[1].done && !wave.exports[2].done);
}

// Each target has a number of its own: one past the last of its kind fails the compile rather than take the number of
// another.
TEST_P(Exports, ATargetPastTheLastOfItsKindFails) {
  struct Case {
    OperandKind kind;
    i32 target;
    std::optional<u32> number;
  };
  for (const Case& c : {Case{OperandKind::ParamExport, 31, 63}, Case{OperandKind::ParamExport, 33, std::nullopt},
                        Case{OperandKind::PositionExport, 3, 15}, Case{OperandKind::PositionExport, 4, std::nullopt}}) {
    SCOPED_TRACE(c.target);
    MachineProgram p(GetParam(), SCStage::Vertex);
    EmitExport(p, c.kind, c.target, {1, 2, 3, 4});
    if (!c.number) {
      EXPECT_EQ(p.TryEncode(), SCError::NoEncoding);
      continue;
    }
    const gpu::Wave& wave = RunWith(p, kFloats);
    ASSERT_EQ(wave.exports.size(), 1u);
    EXPECT_EQ(wave.exports[0].target, *c.number);
  }
}

// The encoder counts the targets written, a bit for each position, colour and parameter, and one for depth.
TEST_P(Exports, TheTargetsWrittenAreCounted) {
  for (const SCStage stage : {SCStage::Vertex, SCStage::Pixel}) {
    SCOPED_TRACE(u32(stage));
    MachineProgram p(GetParam(), stage);
    if (stage == SCStage::Vertex) {
      EmitExport(p, OperandKind::PositionExport, 2, {1, 2, 3, 4});
      EmitExport(p, OperandKind::ParamExport, 1, {1, 2, 3, 4});
      EmitExport(p, OperandKind::ParamExport, 31, {1, 2, 3, 4});
    } else {
      EmitExport(p, OperandKind::ColorExport, 5, {1, 2, 3, 4}).format = ExportFormat::Ar32;
      EmitExport(p, OperandKind::DepthExport, 0, {3, 0, 0, 0}, {}, 0b0001);
    }
    MachineBuilder::AtEnd(p.exit).EmitVoid(SEndpgm);
    SCEncodeVisitor visitor(p.cfg);
    ASSERT_EQ(p.compiler->Try([&] { visitor.EncodeBlocks(); }), SCError::None) << p.compiler->LastFailure();
    const SCOperandEncoder::WrittenExports& written = visitor.Operands().Exports();
    const bool isVertex = stage == SCStage::Vertex;
    EXPECT_EQ(written.positions, isVertex ? 0b100u : 0u);
    EXPECT_EQ(written.parameters, isVertex ? 0x80000002u : 0u);
    EXPECT_EQ(written.colorsAndDepth, isVertex ? 0u : 0x120u);
  }
}

}  // namespace
}  // namespace qor::test
