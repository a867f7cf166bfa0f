// The system values that a pixel shader reads come from the declarations in which the hardware delivers them.
#include "compiler/target/io_declaration.h"
#include "compiler/target/lowering/steps.h"
#include "tests/compiler/middle/program_fixture.h"

namespace qor::sc {
namespace {

// A program that exports what it reads of each input.
struct PixelProgram {
  Program program{SCStage::Pixel, 15};
  SCShaderUnit& unit = program.unit;

  SCIlSymbol* Read(RegType type) {
    SCIlSymbol* const input = unit.symbols.GetOrCreate(type, 0);
    program.Output(input);
    return input;
  }
  testing::AssertionResult Lower() {
    program.EndMain();
    if (program.compiler->Try([&] { LowerPixelSystemInputs(unit); }) == SCError::None) {
      return testing::AssertionSuccess();
    }
    return testing::AssertionFailure() << program.compiler->LastFailure();
  }
  std::vector<const SCInst*> Exports() const {
    std::vector<const SCInst*> exports;
    for (const SCBlock* const block : unit.Blocks()) {
      for (const SCInst* const inst : block->Insts()) {
        if (inst->Is(IrOp::Export)) exports.push_back(inst);
      }
    }
    return exports;
  }
};

// Each value takes its channel of the face's declaration, which declares only the channels that are read.
TEST(PixelInputs, SystemValuesShareTheFaceDeclaration) {
  struct Case {
    RegType type;
    u32 channel;
    ChannelUsage usage;
  };
  for (const auto& [type, channel, usage] :
       {Case{RegType::Coverage, kZ, ChannelUsage::Coverage}, Case{RegType::Ap, kW, ChannelUsage::Ap},
        Case{RegType::Face, kX, ChannelUsage::Face}}) {
    PixelProgram pixel;
    pixel.Read(type);
    ASSERT_TRUE(pixel.Lower());
    const SCIlSymbol* const face = pixel.unit.symbols.Find(RegType::Face, 0);
    ASSERT_NE(face, nullptr);
    for (const u32 each : kAllChannels) {
      const ChannelSemantic semantic = face->GetInputDecl()->Io().channels[each];
      EXPECT_EQ(semantic.mode != 0, each == channel) << ToUnderlying(type) << " " << each;
      EXPECT_TRUE(each != channel || semantic.usage == usage) << ToUnderlying(type);
    }
    const std::vector<const SCInst*> exports = pixel.Exports();
    ASSERT_EQ(exports.size(), 1u);
    EXPECT_EQ(exports[0]->GetOperandSymbol(1), face) << PrintUnit(pixel.unit);
    EXPECT_EQ(exports[0]->GetSwizzle(1), Swizzle::Replicate(channel)) << PrintUnit(pixel.unit);
  }
}

// A register that the stage before fills with the primitive id in one channel and the sample index in another gives
// each a declaration of its own: the primitive id's first, then the sample index's, read at the sample and with the
// register's perspective.
TEST(PixelInputs, ThePrimitiveIdAndTheSampleIndexLeaveTheirRegisterInThisOrder) {
  PixelProgram pixel;
  pixel.program.compiler.chip.flags.Set(SCChipFlag::PrimitiveIdUsed);
  SCIlSymbol* const input = pixel.Read(RegType::StageIo);
  ASSERT_NE(input->GetInputDecl(), nullptr);
  pixel.unit.io.params.Include(input->Number());
  input->GetInputDecl()->Io().channels[kX] = {0, ChannelUsage::PrimitiveId, 1};
  input->GetInputDecl()->Io().channels[kY] = {0, ChannelUsage::SampleIndex, 1};
  input->GetInputDecl()->Io().interpolation.noPerspective = true;
  ASSERT_TRUE(pixel.Lower());

  std::vector<ChannelUsage> declared;
  const SCInst* sampleIndex = nullptr;
  for (const SCInst* const inst : pixel.unit.Entry()->Insts()) {
    if (!inst->IsDeclarationLike() || inst == input->GetInputDecl()) continue;
    const ChannelSemantic semantic = inst->Io().channels[kX];
    if (semantic.mode == 0) continue;
    declared.push_back(semantic.usage);
    if (semantic.usage == ChannelUsage::SampleIndex) sampleIndex = inst;
  }
  EXPECT_EQ(declared, (std::vector{ChannelUsage::PrimitiveId, ChannelUsage::SampleIndex})) << PrintUnit(pixel.unit);
  ASSERT_NE(sampleIndex, nullptr);
  EXPECT_TRUE(sampleIndex->Io().interpolation.atSample);
  EXPECT_TRUE(sampleIndex->Io().interpolation.noPerspective) << "as the register that held it";
  EXPECT_FALSE(sampleIndex->Io().interpolation.pullModel);
}

// The window position is copied, then offset by the driver's constants, turned upside down and moved to the pixel's
// corner, each only when its declaration asks for it.
TEST(PixelInputs, TheWindowPositionIsAdjustedAsItsDeclarationAsks) {
  struct Case {
    bool offsets, inverts, centers;
    std::vector<IrOp> steps;
  };
  using enum IrOp;
  for (const auto& [offsets, inverts, centers, steps] : {
           Case{false, false, false, {}},
           Case{false, true, false, {Mov, Mov}},
           Case{true, false, true, {Mov, FAdd, FAdd}},
           Case{true, true, true, {Mov, FAdd, Mov, FAdd}},
       }) {
    PixelProgram pixel;
    SCIlSymbol* const position = pixel.Read(RegType::WindowPosition);
    IoPayload& io = position->GetInputDecl()->Io();
    io.offsetsPosition = offsets;
    io.invertsPosition = inverts;
    io.centersPosition = centers;
    const SCInst* const last = pixel.unit.Entry()->EndMarker()->Prev();
    ASSERT_TRUE(pixel.Lower());

    // The driver's constants come from a load of their own.
    std::vector<const SCInst*> adjustments;
    for (const SCInst* inst = last->Next(); !inst->IsMarker(); inst = inst->Next()) {
      if (!inst->IsDeclarationLike() && !inst->Is(LoadConstant)) adjustments.push_back(inst);
    }
    std::vector<IrOp> emitted;
    for (const SCInst* const inst : adjustments) emitted.push_back(inst->Opcode());
    EXPECT_EQ(emitted, steps) << PrintUnit(pixel.unit);
    const SCInst* const write = pixel.Exports()[0];
    if (steps.empty()) {
      EXPECT_EQ(write->GetOperandSymbol(1), position);
      continue;
    }
    const SCInst* const copy = adjustments[0];
    EXPECT_EQ(copy->GetOperandSymbol(1), position);
    EXPECT_EQ(write->GetOperandSymbol(1), copy->GetDstSymbol()) << PrintUnit(pixel.unit);
    for (const SCInst* const inst : std::span(adjustments).subspan(1)) {
      EXPECT_EQ(inst->GetDstSymbol(), copy->GetDstSymbol());
      if (inst->Is(Mov)) {
        EXPECT_EQ(inst->WrittenChannels(), ChannelSet::Of(kY));
        EXPECT_TRUE(inst->GetSrcNeg(1));
      } else {
        EXPECT_EQ(inst->WrittenChannels(), kChannelsXY);
      }
    }
  }
}

// Two half inputs share a register: the channels that the second adds keep its semantics, where they once took the
// first one's, and the register then declares both.
TEST(PixelInputs, APairedInputKeepsItsPartnersSemanticsInTheChannelsItAdds) {
  PixelProgram pixel;
  const auto halfInput = [&](i32 number, ChannelSet channels, ChannelUsage usage, u16 index) {
    SCInst* const declaration = pixel.unit.symbols.GetOrCreate(RegType::StageIo, number)->GetInputDecl();
    IoPayload& io = declaration->Io();
    io.declaredType = RegType::InTexCoord;
    io.isHalf = true;
    declaration->mask = kAllChannels;
    for (const u32 channel : kAllChannels) {
      io.channels[channel] = channels.Has(channel) ? ChannelSemantic{index, usage, 1} : ChannelSemantic{};
    }
    return declaration;
  };
  SCInst* const low = halfInput(0, kChannelsXY, ChannelUsage::Generic, 3);
  SCInst* const high = halfInput(1, kChannelsZW, ChannelUsage::Fog, 5);
  PairInputDeclarations(pixel.unit);
  ASSERT_TRUE(low->Io().isPaired && high->Io().isPaired);
  EXPECT_EQ(low->Io().channels[kX].usage, ChannelUsage::Generic);
  for (const u32 channel : {kZ, kW}) {
    EXPECT_EQ(low->Io().channels[channel].usage, ChannelUsage::Fog) << channel;
    EXPECT_EQ(low->Io().channels[channel].index, 5u) << channel;
  }
  const InputSemantics semantics = InputSemanticsOf(low);
  ASSERT_EQ(semantics.count, 2u);
  EXPECT_EQ(semantics.entries[1].channels, kChannelsZW);
  EXPECT_EQ(semantics.entries[1].first.usage, ChannelUsage::Fog);
}

// A register of two semantics declares each, and both carry the defaults of the register's four channels: zeros in x to
// z and one in w.
TEST(PixelInputs, EachSemanticOfARegisterTakesTheRegistersDefaults) {
  PixelProgram pixel;
  SCInst* const declaration = pixel.unit.symbols.GetOrCreate(RegType::StageIo, 0)->GetInputDecl();
  IoPayload& io = declaration->Io();
  io.declaredType = RegType::InTexCoord;
  declaration->mask = kAllChannels;
  constexpr u8 kZero = 1, kOne = 2;
  io.channels[kX] = {3, ChannelUsage::Generic, kZero};
  io.channels[kY] = {3, ChannelUsage::Generic, kZero};
  io.channels[kZ] = {4, ChannelUsage::Generic, kZero};
  io.channels[kW] = {4, ChannelUsage::Generic, kOne};
  SCTarget& target = pixel.unit.Target();
  ASSERT_EQ(pixel.program.compiler->Try([&] { target.AssignDeclarationRegisters(); }), SCError::None);
  ASSERT_EQ(target.state.inputs.count, 2u);
  for (u32 k = 0; k < 2; ++k) {
    const SCIoDeclaration& input = target.state.inputs.entries[k];
    EXPECT_EQ(input.semanticIndex, 3 + k);
    EXPECT_EQ(input.channels, k == 0 ? kChannelsXY : kChannelsZW);
    EXPECT_EQ(input.defaultInput, DefaultInput::ZerosThenOne) << k;
  }
}

}  // namespace
}  // namespace qor::sc
