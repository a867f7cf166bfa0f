// The declarations, parameters and exports that the earlier generations' target records for a stage's result.
#include <gtest/gtest.h>

#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/pipeline/hand_over.h"
#include "tests/support/test_compiler.h"

namespace qor::sc {
namespace {

using test::TestCompiler;

// One compiler and one shader unit of a chosen generation and stage. Tests that need two stages or
// a fresh start build a second one, because the target's tables and flags gather up over the life
// of a unit.
struct ClassicUnit {
  // The client state words are stored before the restart and before the unit is created, so both
  // steps run with the values already in place. A word set after construction would miss them.
  explicit ClassicUnit(u32 generation, SCStage stage,
                       std::initializer_list<std::pair<SCClientStateWord, u32>> words = {})
      : compiler(generation, stage) {
    for (const auto& [word, value] : words) compiler.clientState[u32(word)] = value;
    compiler.Restart(stage);
    CreateShaderUnit(compiler);
  }
  SCTargetClassic& Target() { return compiler->ClassicTarget(); }
  SCShaderUnit& Unit() { return compiler->Unit(); }

  // Appends to the end of the block, so the order of the calls is the order in the block. The
  // usages go into all four channels whatever the mask says, which lets a test put a usage on a
  // channel that is not written. Entries left out of the list get the zero value of the
  // enumeration.
  SCInst* Write(IrOp op, RegType type, i32 reg, ChannelMask mask, std::array<ChannelUsage, kNumChannels> usages,
                SCBlock* block) {
    SCInst* const inst = SCCreateInst(Unit(), op);
    inst->SetDstReg(type, reg);
    inst->mask = mask;
    for (u32 channel = 0; channel < kNumChannels; ++channel) inst->Io().channels[channel].usage = usages[channel];
    block->AppendInst(inst);
    return inst;
  }

  TestCompiler compiler;
};

// Every request has the same id, and its register is 40 above its index, so index 5 must come back
// as register 45. That keeps index and register distinguishable in the records.
constexpr SCClassicDeclarationRequest Request(u32 index, il::Usage kind, ChannelSet mask) {
  return {.index = index, .kind = kind, .id = 3, .mask = mask, .reg = 40 + index};
}

// Two outputs are declared for each stage, and the test looks at which table they land in and
// whether the highest output index is tracked.
TEST(ClassicDeclarations, OutputsByStage) {
  using enum SCStage;
  struct Row {
    SCStage stage;
    u32 vertexMode;  // Word 26.
    // For a pixel shader the output call fills the input table and leaves the output table empty.
    bool isInput;
    // The value -1 means that no index was tracked, even though the outputs themselves are
    // recorded.
    i32 maxOutputIndex;
  };
  // The vertex stage has two rows because its tracking depends on the mode word: mode 0 leaves the
  // maximum at -1, mode 1 raises it to 5.
  const Row rows[] = {
      {Vertex, 0, false, -1},  {Vertex, 1, false, 5},  {Hull, 0, false, -1}, {Domain, 0, false, -1},
      {Geometry, 0, false, 5}, {Compute, 0, false, 5}, {Pixel, 0, true, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << ToUnderlying(row.stage) << " mode " << row.vertexMode);
    ClassicUnit unit(2, row.stage, {{SCClientStateWord::VertexStateMode, row.vertexMode}});
    SCTargetClassic& target = unit.Target();
    // The higher index comes first. A maximum that merely kept the latest index would end at 2 and
    // not at 5.
    target.AddOutputDeclaration(Request(5, il::Usage::Generic, kChannelsXY));
    target.AddOutputDeclaration(Request(2, il::Usage::Generic, kChannelsX));
    EXPECT_EQ(target.state.inputs.count, row.isInput ? 2u : 0u);
    EXPECT_EQ(target.state.outputs.count, row.isInput ? 0u : 2u);
    EXPECT_EQ(target.state.maxOutputIndex, row.maxOutputIndex);
    // The count is the highest index plus one, not the number of records: a maximum of 5 gives 6
    // with two records, and -1 gives 0.
    EXPECT_EQ(target.GetNumOutputs(), u32(row.maxOutputIndex + 1));
    const SCClassicIoDeclaration& first =
        row.isInput ? target.state.inputs.entries[0] : target.state.outputs.entries[0];
    EXPECT_EQ(first.regByte, 5);
    EXPECT_EQ(first.reg, 45u);
    EXPECT_EQ(first.id, 3u);
    // A channel in the mask selects itself and a channel outside it gets 8, so X and Y give 0, 1,
    // 8, 8.
    EXPECT_EQ(first.selectors, (std::array<u8, 4>{0, 1, 8, 8}));
  }
}

// Covers how the mask and usage become selectors, how the four channel modes become one default
// pattern, and how the short form of an input declaration fills the same kind of record.
TEST(ClassicDeclarations, SelectorsFlagsAndDefaults) {
  ClassicUnit vertex(1, SCStage::Vertex);
  vertex.Target().AddOutputDeclaration(Request(1, il::Usage::Fog, kChannelsXY));
  vertex.Target().AddOutputDeclaration(Request(2, il::Usage::Generic, ChannelSet::Of(kY, kW)));
  // Fog ignores its mask: X and Y were asked for, yet all four selectors are 0. The generic output
  // after it follows the usual rule, so Y and W give 8, 1, 8, 3.
  EXPECT_EQ(vertex.Target().state.outputs.entries[0].selectors, (std::array<u8, 4>{0, 0, 0, 0}));
  EXPECT_EQ(vertex.Target().state.outputs.entries[1].selectors, (std::array<u8, 4>{8, 1, 8, 3}));

  struct Row {
    std::array<u8, 4> modes;
    DefaultInput pattern;
  };
  // A 5 goes with a default of zero and a 6 with a default of one. Just four combinations have a
  // pattern of their own; a mix such as 6, 5, 5, 5 falls back to zeros, as do modes that are
  // neither 5 nor 6.
  const Row rows[] = {
      {{5, 5, 5, 5}, DefaultInput::Zeros},        {{5, 5, 5, 6}, DefaultInput::ZerosThenOne},
      {{6, 6, 6, 5}, DefaultInput::OnesThenZero}, {{6, 6, 6, 6}, DefaultInput::Ones},
      {{6, 5, 5, 5}, DefaultInput::Zeros},        {{0, 0, 0, 0}, DefaultInput::Zeros},
  };
  ClassicUnit pixel(1, SCStage::Pixel);
  for (const Row& row : rows) {
    SCClassicDeclarationRequest request = Request(0, il::Usage::Generic, kAllChannels);
    request.modes = row.modes;
    // Set for one pattern alone, so that both values of the flag are seen. The record stores it
    // inverted: a request with the flag set must come back with flagNot false.
    request.notFlag = row.pattern == DefaultInput::Ones;
    request.flagB = true;
    pixel.Target().AddOutputDeclaration(request);
    // All rows share one pixel unit and its input table keeps growing, so the record just added is
    // the last one, at count - 1.
    const SCClassicIoDeclaration& input = pixel.Target().state.inputs.entries[pixel.Target().state.inputs.count - 1];
    EXPECT_EQ(input.pattern, row.pattern);
    EXPECT_EQ(input.flagNot, row.pattern != DefaultInput::Ones);
    EXPECT_TRUE(input.flagB);
    EXPECT_FALSE(input.flagC);
  }

  // In the array a 1 drops the channel: 0, 1, 0, 1 leaves X and Z in the mask and gives the
  // selectors 0, 8, 2, 8. The register 0x1234 is cut to its low byte, 0x34, and the first argument
  // is kept as the extra value.
  pixel.Target().AddInputDeclarationSimple(9, 4, 0x1234, {0, 1, 0, 1});
  const SCClassicIoDeclaration& simple = pixel.Target().state.inputs.entries[pixel.Target().state.inputs.count - 1];
  EXPECT_EQ(simple.kind, il::Usage::Generic);
  EXPECT_EQ(simple.mask, ChannelSet::Of(kX, kZ));
  EXPECT_EQ(simple.selectors, (std::array<u8, 4>{0, 8, 2, 8}));
  EXPECT_EQ(simple.regByte, 0x34);
  EXPECT_EQ(simple.extra, 9u);
}

// The tables have room for 64 inputs, 48 outputs and 8 parameters; one more fails the compile and writes nothing.
TEST(ClassicDeclarations, FullTablesFailTheCompile) {
  ClassicUnit pixel(3, SCStage::Pixel);
  SCTargetClassic& target = pixel.Target();
  for (u32 k = 0; k < 64; ++k) target.AddInputDeclaration(Request(k, il::Usage::Generic, kChannelsX));
  // On a pixel shader this call adds to the input table, which the loop has just filled, so it
  // must meet the same limit as the simple form below.
  EXPECT_EQ(pixel.compiler->Try([&] { target.AddOutputDeclaration(Request(0, il::Usage::Generic, kChannelsX)); }),
            SCError::InvalidShader);
  EXPECT_EQ(pixel.compiler->Try([&] { target.AddInputDeclarationSimple(0, 0, 0, {}); }), SCError::InvalidShader);
  // The count has not moved, so neither refused call left a half-made record behind.
  EXPECT_EQ(target.state.inputs.count, 64u);

  ClassicUnit vertex(3, SCStage::Vertex);
  for (u32 k = 0; k < 48; ++k) vertex.Target().AddOutputDeclaration(Request(k, il::Usage::Generic, kChannelsX));
  EXPECT_EQ(
      vertex.compiler->Try([&] { vertex.Target().AddOutputDeclaration(Request(48, il::Usage::Generic, kChannelsX)); }),
      SCError::InvalidShader);
  EXPECT_EQ(vertex.Target().state.outputs.count, 48u);

  SCInst* const write = vertex.Write(IrOp::Export, RegType::Color, 0, kChannelsX, {}, vertex.Unit().Exit());
  // Index 8 is one past the last of the 8 parameter slots. The same instruction is then tried with
  // 7, the highest that fits, which also shows that the refused call did not stop later ones.
  write->Io().index = 8;
  EXPECT_EQ(vertex.compiler->Try([&] { vertex.Target().SetParamInst(write); }), SCError::InvalidShader);
  write->Io().index = 7;
  EXPECT_EQ(vertex.Target().SetParamInst(write), 7u);
  EXPECT_EQ(vertex.Target().state.paramInsts[7], write);
}

// Generations 5 and 6 number the parameters that exist densely; 1 to 4 keep them.
TEST(ClassicDeclarations, ParamIndices) {
  for (const u32 generation : {4u, 6u}) {
    SCOPED_TRACE(generation);
    ClassicUnit unit(generation, SCStage::Pixel);
    SCInst* const writes[] = {
        unit.Write(IrOp::Export, RegType::Color, 2, kChannelsX, {}, unit.Unit().Exit()),
        unit.Write(IrOp::Export, RegType::Color, 5, kChannelsX, {}, unit.Unit().Exit()),
    };
    // The indices 2 and 5 leave gaps on purpose. Dense numbering must turn them into 0 and 1 in
    // the order of the old indices, while generation 4 keeps 2 and 5.
    writes[0]->Io().index = 2;
    writes[1]->Io().index = 5;
    for (SCInst* const write : writes) {
      // The mode starts at 3 so that its reset can be seen: renumbering rewrites the channel's
      // index and clears the mode, but must leave the usage alone.
      write->Io().channels[kX] = {.index = u16(write->Io().index), .usage = ChannelUsage::Color, .mode = 3};
      unit.Target().SetParamInst(write);
    }
    // Cleared first, so that a non-null pointer afterwards can only come from the renumbering,
    // which points it at the write that became parameter 0.
    unit.Unit().outputs.color = nullptr;
    unit.Target().AssignParamIndices();
    const bool renumbers = generation >= 5;
    EXPECT_EQ(writes[0]->Io().index, renumbers ? 0u : 2u);
    EXPECT_EQ(writes[1]->Io().index, renumbers ? 1u : 5u);
    // The destination register has to move together with the index, here from 5 to 1. If one of
    // them stayed behind, the export and its parameter number would disagree.
    EXPECT_EQ(writes[1]->Dst().regNum, renumbers ? 1 : 5);
    EXPECT_EQ(writes[1]->Io().channels[kX].index, renumbers ? 1 : 5);
    EXPECT_EQ(writes[1]->Io().channels[kX].mode, renumbers ? 0 : 3);
    EXPECT_EQ(writes[1]->Io().channels[kX].usage, ChannelUsage::Color);
    EXPECT_EQ(unit.Unit().outputs.color, renumbers ? writes[0] : nullptr);
  }
}

// The usage of the written channels decides which export record an instruction fills. All calls go
// to one target, so the expectations build on what was recorded before them.
TEST(ClassicDeclarations, PixelExportsByUsage) {
  using enum ChannelUsage;
  ClassicUnit unit(5, SCStage::Pixel);
  SCTargetClassic& target = unit.Target();
  SCBlock* const exit = unit.Unit().Exit();
  // The fog, Ap and primitive exports leave the highest register alone.
  target.RecordExportSemantics(*unit.Write(IrOp::Export, RegType::Color, 30, kChannelsX, {Fog}, exit));
  target.RecordExportSemantics(*unit.Write(IrOp::Export, RegType::Color, 31, kChannelsX, {Ap}, exit));
  target.RecordExportSemantics(*unit.Write(IrOp::Export, RegType::Color, 32, kChannelsX, {PrimitiveType}, exit));
  EXPECT_EQ(target.state.exportRegister4, 30);
  EXPECT_TRUE(target.state.exportD.used);
  EXPECT_EQ(target.state.exportD.reg, 31u);
  EXPECT_EQ(target.state.exportE.reg, 32u);
  EXPECT_EQ(target.state.maxExportRegister, -1);

  // X carries the position usage but lies outside the mask of Y and Z, so the first recording must
  // not mark export A as used.
  SCInst* const depth =
      unit.Write(IrOp::Export, RegType::Depth, 3, ChannelMask::Of(kY, kZ), {Position, Generic, Generic, Generic}, exit);
  target.RecordExportSemantics(*depth);
  EXPECT_FALSE(target.state.exportA.used);  // Only the written channels count.
  // Now two written channels carry special usages, and the one instruction fills two records: the
  // position marks export A, and the front face gives export C its register 3 and component Y.
  depth->Io().channels[kY].usage = FrontFace;
  depth->Io().channels[kZ].usage = Position;
  target.RecordExportSemantics(*depth);
  EXPECT_TRUE(target.state.exportA.used);
  EXPECT_TRUE(target.state.exportAComp2);
  EXPECT_TRUE(target.state.exportAMode);
  EXPECT_FALSE(target.state.exportAltMode);
  EXPECT_EQ(target.state.exportC.reg, 3u);
  EXPECT_EQ(target.state.exportCComponent, kY);
  // The alternate mode was still false after the previous recording, so the same depth export is
  // recorded again once sampling per sample is set and a sample index export has been seen.
  depth->Io().interpolation.atSample = true;
  target.RecordExportSemantics(*unit.Write(IrOp::Export, RegType::Color, 7, kChannelsX, {SampleIndex}, exit));
  target.RecordExportSemantics(*depth);
  EXPECT_TRUE(target.state.exportAltMode);
  EXPECT_EQ(target.state.exportB.reg, 7u);
  // The sample index export in register 7 counts towards the maximum, while the higher registers
  // 30 to 32 used above still do not.
  EXPECT_EQ(target.state.maxExportRegister, 7);
}

// Runs the exit block scan with and without indexed parameters. The usage flags must come out the
// same both ways; what changes is the destination of the parameter.
TEST(ClassicDeclarations, ExitExports) {
  using enum ChannelUsage;
  for (const bool indexed : {false, true}) {
    ClassicUnit unit(1, SCStage::Vertex);
    SCBlock* const exit = unit.Unit().Exit();
    if (indexed) unit.Unit().io.flags.Set(IoRangeFlag::ParamsIndexed);
    SCInst* const position = unit.Write(IrOp::Export, RegType::Position, 0, kAllChannels, {}, exit);
    // Register 9 and index 4 differ so that the two cases can be told apart: an indexed parameter
    // moves to slot 4, otherwise it stays in colour register 9. The viewport index in Y sets the
    // usage 13 flag.
    SCInst* const parameter = unit.Write(IrOp::Export, RegType::Color, 9, kChannelsXY, {Generic, ViewportIndex}, exit);
    parameter->Io().index = 4;
    unit.Target().ScanExitExports(unit.Unit());
    EXPECT_TRUE(unit.Target().state.exitExportSeen);
    EXPECT_FALSE(unit.Target().state.usage12Input);
    EXPECT_TRUE(unit.Target().state.usage13Input);
    // The position export is not a parameter and keeps its type in both cases.
    EXPECT_EQ(position->DstType(), RegType::Position);
    EXPECT_EQ(parameter->DstType(), indexed ? RegType::Slot : RegType::Color);
    EXPECT_EQ(parameter->Dst().regNum, indexed ? 4 : 9);
  }
}

// Of indexed parameters only the last fog write, and at most 32 of the colours and of the others, take their slots.
TEST(ClassicDeclarations, ExitExportsTakeSlotsFromBoundedLists) {
  ClassicUnit unit(6, SCStage::Vertex);
  SCBlock* const exit = unit.Unit().Exit();
  unit.Unit().io.flags.Set(IoRangeFlag::ParamsIndexed);
  const auto write = [&](RegType type, u32 index) {
    SCInst* const inst = unit.Write(IrOp::Export, type, i32(index), kChannelsX, {ChannelUsage::Generic}, exit);
    inst->Io().index = index;
    return inst;
  };
  SCInst* const firstFog = write(RegType::InFog, 1);
  SCInst* const lastFog = write(RegType::InFog, 2);
  // The colour has a list of its own. It gets a slot without using up one of the 32 places that
  // the writes below compete for.
  SCInst* const colour = write(RegType::InColor0, 3);
  std::vector<SCInst*> others;
  // One write more than the list holds. The first 32 become slots, and the last, with k = 32 and
  // index 36, keeps its colour type.
  for (u32 k = 0; k < 33; ++k) others.push_back(write(RegType::Color, 4 + k));
  unit.Target().ScanExitExports(unit.Unit());
  EXPECT_EQ(firstFog->DstType(), RegType::InFog);
  EXPECT_EQ(lastFog->DstType(), RegType::Slot);
  EXPECT_EQ(colour->DstType(), RegType::Slot);
  for (u32 k = 0; k < others.size(); ++k) {
    EXPECT_EQ(others[k]->DstType(), k < 32 ? RegType::Slot : RegType::Color) << k;
  }
}

}  // namespace
}  // namespace qor::sc

namespace qor::sc {
namespace {

TEST(ClassicStagePasses, OldestChipsRefuseTheWindowPositionUnderTheOption) {
  for (const u32 generation : {1u, 2u, 3u, 6u}) {
    for (const bool option : {false, true}) {
      ClassicUnit unit(generation, SCStage::Pixel);
      if (option) unit.compiler->Options().Set(Option::ErrorOnDoubleMemexp);
      // The refusal depends on the family that the target reports, not directly on the generation
      // number, and needs the option as well.
      const bool refuses = option && unit.Target().Family() <= 2;
      EXPECT_EQ(unit.compiler->Try([&] { unit.Target().CheckOpcodeSupported(RegType::WindowPosition); }),
                refuses ? SCError::UnsupportedOpcode : SCError::None)
          << generation << " " << option;
      // A plain temporary passes with every generation and either setting, so the option does not
      // refuse register types across the board.
      EXPECT_EQ(unit.compiler->Try([&] { unit.Target().CheckOpcodeSupported(RegType::Temp); }), SCError::None);
    }
  }
}

TEST(ClassicStagePasses, EntryCopiesTakeTheFreeRegistersInOrder) {
  ClassicUnit unit(4, SCStage::Vertex);
  SCShaderUnit& shader = unit.Unit();
  // With register 2 claimed, the two inputs that need a register must get 1 and 3. This shows that
  // the assignment skips what is already taken.
  shader.ClaimInputRegister(2);
  std::vector<SCInst*> inputs;
  for (u32 k = 0; k < 3; ++k) {
    SCInst* const input = SCCreateInst(shader, IrOp::RegisterInput);
    input->SetDstToOwnTemp();
    shader.Entry()->AppendInst(input);
    inputs.push_back(input);
  }
  // The flag marks the register number as final. Without it, 40 would be just a temporary's number
  // and would be replaced.
  inputs[1]->Dst().regNum = 40;
  inputs[1]->Set(InstFlag::TargetDstReg);                         // Pre-assigned, and left alone.
  EXPECT_EQ(unit.Target().AssignEntryCopyRegisters(shader), 3u);  // The last register given.
  EXPECT_EQ(inputs[0]->Dst().regNum, 1);
  EXPECT_EQ(inputs[1]->Dst().regNum, 40);
  EXPECT_EQ(inputs[2]->Dst().regNum, 3);
  EXPECT_TRUE(inputs[2]->Has(InstFlag::TargetDstReg));
  EXPECT_FALSE(shader.freeRegisters.Test(3) || shader.availableRegisters.Test(3)) << "both vectors mark it used";
  EXPECT_TRUE(shader.Has(UnitFlag::InputRegistersAssigned));
  EXPECT_EQ(unit.Target().AssignEntryCopyRegisters(shader), std::nullopt);  // Nothing left to give.
}

// A pixel shader's inputs take the free registers in block order, the fog, primitive, AP and stipple inputs last in
// that order; an interpolated input records one input per semantic, its two channels of one usage and index as one
// two-channel input, and a colour of the back register as the odd colour; the AP value records
// nothing. Whether the fog input is interpolated no target tells, so the compile stops where it comes. With no
// register left the compile fails.
TEST(ClassicStagePasses, PixelInputsTakeRegistersWithTheLateTypesLast) {
  constexpr u8 kZero = 1, kOne = 2;
  struct Inputs {
    SCInst *generic, *backColor, *fog, *ap, *stipple;
  };
  // The late types are appended first and in the reverse of the order they must be served in, so
  // registers handed out in plain block order would fail the test.
  const auto declare = [&](SCShaderUnit& shader, bool withFog) {
    const auto input = [&](RegType declared, ChannelMask mask, ChannelSemantic x, ChannelSemantic y = {}) {
      SCInst* const inst = SCCreateInst(shader, IrOp::PixelInput);
      inst->SetDstToOwnTemp();
      inst->mask = mask;
      inst->Io().declaredType = declared;
      inst->Io().channels[kX] = x;
      inst->Io().channels[kY] = y;
      shader.Entry()->AppendInst(inst);
      return inst;
    };
    Inputs inputs{};
    inputs.stipple = input(RegType::LineStipple, kChannelsX, {0, ChannelUsage::LineStipple, kZero});
    inputs.ap = input(RegType::Ap, kChannelsX, {0, ChannelUsage::Ap, kZero});
    if (withFog) inputs.fog = input(RegType::InFog, kChannelsX, {0, ChannelUsage::Fog, kZero});
    inputs.generic =
        input(RegType::In, kChannelsXY, {3, ChannelUsage::Generic, kZero}, {3, ChannelUsage::Generic, kOne});
    inputs.backColor = input(RegType::InColor1, kChannelsX, {1, ChannelUsage::Color1, kOne});
    return inputs;
  };

  ClassicUnit foggy(2, SCStage::Pixel, {{SCClientStateWord::RegisterPool, 64}});
  const Inputs reached = declare(foggy.Unit(), true);
  // The registers are given one input at a time. The fog input already has its register when the
  // compile stops, and the AP and stipple inputs behind it have none.
  EXPECT_EQ(foggy.compiler->Try([&] { foggy.Target().AssignDeclarationRegisters(); }), SCError::Unsupported);
  for (const SCInst* const before : {reached.generic, reached.backColor, reached.fog}) {
    EXPECT_TRUE(before->Has(InstFlag::TargetDstReg));
  }
  for (const SCInst* const after : {reached.ap, reached.stipple}) {
    EXPECT_FALSE(after->Has(InstFlag::TargetDstReg));
  }

  ClassicUnit unit(2, SCStage::Pixel, {{SCClientStateWord::RegisterPool, 64}});
  SCShaderUnit& shader = unit.Unit();
  // Without fog the same declarations go through. The fog pointer is null here and must not be
  // followed.
  const auto [generic, backColor, fog, ap, stipple] = declare(shader, false);
  ASSERT_EQ(unit.compiler->Try([&] { unit.Target().AssignDeclarationRegisters(); }), SCError::None);

  // Listed in the order in which the registers should have been given. Sorted and with no equal
  // neighbours together mean strictly rising, so no register is shared.
  const std::vector<i32> order = {generic->Dst().regNum, backColor->Dst().regNum, ap->Dst().regNum,
                                  stipple->Dst().regNum};
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
  EXPECT_EQ(std::adjacent_find(order.begin(), order.end()), order.end());
  for (const SCInst* const inst : {generic, backColor, ap, stipple}) {
    EXPECT_TRUE(inst->Has(InstFlag::TargetDstReg));
    EXPECT_FALSE(shader.freeRegisters.Test(u32(inst->Dst().regNum)));
  }
  // The stipple input is served last and therefore holds the highest register.
  EXPECT_EQ(shader.io.highestInputRegister, stipple->Dst().regNum);

  const auto& records = unit.Target().state.inputs;
  // Four inputs leave two records: the generic input's two channels share one, the back colour has
  // the other, and AP and stipple add none.
  ASSERT_EQ(records.count, 2u);
  EXPECT_EQ(records.entries[0].kind, il::Usage::Generic);
  EXPECT_EQ(records.entries[0].mask, kChannelsXY);
  EXPECT_EQ(records.entries[0].id, 3u);
  EXPECT_EQ(records.entries[1].kind, il::Usage::Color);
  // This 3 is not the channel's own index, which is 1. As an odd colour, index 1 becomes 2 * 1 + 1
  // = 3, whereas the generic record above simply keeps its index 3.
  EXPECT_EQ(records.entries[1].id, 3u);

  ClassicUnit full(2, SCStage::Pixel, {{SCClientStateWord::RegisterPool, 64}});
  // With no free register at all, a single input is enough to reach the limit.
  full.Unit().freeRegisters.ClearAll();
  SCInst* const last = SCCreateInst(full.Unit(), IrOp::PixelInput);
  last->SetDstToOwnTemp();
  full.Unit().Entry()->AppendInst(last);
  EXPECT_EQ(full.compiler->Try([&] { full.Target().AssignDeclarationRegisters(); }), SCError::InputRegisterLimit);
}

// An entry declaration normally hands its register back, but one instruction with an indexed input
// destination makes the unit keep it.
TEST(ClassicStagePasses, DeclarationsGiveUpTheirRegisters) {
  for (const bool indexed : {false, true}) {
    ClassicUnit unit(2, SCStage::Pixel);
    SCShaderUnit& shader = unit.Unit();
    SCInst* const input = SCCreateInst(shader, IrOp::PixelInput);
    input->SetDstToOwnTemp();
    input->Dst().regNum = 5;
    input->Set(InstFlag::TargetDstReg);
    shader.Entry()->AppendInst(input);
    // Takes register 5 out of the free sets by hand, as the input already claims to own it.
    // Otherwise the release would have nothing visible to undo.
    shader.ClaimInputRegister(5);
    if (indexed) {
      SCInst* const read = SCCreateInst(shader, IrOp::Mov);
      read->SetDstReg(RegType::InputIndexed, 0);
      shader.Entry()->AppendInst(read);
    }
    unit.Target().ReleaseEntryDeclarations(shader);
    EXPECT_EQ(input->Has(InstFlag::TargetDstReg), indexed);
    EXPECT_EQ(shader.freeRegisters.Test(5), !indexed);
    EXPECT_EQ(shader.availableRegisters.Test(5), !indexed);
  }
}

}  // namespace
}  // namespace qor::sc

namespace qor::sc {
namespace {

// entry -> head -> (left | right) -> exit, and a block that nothing reaches.
struct StreamUnit : ClassicUnit {
  // The base is built first and then the block members, so the unit and all four blocks exist by
  // the time the body links them.
  StreamUnit() : ClassicUnit(6, SCStage::Geometry) {
    SCShaderUnit& shader = Unit();
    shader.Entry()->AddEdge(head);
    head->AddEdge(left);
    head->AddEdge(right);
    left->AddEdge(shader.Exit());
    right->AddEdge(shader.Exit());
    // This block has a way out but no way in, so no path from the entry leads to it.
    unreached->AddEdge(shader.Exit());
    shader.flags.Set(UnitFlag::UsesStreams);
  }
  // Stream 9 is a marker that no emit in these tests uses. A write that still has 9 afterwards was
  // not touched by the pass.
  SCInst* Ring(SCBlock* block, u32 output) {
    SCInst* const write = Write(IrOp::RingWrite, RegType::Temp, 0, kChannelsX, {}, block);
    write->Io().index = output;
    write->Io().stream = 9;
    return write;
  }
  SCInst* Emit(SCBlock* block, u32 stream) {
    SCInst* const emit = Write(IrOp::Emit, RegType::Temp, 0, kChannelsX, {}, block);
    emit->Io().stream = stream;
    return emit;
  }

  // Each new block goes directly before the exit, so the blocks lie in the order in which they
  // were created.
  SCBlock* NewBlock() {
    SCBlock* const block = Unit().NewBlock();
    Unit().InsertBlockBefore(Unit().Exit(), block);
    return block;
  }

  // These initializers run in the order of declaration. Reordering the members would change the
  // layout of the blocks.
  SCBlock* head = NewBlock();
  SCBlock* left = NewBlock();
  SCBlock* right = NewBlock();
  SCBlock* unreached = NewBlock();
};

TEST(ClassicStagePasses, RingWritesTakeTheStreamOfTheNextEmit) {
  StreamUnit unit;
  // The write stands before the branch and both sides emit to stream 3, so it takes 3 whichever
  // way control goes.
  SCInst* const beforeBranch = unit.Ring(unit.head, 1);
  SCInst* const refused = unit.Ring(unit.head, 7);
  SCInst* const inLeft = unit.Ring(unit.left, 2);
  unit.Emit(unit.left, 3);
  SCInst* const afterEmit = unit.Ring(unit.left, 4);  // No emit follows on the way to the exit.
  unit.Emit(unit.right, 3);
  SCInst* const unreachedWrite = unit.Ring(unit.unreached, 1);
  // The callback says whether an output is accepted in a stream. A write it turns down is removed,
  // here output 7, even though an emit follows it.
  PropagateStreams(unit.Unit(), [](u32, u32 output) { return output != 7; });
  EXPECT_TRUE(beforeBranch->IsLive());
  EXPECT_EQ(beforeBranch->Io().stream, 3u);
  EXPECT_FALSE(refused->IsLive());
  EXPECT_EQ(inLeft->Io().stream, 3u);
  EXPECT_FALSE(afterEmit->IsLive());
  // Both the write and its marker stream survive in the block that no path reaches, although no
  // emit follows there either.
  EXPECT_TRUE(unreachedWrite->IsLive());
  EXPECT_EQ(unreachedWrite->Io().stream, 9u);
}

// The two sides disagree; a write ahead of them still takes what the first says.
TEST(ClassicStagePasses, RingWritesBeforeDisagreeingEmitsTakeTheFirst) {
  StreamUnit unit;
  SCInst* const write = unit.Ring(unit.head, 1);
  unit.Emit(unit.left, 2)->Dst().regNum = 1;
  unit.Emit(unit.right, 5)->Dst().regNum = 2;
  PropagateStreams(unit.Unit(), [](u32, u32) { return true; });
  // The result is 2, from the left block, whose edge was added to the head first; the 5 from the
  // right does not override it.
  EXPECT_EQ(write->Io().stream, 2u);
}

// entry -> head <-> body, head -> exit: the write in the body learns of the emit in the head only on a later sweep.
TEST(ClassicStagePasses, RingWritesInALoopMeetTheEmitOfItsHead) {
  ClassicUnit unit(1, SCStage::Geometry);
  SCShaderUnit& shader = unit.Unit();
  SCBlock* const head = shader.NewBlock();
  SCBlock* const body = shader.NewBlock();
  shader.InsertBlockBefore(shader.Exit(), head);
  shader.InsertBlockBefore(shader.Exit(), body);
  shader.Entry()->AddEdge(head);
  head->AddEdge(body);
  head->AddEdge(shader.Exit());
  body->AddEdge(head);
  // An emit that also cuts counts as an emit for the writes that lead to it.
  SCInst* const emit = unit.Write(IrOp::EmitThenCut, RegType::Temp, 0, kChannelsX, {}, head);
  emit->Io().stream = 6;
  // From here the path goes back through the head, where it meets the emit. Without a further
  // sweep around the loop the write would look as if no emit followed it, and would be removed.
  SCInst* const write = unit.Write(IrOp::RingWrite, RegType::Temp, 0, kChannelsX, {}, body);
  PropagateStreams(shader, [](u32, u32) { return true; });
  EXPECT_TRUE(write->IsLive());
  EXPECT_EQ(write->Io().stream, 6u);
}

// These chips accept no output in any stream: with streams, every ring write that a path reaches goes.
TEST(ClassicStagePasses, TheTargetAcceptsNoStream) {
  for (const bool usesStreams : {false, true}) {
    StreamUnit unit;
    // The constructor sets the flag, so the case without streams has to clear it. The ring write
    // must then stay.
    if (!usesStreams) unit.Unit().flags.Clear(UnitFlag::UsesStreams);
    SCInst* const write = unit.Ring(unit.head, 1);
    // Both sides emit, so the write ahead of them does have an emit to follow. When it goes, the
    // cause is the target's refusal and not a missing emit.
    unit.Emit(unit.left, 0);
    unit.Emit(unit.right, 0);
    SCInst* const unreachedWrite = unit.Ring(unit.unreached, 1);
    unit.Target().PropagateState(unit.Unit());
    EXPECT_EQ(write->IsLive(), !usesStreams);
    EXPECT_TRUE(unreachedWrite->IsLive());
  }
}

}  // namespace
}  // namespace qor::sc
