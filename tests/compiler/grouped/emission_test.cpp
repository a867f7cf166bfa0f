// Selection and word emission of the earlier generations: groups into ALU words with their literals and previous-
// result reads, clauses into control-flow words (merged where they fit, windows and all), constant fetches, and the
// operations these encodings have no words for. Every stream goes through the test decoder.
#include "compiler/grouped/emission/code_generator.h"

#include <gtest/gtest.h>

#include "compiler/grouped/allocation/group_size.h"
#include "compiler/grouped/allocation/scratch_slots.h"
#include "compiler/grouped/allocation/spill_builders.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/block_kinds.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/pipeline/hand_over.h"
#include "host/grouped/executor.h"
#include "tests/compiler/grouped/emission_bench.h"
#include "tests/support/test_compiler.h"

namespace qor::sc {
namespace {

namespace decode = grouped::test;
namespace exec = grouped::exec;
using grouped::AluCode;
using grouped::AluIndexMode;
using grouped::AluSelector;
using grouped::WindowMode;

TEST(ClassicFieldAccess, PresetWordsRemapsAndFlagsFollowTheEncoding) {
  const SCIsaFieldAccess earlier(3), later(6);
  EXPECT_EQ(earlier.PresetAluWord(1), 0x20001A00009FC4FEu);
  EXPECT_EQ(later.PresetAluWord(4), 0x00000D00001FE0FFu);
  EXPECT_EQ(earlier.Get(earlier.PresetAluWord(0), WordField::AluOpcode), u32(AluCode::Nop));
  EXPECT_EQ(later.Get(later.PresetAluWord(0), WordField::AluOpcode), u32(AluCode::Nop));

  struct Remap {
    u32 flags, opcode, result;
  };
  for (const Remap& r : {Remap{0x1, 2, 1}, Remap{0x0, 2, 2}, Remap{0x2, 22, 18}, Remap{0x4, 81, 80}, Remap{0x8, 99, 98},
                         Remap{0x30, 102, 100}, Remap{0x10, 102, 101}, Remap{0x0, 102, 102}, Remap{0xC0, 105, 103},
                         Remap{0x40, 105, 104}, Remap{0x1, 102, 102}}) {
    EXPECT_EQ(SCIsaFieldAccess::RemapOpcode(r.flags, r.opcode), r.result) << r.flags << " " << r.opcode;
  }

  SCWord word = 0;
  EXPECT_FALSE(earlier.SetFlag(word, WordField::AluSrc0Abs, 0x100));
  EXPECT_EQ(word, 0u);
  EXPECT_TRUE(earlier.SetFlag(word, WordField::AluSrc0Abs, 0x101));
  EXPECT_EQ(earlier.Get(word, WordField::AluSrc0Abs), 1u);
  EXPECT_EQ(SCIsaFieldAccess::SizeCode(16), 1u);
  EXPECT_EQ(SCIsaFieldAccess::ChannelCode(2), 34u);
  EXPECT_EQ(SCIsaFieldAccess::ChannelCode(7), 32u);
}

// r1.xy = r0.xy + 2.0; then r2.x = r1.y * 0.5 in the next group, reading the first group's result.
TEST(ClassicEmission, GroupsBecomeWordsThatDecodeBackToTheirInstructions) {
  for (u32 generation : {1u, 6u}) {
    Bench bench(generation);
    SCInst* const r0 = bench.InRegister(0);
    SCInst* const add = bench.Op(IrOp::FAdd, 1, ChannelSet::Of(0u, 1u), {r0, r0});
    add->SetSrcLiteralF32(2, 2.0f, 2.0f, 2.0f, 2.0f);
    SCInst* const mul = bench.Op(IrOp::FMul, 2, ChannelSet::Of(0u), {add, add});
    mul->SetSwizzle(1, Swizzle(1, 1, 1, 1));
    mul->SetSrcLiteralF32(2, 0.5f, 0.5f, 0.5f, 0.5f);
    ASSERT_EQ(bench.Emit(), SCError::None) << bench.compiler->LastFailure();

    const decode::DecodedProgram program = bench.Decode(3);
    ASSERT_TRUE(program.Ok()) << program.FaultText();
    ASSERT_EQ(program.cf.size(), 1u);
    const decode::DecodedCf& clause = program.cf[0];
    EXPECT_EQ(clause.row->code, u32(grouped::AluClauseCode::Clause));
    ASSERT_EQ(clause.groups.size(), 2u);

    const decode::DecodedGroup& first = clause.groups[0];
    ASSERT_EQ(first.words.size(), 2u);
    EXPECT_EQ(first.literals, (std::vector<u32>{0x40000000, 0}));
    for (u32 c = 0; c < 2; ++c) {
      const decode::DecodedAluWord& word = first.words[c];
      EXPECT_EQ(word.row->middleOpcode, ToUnderlying(IrOp::FAdd));
      EXPECT_EQ(word.dstReg, 1u);
      EXPECT_EQ(word.dstChannel, c);
      EXPECT_TRUE(word.writes);
      EXPECT_EQ(word.sources[0].selector, 0u);
      EXPECT_EQ(word.sources[0].channel, c);
      EXPECT_EQ(word.sources[1].selector, u32(AluSelector::Literal));
      EXPECT_EQ(word.sources[1].channel, 0u);
    }
    const decode::DecodedGroup& second = clause.groups[1];
    ASSERT_EQ(second.words.size(), 1u);
    EXPECT_TRUE(second.literals.empty());
    EXPECT_EQ(second.words[0].row->middleOpcode, ToUnderlying(IrOp::FMul));
    EXPECT_EQ(second.words[0].sources[0].selector, u32(AluSelector::PreviousVector));
    EXPECT_EQ(second.words[0].sources[0].channel, 1u);
    EXPECT_EQ(second.words[0].sources[1].selector, u32(AluSelector::Half));

    EXPECT_FALSE(bench.Decode(2).Ok()) << "register 2 lies at the reported count";
  }
}

TEST(ClassicEmission, InlineConstantsAndTheirSigns) {
  Bench bench(6);
  SCInst* const r0 = bench.InRegister(0);
  SCInst* const add = bench.Op(IrOp::FAdd, 1, ChannelSet::Of(0u, 1u, 2u), {r0, r0});
  add->SetSrcLiteralF32(2, -1.0f, 1.0f, 0.0f, 0.0f);
  add->Operand(2).abs = false;
  SCInst* const absolute = bench.Op(IrOp::FMax, 2, ChannelSet::Of(0u), {r0, r0});
  absolute->SetSrcLiteralF32(2, -1.0f, -1.0f, -1.0f, -1.0f);
  absolute->Operand(2).abs = true;
  ASSERT_EQ(bench.Emit(), SCError::None) << bench.compiler->LastFailure();
  const decode::DecodedProgram program = bench.Decode();
  ASSERT_TRUE(program.Ok()) << program.FaultText();
  const auto& words = program.cf[0].groups[0].words;
  EXPECT_EQ(words[0].sources[1].selector, u32(AluSelector::One));
  EXPECT_TRUE(words[0].sources[1].negate);
  EXPECT_EQ(words[1].sources[1].selector, u32(AluSelector::One));
  EXPECT_FALSE(words[1].sources[1].negate);
  EXPECT_EQ(words[2].sources[1].selector, u32(AluSelector::Zero));
  const auto& absWord = program.cf[0].groups[1].words[0];
  EXPECT_EQ(absWord.sources[1].selector, u32(AluSelector::One));
  EXPECT_FALSE(absWord.sources[1].negate) << "the absolute value cancels the sign of -1.0";
  EXPECT_TRUE(absWord.sources[1].absolute);
}

// A data-share operation on floats reads -1.0 and -0.5 from literal slots, where any other float operation reads the
// inline 1.0 and 0.5 negated; the group's size counts the literal words alike.
TEST(ClassicEmission, ADataShareOperationReadsNegatedConstantsAsLiterals) {
  Bench bench(6);
  SCInst* const r0 = bench.InRegister(0);
  SCInst* const add = bench.Op(IrOp::FAdd, 1, ChannelSet::Of(0u), {r0, r0});
  SCInst* const write = bench.Op(IrOp::LdsFCompareStore, 2, ChannelSet::Of(0u), {r0, r0, r0});
  for (const float value : {-1.0f, -0.5f}) {
    SCOPED_TRACE(value);
    for (SCInst* const inst : {add, write}) inst->SetSrcLiteralF32(2, value, value, value, value);
    EXPECT_NE(bench.generator->EncodeAluSourceSelector(*add, 2, 0), u32(AluSelector::Literal));
    EXPECT_EQ(bench.generator->EncodeAluSourceSelector(*write, 2, 0), u32(AluSelector::Literal));
    EXPECT_EQ(GetGroupSlotCount(add, false), 1u);
    EXPECT_EQ(GetGroupSlotCount(write, false), 2u) << "one slot and one literal word";
  }
}

// The option that asks for fused multiply-adds gives a multiply-add the fused code, except on a chip whose revision
// renames codes, which keeps the multiply-add's own.
TEST(ClassicEmission, AMultiplyAddTakesTheFusedCodeWhereNoRevisionRenamesCodes) {
  struct Case {
    bool fused;
    u32 revisionFlags;
    IrOp expected;
  };
  for (const Case& c : {Case{false, 0, IrOp::FMad}, Case{true, 0, IrOp::Fma}, Case{true, 1, IrOp::FMad}}) {
    SCOPED_TRACE(testing::Message() << (c.fused ? "fused" : "plain") << ", revision flags " << c.revisionFlags);
    Bench bench(6, c.fused ? std::initializer_list<Option>{Option::FmaForMad} : std::initializer_list<Option>{});
    bench.compiler.clientState[u32(SCClientStateWord::RevisionFlags)] = c.revisionFlags;
    SCInst* const r0 = bench.InRegister(0);
    bench.Op(IrOp::FMad, 1, ChannelSet::Of(0u), {r0, r0, r0});
    ASSERT_EQ(bench.Emit(), SCError::None) << bench.compiler->LastFailure();
    const decode::DecodedProgram program = bench.Decode();
    ASSERT_TRUE(program.Ok()) << program.FaultText();
    EXPECT_EQ(program.cf[0].groups[0].words[0].row->middleOpcode, ToUnderlying(c.expected));
  }
}

// A source that reads the value that the program image fills in takes a literal slot of its own, with the value 0,
// whose place the generator records; the literal's own value is not read.
TEST(ClassicEmission, TheValueThatTheImageFillsInTakesARecordedLiteral) {
  for (const bool relocatable : {false, true}) {
    SCOPED_TRACE(relocatable);
    Bench bench(6);
    SCInst* const r0 = bench.InRegister(0);
    SCInst* const add = bench.Op(IrOp::FAdd, 1, ChannelSet::Of(0u, 1u), {r0, r0});
    add->SetSrcLiteralF32(2, 2.0f, 2.0f, 2.0f, 2.0f);
    if (relocatable) bench.unit->classic.relocatableLiteral = add->GetSrcDef(2);
    ASSERT_EQ(bench.Emit(), SCError::None) << bench.compiler->LastFailure();
    const decode::DecodedProgram program = bench.Decode(3);
    ASSERT_TRUE(program.Ok()) << program.FaultText();
    const decode::DecodedGroup& group = program.cf[0].groups[0];
    EXPECT_EQ(group.literals, (std::vector<u32>{relocatable ? 0u : 0x40000000u, 0}));
    for (const decode::DecodedAluWord& word : group.words) {
      EXPECT_EQ(word.sources[1].selector, u32(AluSelector::Literal));
      EXPECT_EQ(word.sources[1].channel, 0u);
    }
    EXPECT_EQ(bench.generator->literalRelocs.size(), relocatable ? 1u : 0u);
  }
}

// A group has four literal slots: a fifth distinct value once read from the constant file at the literal's register.
TEST(ClassicEmission, AFifthLiteralInAGroupFailsTheCompile) {
  for (u32 values : {4u, 5u}) {
    Bench bench(1);
    SCInst* const r0 = bench.InRegister(0);
    for (u32 i = 0; i < values; ++i) {
      SCInst* const add = bench.Op(IrOp::FAdd, i32(1 + i), ChannelSet::Of(i % 4), {r0, r0}, i + 1 < values);
      add->SetSrcLiteralF32(2, 3.0f + float(i), 3.0f + float(i), 3.0f + float(i), 3.0f + float(i));
      if (i == 4) add->Set(InstFlag::TransPlaced);
    }
    const SCError error = bench.Emit();
    if (values == 4) {
      ASSERT_EQ(error, SCError::None) << bench.compiler->LastFailure();
      const decode::DecodedProgram program = bench.Decode();
      ASSERT_TRUE(program.Ok()) << program.FaultText();
      ASSERT_EQ(program.cf[0].groups.size(), 1u);
      EXPECT_EQ(program.cf[0].groups[0].literals.size(), 4u);
      for (u32 i = 0; i < 4; ++i) EXPECT_EQ(program.cf[0].groups[0].words[i].sources[1].channel, i);
    } else {
      EXPECT_EQ(error, SCError::OutOfLiteralRegisters);
    }
  }
}

TEST(ClassicEmission, AFourSlotDotProductReadsEachChannelAndLeavesItsResultInTheFirstSlot) {
  Bench bench(6);
  SCInst* const r0 = bench.InRegister(0);
  SCInst* const r1 = bench.InRegister(1);
  SCInst* const dot = bench.Op(IrOp::Dot3, 2, ChannelSet::Of(0u), {r0, r1});
  SCInst* const use = bench.Op(IrOp::FAdd, 3, ChannelSet::Of(0u), {dot, dot});
  use->SetSwizzle(1, Swizzle(0, 0, 0, 0));
  use->SetSwizzle(2, Swizzle(0, 0, 0, 0));
  ASSERT_EQ(bench.Emit(), SCError::None) << bench.compiler->LastFailure();
  const decode::DecodedProgram program = bench.Decode();
  ASSERT_TRUE(program.Ok()) << program.FaultText();
  const auto& dotWords = program.cf[0].groups[0].words;
  ASSERT_EQ(dotWords.size(), 4u);
  for (u32 c = 0; c < 3; ++c) {
    EXPECT_EQ(dotWords[c].row->middleOpcode, ToUnderlying(IrOp::Dot4)) << "three channels of the four-channel code";
    EXPECT_EQ(dotWords[c].sources[0].channel, c);
    EXPECT_EQ(dotWords[c].sources[1].selector, 1u);
  }
  EXPECT_EQ(dotWords[3].sources[0].selector, u32(AluSelector::Zero));
  EXPECT_EQ(dotWords[3].sources[1].selector, u32(AluSelector::Zero));
  EXPECT_FALSE(dotWords[1].writes);
  EXPECT_TRUE(dotWords[0].writes);
  const auto& useWord = program.cf[0].groups[1].words[0];
  EXPECT_EQ(useWord.sources[0].selector, u32(AluSelector::PreviousVector));
  EXPECT_EQ(useWord.sources[0].channel, 0u);
}

// The four-slot forms other than the plain dot product: each names the code it takes, and where its z and w slots
// read an operand or an inline constant.
TEST(ClassicEmission, EachFourSlotFormReadsItsOwnSourcesInTheZAndWSlots) {
  struct Read {
    u32 selector;
    u32 channel;
  };
  constexpr u32 kZero = u32(AluSelector::Zero), kOne = u32(AluSelector::One);
  struct Case {
    IrOp op;
    u32 sourceCount;
    IrOp codeOf;
    std::array<std::array<Read, 2>, 4> slots;  // sources 0 and 1 of each slot; the sources sit in registers 0 to 7
  };
  const Case cases[] = {
      {IrOp::Dot2Add,
       3,
       IrOp::Dot4,
       {{{{{0, 0}, {1, 0}}}, {{{0, 1}, {1, 1}}}, {{{2, 2}, {kOne, 0}}}, {{{kZero, 0}, {kZero, 0}}}}}},
      {IrOp::Dot2AddLegacy,
       3,
       IrOp::Dot4Legacy,
       {{{{{0, 0}, {1, 0}}}, {{{0, 1}, {1, 1}}}, {{{2, 2}, {kOne, 0}}}, {{{kZero, 0}, {kZero, 0}}}}}},
      {IrOp::Op159,
       3,
       IrOp::Dot4Legacy,
       {{{{{0, 0}, {1, 0}}}, {{{0, 1}, {1, 1}}}, {{{0, 2}, {1, 2}}}, {{{2, 3}, {kOne, 0}}}}}},
      {IrOp::Dot3Legacy,
       2,
       IrOp::Dot4Legacy,
       {{{{{0, 0}, {1, 0}}}, {{{0, 1}, {1, 1}}}, {{{0, 2}, {1, 2}}}, {{{kZero, 0}, {kZero, 0}}}}}},
      {IrOp::DotPairs,
       8,
       IrOp::DotPairs,
       {{{{{0, 0}, {1, 0}}}, {{{2, 1}, {3, 1}}}, {{{4, 2}, {5, 2}}}, {{{6, 3}, {7, 3}}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(InfoOf(c.op).name ? InfoOf(c.op).name : "a four-slot operation");
    Bench bench(6);
    std::vector<SCInst*> sources;
    for (u32 k = 0; k < c.sourceCount; ++k) sources.push_back(bench.InRegister(i32(k)));
    SCInst* const dot = bench.Op(c.op, 10, ChannelSet::Of(0u), {});
    for (u32 k = 0; k < c.sourceCount; ++k) dot->SetSrcDef(k + 1, sources[k]);
    ASSERT_EQ(bench.Emit(), SCError::None) << bench.compiler->LastFailure();
    const decode::DecodedProgram program = bench.Decode();
    ASSERT_TRUE(program.Ok()) << program.FaultText();
    const auto& words = program.cf[0].groups[0].words;
    ASSERT_EQ(words.size(), 4u);
    for (u32 slot = 0; slot < 4; ++slot) {
      EXPECT_EQ(words[slot].row->middleOpcode, ToUnderlying(c.codeOf)) << "slot " << slot;
      EXPECT_EQ(words[slot].writes, slot == 0) << "slot " << slot;
      for (u32 k = 0; k < 2; ++k) {
        EXPECT_EQ(words[slot].sources[k].selector, c.slots[slot][k].selector) << "slot " << slot << " source " << k;
        EXPECT_EQ(words[slot].sources[k].channel, c.slots[slot][k].channel) << "slot " << slot << " source " << k;
      }
    }
  }
}

// A four-slot result that only the next group reads stays in the previous results, as any other result in a clause
// temporary does; its words carry the instruction's predicate and the addressing of its sources and destination.
TEST(ClassicEmission, AFourSlotResultInAClauseTemporaryIsNotWritten) {
  for (u32 generation : {1u, 6u}) {
    SCOPED_TRACE(testing::Message() << "generation " << generation);
    Bench bench(generation);
    SCInst* const r0 = bench.InRegister(0);
    SCInst* const r1 = bench.InRegister(1);
    SCInst* const dot = bench.Op(IrOp::Dot4, bench.ClauseTemporary(0), ChannelSet::Of(0u), {r0, r1});
    SCInst* const sum = bench.Op(IrOp::FAdd, 2, kAllChannels, {dot, r0});
    sum->SetSwizzle(1, Swizzle(0, 0, 0, 0));
    exec::WaveInputs inputs;
    inputs.registers = [](u32 lane, u32 reg, u32 channel) { return FloatBits(float(lane + 4 * reg + channel)); };
    const std::vector<exec::Vec4> lanes = bench.ExportAndRun(sum, inputs, 16);
    ASSERT_EQ(lanes.size(), 16u);
    for (u32 lane = 0; lane < lanes.size(); ++lane) {
      float product = 0.0f;
      for (u32 c = 0; c < 4; ++c) product += float(lane + c) * float(lane + 4 + c);
      for (u32 c = 0; c < 4; ++c) EXPECT_EQ(lanes[lane][c], FloatBits(product + float(lane + c))) << lane << " " << c;
    }
    const decode::DecodedProgram program = bench.Decode(16);
    ASSERT_TRUE(program.Ok()) << program.FaultText();
    const auto& dotWords = program.cf[0].groups[0].words;
    ASSERT_EQ(dotWords.size(), 4u);
    for (const decode::DecodedAluWord& word : dotWords) EXPECT_FALSE(word.writes) << "slot " << word.dstChannel;
  }
}

TEST(ClassicEmission, FourSlotWordsCarryTheirPredicateAndAddressing) {
  for (u32 generation : {1u, 6u}) {
    SCOPED_TRACE(testing::Message() << "generation " << generation);
    Bench bench(generation);
    SCInst* const constant = SCCreateInst(*bench.unit, IrOp::Mov);
    constant->SetDstReg(RegType::ConstLoopIndexed, 0);
    constant->indexBase = 12;
    bench.unit->Entry()->AppendInst(constant);
    SCInst* const r0 = bench.InRegister(0);
    SCInst* const dot = bench.Op(IrOp::Dot4, 0, ChannelSet::Of(0u), {constant, r0});
    dot->SetDstReg(RegType::OutputLoopIndexed, 0);
    dot->indexBase = 5;
    dot->predication = 2;
    ASSERT_EQ(bench.Emit(), SCError::None) << bench.compiler->LastFailure();
    const decode::DecodedProgram program = bench.Decode(16);
    ASSERT_TRUE(program.Ok()) << program.FaultText();
    const decode::DecodedGroup& group = program.cf[0].groups.back();
    ASSERT_EQ(group.words.size(), 4u);
    for (const decode::DecodedAluWord& word : group.words) {
      SCOPED_TRACE(testing::Message() << "slot " << word.dstChannel);
      EXPECT_EQ(word.predSelect, 2u);
      EXPECT_EQ(word.indexMode, AluIndexMode::LoopIndex);
      EXPECT_TRUE(word.sources[0].relative) << "the loop-indexed constant";
      EXPECT_FALSE(word.sources[1].relative) << "a plain register";
      EXPECT_EQ(word.dstRelative, word.dstChannel == 0) << "only x is written";
      if (word.dstChannel == 0) {
        EXPECT_EQ(word.dstReg, 5u);
      }
    }
  }
}

// A descriptor fetch loads an index register: each of the two has a load of its own, and the clause says that it
// loads one.
TEST(ClassicEmission, AnIndexLoadTakesTheCodeOfTheRegisterItLoads) {
  struct Case {
    i32 indexRegister;
    AluCode code;
  };
  for (u32 generation : {1u, 6u}) {
    for (const Case& c : {Case{0, AluCode::Op348}, Case{1, AluCode::Op349}, Case{2, AluCode::FetchDescriptor}}) {
      SCOPED_TRACE(testing::Message() << "generation " << generation << ", index register " << c.indexRegister);
      Bench bench(generation);
      SCInst* const r0 = bench.InRegister(0);
      SCInst* const load = bench.Op(IrOp::FetchDescriptor, 0, ChannelSet::Of(0u), {r0});
      load->SetDstReg(RegType::ResourceIndex, c.indexRegister);
      ASSERT_EQ(bench.Emit(), SCError::None) << bench.compiler->LastFailure();
      const decode::DecodedProgram program = bench.Decode(16);
      ASSERT_TRUE(program.Ok()) << program.FaultText();
      const decode::DecodedAluWord& word = program.cf[0].groups.back().words.at(0);
      ASSERT_NE(word.row, nullptr);
      EXPECT_EQ(word.row->code, u32(c.code));
      EXPECT_FALSE(word.writes) << "an index register is no register of the file";
    }
  }
}

// The values that a program declares for its constant registers go to the result, for the client to load; a literal
// that the groups carry themselves does not.
TEST(ClassicEmission, DeclaredConstantValuesGoToTheResult) {
  for (u32 generation : {1u, 6u}) {
    SCOPED_TRACE(testing::Message() << "generation " << generation);
    Bench bench(generation);
    std::array<SCLiteralEntry, 4> floatLiterals{};
    std::array<SCLiteralComponentEntry, 4> floatComponents{};
    SCRegisterUsage& usage = bench.compiler->Result().usage;
    usage.floatLiterals = {floatLiterals.data(), u32(floatLiterals.size()), 0};
    usage.floatComponents = {floatComponents.data(), u32(floatComponents.size()), 0};
    const auto declare = [&](RegType type, i32 reg) {
      SCInst* const constant = SCCreateInst(*bench.unit, IrOp::Literal);
      constant->SetDstReg(type, reg);
      constant->Literal().Set(0, FloatLiteral(1.5f));
      constant->Literal().Set(2, FloatLiteral(-2.0f));
      bench.block->AppendInst(constant);
      return constant;
    };
    SCInst* const client = declare(RegType::FloatConst, 5);
    SCInst* const carried = declare(RegType::Literal, 6);
    SCInst* const r0 = bench.InRegister(0);
    bench.Op(IrOp::FAdd, 1, ChannelSet::Of(0u), {client, carried}, true);
    bench.Op(IrOp::FAdd, 1, ChannelSet::Of(1u), {r0, r0});
    ASSERT_EQ(bench.Emit(), SCError::None) << bench.compiler->LastFailure();
    ASSERT_EQ(usage.floatLiterals.count, 1u);
    EXPECT_EQ(floatLiterals[0].registerId, 5u);
    EXPECT_EQ(floatLiterals[0].values[0], FloatBits(1.5f));
    EXPECT_EQ(floatLiterals[0].values[2], FloatBits(-2.0f));
    EXPECT_EQ(usage.floatComponents.count, 0u) << "the group carries the literal's values";
    EXPECT_EQ(bench.generator->Stats().recordedLiteralDeclarations, 1u);
  }
}

// The result marks the constant registers of each kind that the program's declarations define; a "K" register
// whose values the groups carry is no register of the client's, unless one of its values is the client's.
TEST(ClassicEmission, DeclaredConstantsAreMarkedByKind) {
  struct Declaration {
    RegType type;
    i32 reg;
    LiteralComponent value;
  };
  const Declaration declarations[] = {
      {RegType::FloatConst, 5, FloatLiteral(1.5f)},  {RegType::Literal, 6, FloatLiteral(2.0f)},
      {RegType::Literal, 7, ReferenceLiteral(3, 1)}, {RegType::IntConst, 3, IntLiteral(4)},
      {RegType::IntLiteral, 9, IntLiteral(8)},       {RegType::BoolConst, 2, IntLiteral(1)},
  };
  for (u32 generation : {1u, 6u}) {
    SCOPED_TRACE(testing::Message() << "generation " << generation);
    Bench bench(generation);
    std::array<SCLiteralEntry, 4> floatLiterals{}, integerLiterals{}, booleanLiterals{};
    std::array<SCLiteralComponentEntry, 4> floatComponents{}, integerComponents{};
    SCRegisterUsage& usage = bench.compiler->Result().usage;
    usage.floatLiterals = {floatLiterals.data(), u32(floatLiterals.size()), 0};
    usage.integerLiterals = {integerLiterals.data(), u32(integerLiterals.size()), 0};
    usage.booleanLiterals = {booleanLiterals.data(), u32(booleanLiterals.size()), 0};
    usage.floatComponents = {floatComponents.data(), u32(floatComponents.size()), 0};
    usage.integerComponents = {integerComponents.data(), u32(integerComponents.size()), 0};
    std::vector<SCInst*> constants;
    for (const Declaration& d : declarations) {
      SCInst* const constant = SCCreateInst(*bench.unit, IrOp::Literal);
      constant->SetDstReg(d.type, d.reg);
      constant->Literal().Set(0, d.value);
      bench.block->AppendInst(constant);
      constants.push_back(constant);
    }
    bench.Op(IrOp::FAdd, 1, ChannelSet::Of(0u), {constants[0], constants[1]});
    ASSERT_EQ(bench.Emit(), SCError::None) << bench.compiler->LastFailure();

    struct Expected {
      const SCRegisterMask<256>& mask;
      std::vector<u32> registers;
    };
    for (const Expected& e : {Expected{usage.floatConstantsUsed, {5, 7}}, Expected{usage.integerConstantsUsed, {3, 9}},
                              Expected{usage.booleanConstantsUsed, {2}}}) {
      for (u32 reg = 0; reg < 16; ++reg) {
        EXPECT_EQ(e.mask.Has(reg), std::ranges::count(e.registers, reg) == 1) << "register " << reg;
      }
    }
  }
}

// A move to its own register makes no group, unless it opens a clause or allocation made it to stay a copy.
TEST(ClassicEmission, AMoveToItsOwnRegisterLeavesNoGroupUnlessItMustStay) {
  struct Case {
    Flags<InstFlag> flags;
    u32 skipped;
  };
  for (u32 generation : {1u, 6u}) {
    for (const Case& c : {Case{{}, 1}, Case{InstFlag::GroupStart, 0}, Case{InstFlag::ForwardedProducer, 0}}) {
      SCOPED_TRACE(testing::Message() << "generation " << generation << ", flags " << u64(c.flags.Bits()));
      Bench bench(generation);
      SCInst* const r1 = bench.InRegister(1);
      SCInst* const move = bench.Op(IrOp::Mov, 1, kAllChannels, {r1});
      move->SetSwizzle(1, Swizzle::Identity());
      move->Set(c.flags);
      ASSERT_EQ(bench.Emit(), SCError::None) << bench.compiler->LastFailure();
      EXPECT_EQ(bench.generator->Stats().skippedGroupCount, c.skipped);
      EXPECT_EQ(bench.generator->Alu().size(), 4 * (1 - c.skipped));
      const decode::DecodedProgram program = bench.Decode();
      ASSERT_TRUE(program.Ok()) << program.FaultText();
    }
  }
}

// The scheduler marks the clause start on the member that it placed first, which need not lead the group's
// instructions: the whole group opens the clause.
TEST(ClassicClauses, AGroupWhoseLaterMemberStartsAClauseOpensIt) {
  for (u32 generation : {1u, 6u}) {
    Bench bench(generation, {}, {Option::MergeAluClauses});
    SCInst* const r0 = bench.InRegister(0);
    bench.Op(IrOp::FAdd, 1, ChannelSet::Of(0u), {r0, r0});
    bench.Op(IrOp::FMul, 2, ChannelSet::Of(0u), {r0, r0}, true);
    bench.Op(IrOp::FAdd, 3, ChannelSet::Of(1u), {r0, r0})->Set(InstFlag::GroupStart);
    ASSERT_EQ(bench.Emit(), SCError::None) << bench.compiler->LastFailure();
    const decode::DecodedProgram program = bench.Decode();
    ASSERT_TRUE(program.Ok()) << program.FaultText();
    ASSERT_EQ(program.cf.size(), 2u);
    ASSERT_EQ(program.cf[1].groups.size(), 1u);
    EXPECT_EQ(program.cf[1].groups[0].words.size(), 2u);
  }
}

// A clause that kills, after the program's last export, stays at the program's end: the lanes it kills must not
// count. Selection once noted no clause as killing, and the program's end dropped the clause with its kill.
TEST(ClassicClauses, ATrailingClauseThatKillsStaysAtTheProgramsEnd) {
  for (u32 generation : {1u, 6u}) {
    Bench bench(generation);
    SCInst* const r0 = bench.InRegister(0);
    SCInst* const exported = bench.Op(IrOp::Export, 0, kAllChannels, {r0});
    exported->SetDstReg(RegType::Param, 0);
    exported->SetSwizzle(1, Swizzle::Identity());
    bench.Op(IrOp::FKillEq, 0, ChannelSet::Of(0u), {r0, r0})->SetDstReg(RegType::Kill, 0);
    ASSERT_EQ(bench.compiler->Try([&] {
      bench.generator->EmitInstList(*bench.block, false);
      bench.generator->EndProgram(false);
    }),
              SCError::None)
        << bench.compiler->LastFailure();
    const decode::DecodedProgram program = bench.Decode();
    ASSERT_TRUE(program.Ok()) << program.FaultText();
    exec::WaveInputs inputs;
    inputs.registers = [](u32, u32, u32 channel) { return channel; };
    const exec::RunResult run = bench.Run(inputs);
    ASSERT_FALSE(run.refusal) << run.refusal->what;
    EXPECT_EQ(run.killedLanes, LowMask<u64>(inputs.lanes));
  }
}

// A group that would carry its clause past 128 words, literal words included, fails the compile: its words would
// leave the clause's count, which holds 128 at most, and the clause once overflowed its record of the words it holds.
TEST(ClassicClauses, AGroupPastTheClausesWordLimitFailsTheCompile) {
  struct Case {
    u32 clauseWords;
    ChannelSet written;
    bool literal;
    bool fits;
  };
  const Case cases[] = {
      {127, ChannelSet::Of(0u), false, true},
      {127, ChannelSet::Of(0u, 1u), false, false},
      {126, ChannelSet::Of(0u), true, true},
      {127, ChannelSet::Of(0u), true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.clauseWords << " words, " << c.written.Count() << " more"
                                    << (c.literal ? " and a literal" : ""));
    Bench bench(1);
    SCInst* const r0 = bench.InRegister(0);
    SCInst* const add = bench.Op(IrOp::FAdd, 1, c.written, {r0, r0});
    if (c.literal) add->SetSrcLiteralF32(2, 3.0f, 3.0f, 3.0f, 3.0f);
    const SCError error = bench.EmitClosed([&](TestGenerator& gen) {
      gen.OpenAluClause(c.clauseWords);
      gen.EmitAluInst(*add);
    });
    if (!c.fits) {
      EXPECT_EQ(error, SCError::Internal);
      continue;
    }
    ASSERT_EQ(error, SCError::None) << bench.compiler->LastFailure();
    const decode::DecodedProgram program = bench.Decode();
    ASSERT_TRUE(program.Ok()) << program.FaultText();
    ASSERT_EQ(program.cf.size(), 1u);
    EXPECT_EQ(program.cf[0].count, 128u);
  }
}

// Clauses of 100 and 28 words merge into one control word of 128; one more word needs a word of its own.
TEST(ClassicClauses, AluClausesMergeUpToTheirWordLimit) {
  for (u32 second : {28u, 29u}) {
    Bench bench(1, {Option::MergeAluClauses});
    TestGenerator& gen = *bench.generator;
    gen.OpenAluClause(100);
    gen.CloseClause();
    gen.OpenAluClause(second);
    gen.CloseClause();
    const decode::DecodedProgram program = bench.Decode();
    ASSERT_TRUE(program.Ok()) << program.FaultText();
    if (second == 28) {
      ASSERT_EQ(program.cf.size(), 1u);
      EXPECT_EQ(program.cf[0].count, 128u);
      EXPECT_EQ(gen.Stats().mergedClauseCount, 1u);
    } else {
      ASSERT_EQ(program.cf.size(), 2u);
      EXPECT_EQ(program.cf[1].address, 100u);
      EXPECT_EQ(program.cf[1].count, 29u);
    }
  }
  Bench unmerged(1, {}, {Option::MergeAluClauses});
  unmerged.generator->OpenAluClause(3);
  unmerged.generator->CloseClause();
  unmerged.generator->OpenAluClause(3);
  unmerged.generator->CloseClause();
  EXPECT_EQ(unmerged.Decode().cf.size(), 2u) << "without the option every clause keeps its word";
}

// A merge that drops the restore leading its clause moves the marks of the clause's words down with them: the clause
// after it sees the exec-mask update among them and keeps a word of its own, where the marks once named the update's
// literal word before it instead.
TEST(ClassicClauses, AMergeThatDropsALeadingRestoreKeepsItsWordsMarked) {
  for (u32 generation : {1u, 6u}) {
    SCOPED_TRACE(testing::Message() << "generation " << generation);
    Bench bench(generation, {Option::MergeAluClauses, Option::PredicateIfs});
    SCInst* const r0 = bench.InRegister(0);
    bench.Op(IrOp::FAdd, 1, ChannelSet::Of(0u), {r0, r0});
    SCInst* const predicated = bench.Op(IrOp::FAdd, 2, ChannelSet::Of(0u), {r0});
    predicated->SetSrcLiteralF32(2, 3.0f, 3.0f, 3.0f, 3.0f);
    predicated->Set(InstFlag::GroupStart);
    predicated->predication = 2;
    ASSERT_TRUE(UpdatesExecMask(IrOp::Op213));
    bench.Op(IrOp::Op213, 3, ChannelSet::Of(0u), {r0, r0});
    bench.Op(IrOp::FAdd, 4, ChannelSet::Of(0u), {r0, r0})->Set(InstFlag::GroupStart);
    ASSERT_EQ(bench.Emit(), SCError::None) << bench.compiler->LastFailure();
    const decode::DecodedProgram program = bench.Decode();
    ASSERT_TRUE(program.Ok()) << program.FaultText();
    ASSERT_EQ(program.cf.size(), 2u) << "the clause after the exec-mask update is not merged";
    EXPECT_EQ(program.cf[0].count, 4u) << "the first two clauses, less the restore";
  }
}

TEST(ClassicClauses, AMergedWindowWidensAndMovesTheReadsThatUseIt) {
  Bench bench(6, {Option::MergeAluClauses});
  TestGenerator& gen = *bench.generator;
  ClauseWindows first{};
  first[0] = {.bank = 3, .start = 0, .mode = WindowMode::OneLine};
  gen.OpenAluClause(2, first);
  gen.CloseClause();
  ClauseWindows second{};
  second[0] = {.bank = 3, .start = 16, .mode = WindowMode::OneLine};
  gen.OpenAluClause(1, second);
  SCWord& read = gen.Alu().back();
  gen.Fields().Set(read, WordField::AluSrc0Select, 130);  // constant 18 of buffer 3
  gen.CloseClause();

  ASSERT_EQ(gen.Cf().size(), 1u);
  const SCWord word = gen.Cf()[0];
  EXPECT_EQ(WindowMode(gen.Fields().Get(word, WordField::CfWindow0Mode)), WindowMode::TwoLines);
  EXPECT_EQ(gen.Fields().Get(word, WordField::CfWindow0Bank), 3u);
  EXPECT_EQ(gen.Fields().Get(gen.Alu().back(), WordField::AluSrc0Select), 146u);
}

// A merge writes only the windows it matches; a clause that reads through window 2 once lost it.
TEST(ClassicClauses, AClauseReadingThroughItsThirdWindowKeepsItsOwnWords) {
  Bench bench(6, {Option::MergeAluClauses});
  TestGenerator& gen = *bench.generator;
  gen.OpenAluClause(2);
  gen.CloseClause();
  ClauseWindows windows{};
  windows[0] = {.bank = 1, .start = 0, .mode = WindowMode::OneLine};
  windows[2] = {.bank = 2, .start = 32, .mode = WindowMode::OneLine};
  gen.OpenAluClause(1, windows);
  gen.CloseClause();

  const decode::DecodedProgram program = bench.Decode();
  ASSERT_TRUE(program.Ok()) << program.FaultText();
  ASSERT_EQ(program.cf.size(), 3u);
  EXPECT_EQ(program.cf[1].row->code, u32(grouped::AluClauseCode::Extended));
  const SCWord extended = gen.Cf()[1];
  EXPECT_EQ(WindowMode(gen.Fields().Get(extended, WordField::CfWindow0Mode)), WindowMode::OneLine);
  EXPECT_EQ(gen.Fields().Get(extended, WordField::CfWindow0Bank), 2u);
  EXPECT_EQ(gen.Fields().Get(extended, WordField::CfWindow0Line), 2u);
}

// Windows 0 and 1 of one clause that show different buffers over overlapping constants leave the pair of buffers
// with the target, both ways round; windows of one buffer, or of constants apart, leave nothing.
TEST(ClassicClauses, OverlappingWindowsOfTwoBuffersAreKeptAsAConflict) {
  struct Read {
    u32 buffer, constant;
  };
  struct Case {
    const char* what;
    std::vector<Read> reads;
    bool conflict;
  };
  const Case cases[] = {
      {"one line each, over the same constants", {{1, 0}, {2, 5}}, true},
      {"lines apart", {{1, 0}, {2, 40}}, false},
      {"neighbouring lines", {{1, 20}, {2, 3}}, false},
      {"a window grown to two lines", {{1, 0}, {1, 16}, {2, 20}}, true},
      {"one buffer", {{1, 3}, {1, 20}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bench bench(6);
    SCInst* const r0 = bench.InRegister(0);
    for (const Read& read : c.reads) {
      SCInst* const window = SCCreateInst(*bench.unit, IrOp::SecondaryResult);
      window->SetOperandReg(0, RegType::Kc, i32(read.constant));
      window->ConstantCache() = {read.buffer, read.constant};
      bench.unit->Entry()->AppendInst(window);
      SCInst* const add = bench.Op(IrOp::FAdd, 1, ChannelSet::Of(0u), {window, r0});
      bench.generator->EncodeAluSourceSelector(*add, 1, 0);
    }
    const SCTargetClassic& target = bench.compiler->ClassicTarget();
    EXPECT_EQ(target.HasWindowConflict(1, 2), c.conflict);
    EXPECT_EQ(target.HasWindowConflict(2, 1), c.conflict);
    EXPECT_FALSE(target.HasWindowConflict(1, 1));
  }
}

// A window read counts its buffer as used; a window of a buffer that an index load chose could show any of them.
TEST(ClassicClauses, AWindowOfAChosenBufferCountsEveryBufferUsed) {
  for (bool chosen : {false, true}) {
    SCOPED_TRACE(chosen ? "chosen by an index load" : "named");
    Bench bench(6);
    SCInst* const r0 = bench.InRegister(0);
    SCInst* const window = SCCreateInst(*bench.unit, IrOp::SecondaryResult);
    window->SetOperandReg(0, RegType::Kc, 3);
    window->ConstantCache() = {2, 3};
    if (chosen) {
      SCInst* const index = SCCreateInst(*bench.unit, IrOp::Literal);
      index->SetDstReg(RegType::Literal, 0);
      index->Literal().Set(0, IntLiteral(2));
      bench.unit->Entry()->AppendInst(index);
      SCInst* const fetch = SCCreateInst(*bench.unit, IrOp::FetchDescriptor);
      fetch->SetDst(bench.unit->symbols.GetOrCreate(RegType::ResourceIndex, 1), kChannelsX);
      fetch->SetSrcDef(1, index);
      bench.unit->Entry()->AppendInst(fetch);
      window->SetSrcDef(1, fetch);
    }
    bench.unit->Entry()->AppendInst(window);
    SCInst* const add = bench.Op(IrOp::FAdd, 1, ChannelSet::Of(0u), {window, r0});
    ASSERT_EQ(bench.compiler->Try([&] { bench.generator->EncodeAluSourceSelector(*add, 1, 0); }), SCError::None)
        << bench.compiler->LastFailure();
    EXPECT_EQ(bench.generator->Stats().constBufferMask, chosen ? ~0u : 1u << 2);
  }
}

// Nine constant fetches in a row: the count field of the earlier encoding holds eight, so the ninth opens a clause.
TEST(ClassicClauses, AFetchClauseClosesBeforeItsCountOverflows) {
  for (u32 generation : {1u, 6u}) {
    Bench bench(generation);
    SCInst* const index = bench.InRegister(0);
    SCIlSymbol* const buffer = bench.unit->DeclareConstBuffer(2);
    TestGenerator& gen = *bench.generator;
    constexpr u32 kFetches = 9;
    for (u32 i = 0; i < kFetches; ++i) {
      SCInst* const load = bench.Op(IrOp::LoadConstant, i32(1 + i), kAllChannels, {});
      load->SetSrc(1, buffer);
      load->SetSrcDef(2, index);
      load->SetSwizzle(2, Swizzle(0, 0, 0, 0));
      ASSERT_EQ(bench.compiler->Try([&] {
        gen.VisitLoad(*load);
        gen.CloseGroup();
      }),
                SCError::None)
          << bench.compiler->LastFailure();
    }
    ASSERT_EQ(bench.compiler->Try([&] { gen.CloseClause(); }), SCError::None) << bench.compiler->LastFailure();
    const decode::DecodedProgram program = bench.Decode();
    ASSERT_TRUE(program.Ok()) << program.FaultText();
    const u32 capacity = generation <= 4 ? 8 : 16;
    u32 fetches = 0;
    for (const decode::DecodedCf& cf : program.cf) {
      EXPECT_LE(cf.count, capacity);
      for (const decode::DecodedFetch& fetch : cf.fetches) {
        EXPECT_EQ(fetch.row->middleOpcode, ToUnderlying(IrOp::LoadConstant));
        EXPECT_EQ(fetch.bufferId, 130u);
        EXPECT_EQ(fetch.dstReg, 1 + fetches++);
      }
    }
    EXPECT_EQ(fetches, kFetches);
    EXPECT_EQ(program.cf.size(), generation <= 4 ? 2u : 1u);
  }
}

// A mirror block is selected as a plain block is: its instructions in the open clause.
TEST(ClassicEmission, AMirrorBlockSelectsItsInstructionsAsAPlainBlockDoes) {
  std::vector<std::vector<u64>> words;
  for (const bool mirror : {false, true}) {
    SCOPED_TRACE(mirror ? "mirror" : "simple");
    Bench bench(1);
    SCInst* const r0 = bench.InRegister(0);
    SCBlock* block = bench.block;
    if (mirror) {
      block = bench.unit->NewBlock<SCMirrorBlock>(bench.unit->NewBlock<SCAnyBlock>());
      bench.unit->InsertBlockBefore(bench.unit->Exit(), block);
    }
    SCInst* const add = SCCreateInst(*bench.unit, IrOp::FAdd);
    add->SetDst(bench.unit->NewTempSymbol(), kAllChannels);
    add->Dst().regNum = 1;
    add->SetSrcDef(1, r0);
    add->SetSrcDef(2, r0);
    block->AppendInst(add);
    ASSERT_EQ(bench.compiler->Try([&] {
      bench.generator->SelectBlock(*block);
      bench.generator->CloseClause();
    }),
              SCError::None)
        << bench.compiler->LastFailure();
    EXPECT_EQ(bench.generator->Alu().size(), kNumChannels);
    words.emplace_back(bench.generator->Alu().begin(), bench.generator->Alu().end());
  }
  EXPECT_EQ(words[0], words[1]);
}

// An array load that the target does not widen is read as a load of its memory is: a constant fetch for a constant
// buffer, as a constant load's, where the widening target has no word for it.
TEST(ClassicEmission, AnArrayLoadThatIsNotWidenedReadsAsAConstantLoadDoes) {
  for (u32 generation : {1u, 6u}) {
    SCOPED_TRACE(testing::Message() << "generation " << generation);
    Bench bench(generation);
    SCInst* const index = bench.InRegister(0);
    SCInst* const load = bench.Op(IrOp::LoadArray, 1, kAllChannels, {});
    load->SetSrc(1, bench.unit->DeclareConstBuffer(2));
    load->SetSrcDef(2, index);
    load->SetSwizzle(2, Swizzle(0, 0, 0, 0));
    EXPECT_EQ(load->Has(OpTrait::WidenedLoad), generation > 4);
    const SCError error = bench.EmitClosed([&](TestGenerator& gen) { gen.EmitInst(*load); });
    if (generation > 4) {
      EXPECT_EQ(error, SCError::Unsupported);
      continue;
    }
    ASSERT_EQ(error, SCError::None) << bench.compiler->LastFailure();
    const decode::DecodedProgram program = bench.Decode();
    ASSERT_TRUE(program.Ok()) << program.FaultText();
    ASSERT_EQ(program.cf.size(), 1u);
    ASSERT_EQ(program.cf[0].fetches.size(), 1u);
    EXPECT_EQ(program.cf[0].fetches[0].row->middleOpcode, ToUnderlying(IrOp::LoadConstant));
    EXPECT_EQ(program.cf[0].fetches[0].bufferId, 130u);
    EXPECT_EQ(program.cf[0].fetches[0].dstReg, 1u);
  }
}

// A constant fetch lands each channel of the constant where its result swizzle says: a read of x into y once wrote
// the constant's y there.
TEST(ClassicEmission, AConstantFetchSelectsTheChannelsOfItsResultSwizzle) {
  using Select = grouped::ChannelSelect;
  struct Case {
    ChannelSet written;
    Swizzle result;
    std::array<Select, kNumChannels> selects;
  };
  const Case cases[] = {
      {ChannelSet::Of(kY), Swizzle(kX, kX, kX, kX), {Select::Masked, Select::X, Select::Masked, Select::Masked}},
      {kAllChannels, Swizzle(kW, kZ, kY, kX), {Select::W, Select::Z, Select::Y, Select::X}},
      {kChannelsXY,
       Swizzle(Swizzle::kZero, Swizzle::kOne, kZ, kW),
       {Select::Zero, Select::One, Select::Masked, Select::Masked}},
  };
  for (u32 generation : {1u, 6u}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "generation " << generation << ", writes " << c.written.Bits());
      Bench bench(generation);
      SCInst* const index = bench.InRegister(0);
      SCInst* const load = bench.Op(IrOp::LoadConstant, 1, c.written, {});
      load->SetSrc(1, bench.unit->DeclareConstBuffer(0));
      load->SetSrcDef(2, index);
      load->SetSwizzle(2, Swizzle(0, 0, 0, 0));
      load->SetResultSwizzle(c.result);
      ASSERT_EQ(bench.EmitClosed([&](TestGenerator& gen) { gen.VisitLoad(*load); }), SCError::None)
          << bench.compiler->LastFailure();
      const decode::DecodedProgram program = bench.Decode();
      ASSERT_TRUE(program.Ok()) << program.FaultText();
      ASSERT_EQ(program.cf.size(), 1u);
      ASSERT_EQ(program.cf[0].fetches.size(), 1u);
      std::array<u32, kNumChannels> expected{};
      for (u32 channel = 0; channel < kNumChannels; ++channel) expected[channel] = u32(c.selects[channel]);
      EXPECT_EQ(program.cf[0].fetches[0].dstSelects, expected);
    }
  }
}

// A constant fetch names its buffer by number. Where a descriptor fetch chose the buffer through an index register,
// the word names the known buffer, or, for one chosen at run time, the read's own buffer with the index register that
// adds to it (a fetch that read buffer 0 whatever the index held once compiled); either way every buffer may be read.
TEST(ClassicEmission, AConstantFetchNamesItsBufferOrTheKnownOneThatItsIndexChose) {
  enum class Choice { Named, KnownIndex, IndexInRegister, NoDescriptorFetch };
  struct Case {
    Choice choice;
    std::optional<u32> bufferId;  // none: the compile fails
    u32 usedBuffers = 0;
    u32 bufferIndexMode = 0;
  };
  constexpr u32 kChosenBuffer = 2;
  for (u32 generation : {1u, 6u}) {
    for (const Case& c : {Case{Choice::Named, 131, 1u << 3}, Case{Choice::KnownIndex, 130, ~0u},
                          Case{Choice::IndexInRegister, 128, ~0u, 2}, Case{Choice::NoDescriptorFetch, std::nullopt}}) {
      SCOPED_TRACE(testing::Message() << "generation " << generation << ", choice " << u32(c.choice));
      Bench bench(generation);
      SCInst* const index = bench.InRegister(0);
      SCInst* const load = bench.Op(IrOp::LoadConstant, 1, kAllChannels, {});
      load->Memory().buffer = c.choice == Choice::Named ? 3 : 0;
      auto* const selector = bench.unit->symbols.GetOrCreate(RegType::ResourceIndex, 1);
      switch (c.choice) {
        case Choice::Named: load->SetSrc(1, bench.unit->DeclareConstBuffer(3)); break;
        case Choice::NoDescriptorFetch: load->SetSrc(1, selector); break;
        case Choice::KnownIndex:
        case Choice::IndexInRegister: {
          SCInst* chosen = bench.InRegister(1);
          if (c.choice == Choice::KnownIndex) {
            chosen = SCCreateInst(*bench.unit, IrOp::Literal);
            chosen->SetDstReg(RegType::Literal, 0);
            chosen->Literal().Set(0, IntLiteral(kChosenBuffer));
            bench.unit->Entry()->AppendInst(chosen);
          }
          SCInst* const fetch = SCCreateInst(*bench.unit, IrOp::FetchDescriptor);
          fetch->SetDst(selector, kChannelsX);
          fetch->SetSrcDef(1, chosen);
          fetch->SetSwizzle(1, Swizzle(0, 0, 0, 0));
          bench.unit->Entry()->AppendInst(fetch);
          load->SetSrcDef(1, fetch);
          break;
        }
      }
      load->SetSrcDef(2, index);
      load->SetSwizzle(2, Swizzle(0, 0, 0, 0));
      const SCError error = bench.EmitClosed([&](TestGenerator& gen) { gen.VisitLoad(*load); });
      if (!c.bufferId) {
        EXPECT_EQ(error, SCError::Internal);
        EXPECT_EQ(bench.compiler->LastFailure(),
                  "Internal: a constant fetch through an index register that nothing loaded");
        continue;
      }
      ASSERT_EQ(error, SCError::None) << bench.compiler->LastFailure();
      const decode::DecodedProgram program = bench.Decode();
      ASSERT_TRUE(program.Ok()) << program.FaultText();
      ASSERT_EQ(program.cf.size(), 1u);
      ASSERT_EQ(program.cf[0].fetches.size(), 1u);
      EXPECT_EQ(program.cf[0].fetches[0].bufferId, *c.bufferId);
      EXPECT_EQ(program.cf[0].fetches[0].bufferIndexMode, c.bufferIndexMode);
      EXPECT_EQ(bench.generator->Stats().constBufferMask, c.usedBuffers);
      // The offset, written as the whole third dword, leaves of the burst only its count.
      const SCIsaFieldAccess& fields = bench.generator->Fields();
      const SCFetchWord& word = bench.generator->Fetches()[0];
      EXPECT_EQ(fields.Get(word, WordField::FetchBurst), 0u);
      EXPECT_EQ(fields.Get(word, WordField::FetchBurstCount), 15u);
      EXPECT_EQ(fields.Get(word, WordField::FetchOffsetDword), c.bufferIndexMode << 20);
    }
  }
}

// What an array or scratch access's memory word says: its middle opcode, array base, kind of access and value
// register. Kinds 0 and 2 write and read at a literal address, 1 and 3 at one in a register.
struct MemoryAccess {
  IrOp opcode;
  u32 arrayBase, kind, valueReg;
};
constexpr u32 kWriteAtLiteral = 0, kWriteAtRegister = 1, kReadAtLiteral = 2, kReadAtRegister = 3;

void ExpectMemoryAccess(const decode::DecodedCf& word, const MemoryAccess& expected) {
  EXPECT_EQ(word.row->middleOpcode, ToUnderlying(expected.opcode));
  EXPECT_EQ(word.arrayBase, expected.arrayBase);
  EXPECT_EQ(word.writeType, expected.kind);
  EXPECT_EQ(word.valueReg, expected.valueReg);
}

// Symbols of 3 and 5 dwords: the second starts at dword 3 of the scratch area, whose words span all 8.
TEST(ClassicEmission, ScratchAccessesAreMemoryWordsAtTheirSymbolsPlace) {
  Bench bench(1);
  SCInst* const first = bench.unit->DeclareArray(0, 0);
  bench.unit->SetSymbolSize(first, 3);
  SCInst* const second = bench.unit->DeclareArray(1, 0);
  bench.unit->SetSymbolSize(second, 5);
  bench.generator->Begin();
  SCInst* const r0 = bench.InRegister(0);
  SCInst* const value = bench.InRegister(5);

  SCInst* const store = SCCreateInst(*bench.unit, IrOp::StoreArray);
  store->SetOperandReg(0, RegType::Array, 1);
  store->mask = kAllChannels;
  store->SetSrcDef(1, value);
  store->SetSrcLiteralInt(2, 4, 4, 4, 4);
  bench.block->AppendInst(store);
  SCInst* const load = bench.Op(IrOp::LoadArray, 2, ChannelSet::Of(0u, 1u), {second, r0});
  ASSERT_EQ(bench.Emit(), SCError::None) << bench.compiler->LastFailure();

  const decode::DecodedProgram program = bench.Decode(6);
  ASSERT_TRUE(program.Ok()) << program.FaultText();
  ASSERT_EQ(program.cf.size(), 2u);
  ExpectMemoryAccess(program.cf[0], {IrOp::StoreArray, 7, kWriteAtLiteral, 5});
  ExpectMemoryAccess(program.cf[1], {IrOp::LoadArray, 3, kReadAtRegister, 2});
  const SCIsaFieldAccess& fields = bench.generator->Fields();
  EXPECT_EQ(fields.Get(bench.generator->Cf()[1], WordField::MemCompMask), 3u);
  EXPECT_EQ(fields.Get(bench.generator->Cf()[0], WordField::MemArraySize), 7u);
  (void)load;
}

// A constant-buffer load of the scratch area, of "P" or of "G" memory is the memory word of a read: of scratch symbol 2
// after symbols of 3 and 5 dwords, at the load's own offset 1, at the literal 8 or at register 6; of "P" memory through
// its array; of "G" memory at its address alone. A load of a memory that no word reads is refused.
TEST(ClassicEmission, AConstantLoadOfScratchOrMemoryIsAReadByControlWord) {
  constexpr u32 kPArraySize = 9;
  struct Case {
    const char* what;
    RegType memory;
    bool addressInRegister;
    IrOp code;  // of the word, for all but "P" memory, whose code is its own
    u32 arrayBase, writeType, arraySize;
  };
  const Case cases[] = {
      {"scratch at a literal", RegType::Array, false, IrOp::LoadArray, 3 + 5 + 1 + 8, kReadAtLiteral, 9},
      {"scratch at a register", RegType::Array, true, IrOp::LoadArray, 3 + 5 + 1, kReadAtRegister, 9},
      {"P at a literal", RegType::P, false, IrOp::LoadArray, 8, kReadAtLiteral, kPArraySize},
      {"G at a register", RegType::Global, true, IrOp::Op172, 0, kReadAtRegister, 0},
  };
  for (const u32 generation : {1u, 6u}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "generation " << generation << ", " << c.what);
      Bench bench(generation);
      bench.unit->classic.pArraySize = kPArraySize;
      bench.unit->SetSymbolSize(bench.unit->DeclareArray(0, 0), 3);
      bench.unit->SetSymbolSize(bench.unit->DeclareArray(1, 0), 5);
      SCInst* const third = bench.unit->DeclareArray(2, 0);
      bench.unit->SetSymbolSize(third, 2);
      bench.generator->Begin();
      SCInst* const load = bench.Op(IrOp::LoadConstant, 4, kChannelsXY, {});
      if (c.memory == RegType::Array) {
        load->SetSrcDef(1, third);
        load->Memory().offset = 1;
      } else {
        load->SetSrc(1, bench.unit->symbols.GetOrCreate(c.memory, 0));
      }
      if (c.addressInRegister) {
        load->SetSrcDef(2, bench.InRegister(6));
        load->SetSwizzle(2, Swizzle(0, 0, 0, 0));
      } else {
        load->SetSrcLiteralInt(2, 8, 8, 8, 8);
      }
      ASSERT_EQ(bench.EmitClosed([&](TestGenerator& gen) { gen.VisitLoad(*load); }), SCError::None)
          << bench.compiler->LastFailure();
      const decode::DecodedProgram program = bench.Decode();
      ASSERT_TRUE(program.Ok()) << program.FaultText();
      ASSERT_EQ(program.cf.size(), 1u);
      EXPECT_TRUE(bench.generator->Fetches().empty());
      EXPECT_EQ(program.cf[0].arrayBase, c.arrayBase);
      EXPECT_EQ(program.cf[0].writeType, c.writeType);
      EXPECT_EQ(program.cf[0].valueReg, 4u);
      const SCIsaFieldAccess& fields = bench.generator->Fields();
      const SCWord word = bench.generator->Cf()[0];
      const u32 code = c.memory == RegType::P ? u32(grouped::CfCode::MemoryP) : bench.generator->HwOpcodeOf(c.code);
      EXPECT_EQ(fields.Get(word, WordField::CfCode), code);
      EXPECT_EQ(fields.Get(word, WordField::CfBarrier), 1u);
      EXPECT_EQ(fields.Get(word, WordField::MemIndexReg), c.addressInRegister ? 6u : 0u);
      EXPECT_EQ(fields.Get(word, WordField::MemArraySize), c.arraySize);
      EXPECT_EQ(fields.Get(word, WordField::MemCompMask), kChannelsXY.Bits());
      EXPECT_EQ(fields.Get(word, WordField::MemElemSize), 3u);
    }
  }
  Bench bench(1);
  SCInst* const load = bench.Op(IrOp::LoadConstant, 4, kAllChannels, {});
  load->SetSrc(1, bench.unit->symbols.GetOrCreate(RegType::Lds, 0));
  load->SetSrcLiteralInt(2, 0, 0, 0, 0);
  EXPECT_EQ(bench.EmitClosed([&](TestGenerator& gen) { gen.VisitLoad(*load); }), SCError::Unsupported);
  EXPECT_TRUE(bench.generator->Cf().empty());
}

// The clause that is open before a read by control word closes as the ALU clause that it is, ahead of the read's word:
// the read is in no clause, so the kind that it gives would close nothing, or close the open one as another kind.
TEST(ClassicEmission, AnOpenClauseClosesAsItselfBeforeAReadByControlWord) {
  for (const u32 generation : {1u, 6u}) {
    SCOPED_TRACE(testing::Message() << "an open ALU clause, generation " << generation);
    Bench bench(generation);
    SCInst* const array = bench.unit->DeclareArray(0, 0);
    bench.unit->SetSymbolSize(array, 4);
    bench.generator->Begin();
    SCInst* const load = bench.Op(IrOp::LoadConstant, 4, kAllChannels, {});
    load->SetSrcDef(1, array);
    load->SetSrcLiteralInt(2, 1, 1, 1, 1);
    ASSERT_EQ(bench.EmitClosed([&](TestGenerator& gen) {
      gen.OpenAluClause(2);
      gen.VisitLoad(*load);
    }),
              SCError::None)
        << bench.compiler->LastFailure();
    const decode::DecodedProgram program = bench.Decode();
    ASSERT_TRUE(program.Ok()) << program.FaultText();
    ASSERT_EQ(program.cf.size(), 2u);
    EXPECT_EQ(program.cf[0].wordClass, CfWordClass::Alu);
    EXPECT_EQ(program.cf[0].count, 2u);
    EXPECT_EQ(program.cf[1].wordClass, CfWordClass::Export);
    EXPECT_EQ(program.cf[1].arrayBase, 1u);
  }
}

// A memory word names its scratch area's size less one in 12 bits: an area of 4,096 elements is the largest that it
// holds, and a larger one is refused rather than named by the size that its low bits give. An access to an empty
// area is refused too: its size less one would name the largest area, and the word would reach past the memory.
TEST(ClassicEmission, AScratchAreaLargerThanItsFieldHoldsIsRefused) {
  for (const u32 elements : {0u, 4096u, 4097u}) {
    SCOPED_TRACE(elements);
    Bench bench(1);
    if (elements != 0) bench.unit->SetSymbolSize(bench.unit->DeclareArray(0, 0), elements);
    bench.generator->Begin();
    SCInst* const store = SCCreateInst(*bench.unit, IrOp::StoreArray);
    store->SetOperandReg(0, RegType::Array, 0);
    store->mask = kAllChannels;
    store->SetSrcDef(1, bench.InRegister(5));
    store->SetSrcLiteralInt(2, 4, 4, 4, 4);
    bench.block->AppendInst(store);
    const SCError error = bench.Emit();
    if (elements == 4096) {
      ASSERT_EQ(error, SCError::None) << bench.compiler->LastFailure();
      EXPECT_EQ(bench.generator->Fields().Get(bench.generator->Cf()[0], WordField::MemArraySize), 4095u);
    } else {
      EXPECT_EQ(error, SCError::ScratchLimit);
      EXPECT_NE(bench.compiler->LastFailure().find("MemArraySize"), std::string::npos) << bench.compiler->LastFailure();
    }
  }
}

// A spilled value's store and reload are memory words at its slot, in the spilled values' array after the unit's
// 3 dwords of arrays; slot 1 is at dword 4, and the words span all 5.
TEST(ClassicEmission, SpillCodeReadsAndWritesItsSlotAfterTheArrays) {
  Bench bench(1);
  SCInst* const array = bench.unit->DeclareArray(0, 0);
  bench.unit->SetSymbolSize(array, 3);
  SCInst* const first = bench.InRegister(4);
  SCInst* const value = bench.InRegister(5);
  SCScratchSlots& slots = ScratchSlotsOf(*bench.unit);
  slots.Assign(*first);
  SCInst* const slot = slots.Assign(*value);
  bench.generator->Begin();
  SCInst* const store = CreateScratchStore(value, slots.Symbol(), bench.block->BeginMarker(), slot,
                                           Swizzle::IdentityOn(value->WrittenChannels()));
  SCInst* const reload = CreateScratchLoad({}, kX, slots.Symbol(), slot, store);
  reload->SetOperandReg(0, RegType::Temp, 2);
  ASSERT_EQ(bench.Emit(), SCError::None) << bench.compiler->LastFailure();

  const decode::DecodedProgram program = bench.Decode(6);
  ASSERT_TRUE(program.Ok()) << program.FaultText();
  ASSERT_EQ(program.cf.size(), 2u);
  ExpectMemoryAccess(program.cf[0], {IrOp::StoreArray, 4, kWriteAtLiteral, 5});
  ExpectMemoryAccess(program.cf[1], {IrOp::LoadArray, 4, kReadAtLiteral, 2});
  EXPECT_EQ(bench.generator->Fields().Get(bench.generator->Cf()[1], WordField::MemArraySize), 4u);
}

// Every field of a memory word decodes back to the access that it encodes. Its element size is the unit that its
// index counts, in dwords less one: elements of four dwords for an array and for a view reached by element, single
// dwords for a view reached by dword (the address of a view of other elements, or a raw one, counts its dwords). A
// word of "P" memory names the array that the unit's record sizes.
TEST(ClassicEmission, MemoryWordsDecodeFieldByFieldToTheirAccesses) {
  constexpr u32 kByElement = 3, kByDword = 0;
  constexpr u32 kArrayDwords = 4;
  // The size of the "P" memory's array, as a declaration would give it.
  constexpr u32 kPArraySize = 9;
  constexpr i32 kValueReg = 5, kAddressReg = 2, kLoadedReg = 4;
  const ChannelSet xy = ChannelSet::Of(kX, kY);
  struct Case {
    const char* what;
    IrOp opcode;
    RegType memory;
    bool dwordUnits;
    bool addressInRegister;  // else the literal 6
    ChannelSet channels;
    grouped::CfCode code;
    u32 writeType, elementSize;
  };
  using enum grouped::CfCode;
  const Case cases[] = {
      {"an array store", IrOp::StoreArray, RegType::Array, false, false, kAllChannels, StoreArray, kWriteAtLiteral,
       kByElement},
      {"a view store by element", IrOp::StoreArray, RegType::Global, false, false, xy, MemoryG, kWriteAtLiteral,
       kByElement},
      {"a view store by dword", IrOp::StoreArray, RegType::Global, true, false, xy, MemoryG, kWriteAtLiteral, kByDword},
      {"a view store by dword at a register", IrOp::StoreArray, RegType::Global, true, true, ChannelSet::Of(kY),
       MemoryG, kWriteAtRegister, kByDword},
      {"a view load by element at a register", IrOp::LoadArray, RegType::Global, false, true, xy, MemoryG,
       kReadAtRegister, kByElement},
      {"a view load by dword at a register", IrOp::LoadArray, RegType::Global, true, true, xy, MemoryG, kReadAtRegister,
       kByDword},
      {"a view load by dword", IrOp::LoadArray, RegType::Global, true, false, kAllChannels, MemoryG, kReadAtLiteral,
       kByDword},
      {"a \"P\" store", IrOp::StoreArray, RegType::P, false, false, xy, MemoryP, kWriteAtLiteral, kByElement},
      {"a \"P\" load at a register", IrOp::LoadArray, RegType::P, false, true, kAllChannels, MemoryP, kReadAtRegister,
       kByElement},
  };
  for (const u32 generation : {1u, 6u}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << " on generation " << generation);
      Bench bench(generation);
      SCInst* const array = bench.unit->DeclareArray(0, 0);
      bench.unit->SetSymbolSize(array, kArrayDwords);
      bench.unit->classic.pArraySize = kPArraySize;
      bench.generator->Begin();
      SCInst* const value = bench.InRegister(kValueReg);
      SCInst* const address = c.addressInRegister ? bench.InRegister(kAddressReg) : nullptr;
      const bool isStore = c.opcode == IrOp::StoreArray;
      SCInst* const access =
          isStore ? SCCreateInst(*bench.unit, IrOp::StoreArray) : bench.Op(IrOp::LoadArray, kLoadedReg, c.channels, {});
      if (isStore) {
        access->SetOperandReg(0, c.memory, 0);
        access->mask = c.channels;
        access->SetSrcDef(1, value);
        bench.block->AppendInst(access);
      } else {
        access->SetOperandReg(1, c.memory, 0);
      }
      if (address) {
        access->SetSrcDef(2, address);
      } else {
        access->SetSrcLiteralInt(2, 6, 6, 6, 6);
      }
      access->Memory().dwordUnits = c.dwordUnits;
      ASSERT_EQ(bench.Emit(), SCError::None) << bench.compiler->LastFailure();

      const decode::DecodedProgram program = bench.Decode(8);
      ASSERT_TRUE(program.Ok()) << program.FaultText();
      ASSERT_EQ(program.cf.size(), 1u);
      const decode::DecodedCf& word = program.cf[0];
      // The later generations read "P" memory by a fetch word, in the clause of the constant fetches.
      if (!isStore && c.memory == RegType::P && generation >= 5) {
        EXPECT_EQ(word.row->code, u32(TextureFetchClause));
        EXPECT_EQ(bench.generator->Fetches().size(), 1u);
        continue;
      }
      EXPECT_EQ(word.row->code, u32(c.code));
      EXPECT_TRUE(word.barrier);
      EXPECT_EQ(word.arrayBase, address ? 0u : 6u);
      EXPECT_EQ(word.writeType, c.writeType);
      EXPECT_EQ(word.indexReg, address ? u32(kAddressReg) : 0u);
      EXPECT_EQ(word.valueReg, u32(isStore ? kValueReg : kLoadedReg));
      EXPECT_EQ(word.componentMask, c.channels.Bits());
      EXPECT_EQ(word.elementSize, c.elementSize);
      EXPECT_EQ(word.arraySize, c.memory == RegType::Array ? kArrayDwords - 1
                                : c.memory == RegType::P   ? kPArraySize
                                                           : 0u);
      EXPECT_EQ(word.burst, 0u);
    }
  }
  // An offset that the address's constant was folded into stays part of the address, of every memory: the word
  // reads the element at the literal plus the offset, or at the register with the offset as its base.
  for (const RegType memory : {RegType::Array, RegType::Global, RegType::P}) {
    for (const bool inRegister : {false, true}) {
      SCOPED_TRACE(testing::Message() << "memory " << ToUnderlying(memory) << (inRegister ? " at a register" : ""));
      Bench bench(1);
      SCInst* const array = bench.unit->DeclareArray(0, 0);
      bench.unit->SetSymbolSize(array, kArrayDwords);
      bench.unit->classic.pArraySize = kPArraySize;
      bench.generator->Begin();
      SCInst* const address = inRegister ? bench.InRegister(kAddressReg) : nullptr;
      SCInst* const load = bench.Op(IrOp::LoadArray, kLoadedReg, kAllChannels, {});
      load->SetOperandReg(1, memory, 0);
      if (address) {
        load->SetSrcDef(2, address);
      } else {
        load->SetSrcLiteralInt(2, 6, 6, 6, 6);
      }
      load->Memory().offsetType = RegType::LoadStoreOffset;
      load->Memory().offset = 2;
      ASSERT_EQ(bench.Emit(), SCError::None) << bench.compiler->LastFailure();
      const decode::DecodedProgram program = bench.Decode(8);
      ASSERT_TRUE(program.Ok()) << program.FaultText();
      ASSERT_EQ(program.cf.size(), 1u);
      EXPECT_EQ(program.cf[0].arrayBase, inRegister ? 2u : 8u);
    }
  }
}

// A memory word writes each channel of its register to the same channel of memory: a store that would put a value's
// y into x fails the compile.
TEST(ClassicEmission, AStoreThatMovesChannelsFailsTheCompile) {
  Bench bench(6);
  SCInst* const value = bench.InRegister(5);
  SCScratchSlots& slots = ScratchSlotsOf(*bench.unit);
  SCInst* const slot = slots.Assign(*value);
  bench.generator->Begin();
  CreateScratchStore(value, slots.Symbol(), bench.block->BeginMarker(), slot, Swizzle(1, 1, 2, 3));
  EXPECT_EQ(bench.Emit(), SCError::Unsupported);
  EXPECT_NE(bench.compiler->LastFailure().find("moves its value's channels"), std::string::npos)
      << bench.compiler->LastFailure();
}

// A typed buffer read of x and y from resource 3: two components, eight bytes in one burst.
TEST(ClassicEmission, ABufferReadFetchesTheComponentsItWrites) {
  for (u32 generation : {1u, 6u}) {
    Bench bench(generation);
    SCInst* const address = bench.InRegister(4);
    SCInst* const load = bench.Op(IrOp::BufferLoad, 2, ChannelSet::Of(0u, 1u), {address});
    load->SetSwizzle(1, Swizzle(1, 1, 1, 1));
    load->Buffer().resource = 3;
    load->Buffer().resultSwizzle = Swizzle::Identity();
    ASSERT_EQ(bench.Emit(), SCError::None) << bench.compiler->LastFailure();
    const decode::DecodedProgram program = bench.Decode(5);
    ASSERT_TRUE(program.Ok()) << program.FaultText();
    ASSERT_EQ(program.cf.size(), 1u);
    EXPECT_EQ(program.cf[0].row->code,
              u32(generation <= 4 ? grouped::CfCode::VertexFetchClause : grouped::CfCode::TextureFetchClause));
    ASSERT_EQ(program.cf[0].fetches.size(), 1u);
    const decode::DecodedFetch& fetch = program.cf[0].fetches[0];
    EXPECT_EQ(fetch.row->middleOpcode, ToUnderlying(IrOp::BufferLoad));
    EXPECT_EQ(fetch.srcReg, 4u);
    EXPECT_EQ(fetch.srcSelect, 1u);
    EXPECT_EQ(fetch.bufferId, 3u);
    EXPECT_EQ(fetch.dstReg, 2u);
    EXPECT_EQ(fetch.dstSelects, (std::array<u32, 4>{0, 1, 7, 7}));
    EXPECT_EQ(bench.generator->Fields().Get(bench.generator->Fetches()[0], WordField::FetchBurstCount), 7u);
  }
}

// A buffer read's address in a register past the thread's temporaries is named as the ALU that wrote it names it,
// counting down from the top of the file.
TEST(ClassicEmission, ABufferReadNamesItsAddressAsTheAluDoes) {
  Bench bench(6);
  SCInst* const address = bench.InRegister(bench.ClauseTemporary(0) + 2);
  SCInst* const load = bench.Op(IrOp::BufferLoad, 2, ChannelSet::Of(0u), {address});
  load->SetSwizzle(1, Swizzle(0, 0, 0, 0));
  load->Buffer().resource = 3;
  load->Buffer().resultSwizzle = Swizzle::Identity();
  ASSERT_EQ(bench.Emit(), SCError::None) << bench.compiler->LastFailure();
  EXPECT_EQ(bench.generator->Fields().Get(bench.generator->Fetches()[0], WordField::FetchSrcReg), 125u);
}

// Buffer reads by number: the resource they name, their burst, the whole-dword formats of untyped reads, the byte
// inside a structured read's element, and what the stage records of the buffers and declared resources read.
TEST(ClassicEmission, BufferReadsNameTheirResourceFormatAndUse) {
  constexpr u32 kNoFormat = u32(grouped::FetchDataFormat::None);
  constexpr u32 kByteInElement = 8;
  struct Case {
    const char* what;
    IrOp op;
    ChannelSet written;
    i32 resource;
    bool untyped;
    bool declared;
    u32 bufferId, burstCount, constantFormat, dataFormat;
    u32 usedResourceMask;
    i32 highestResource;  // and the only buffer marked in the stage's record, or -1 for none
  };
  const Case cases[] = {
      {"typed x and y", IrOp::BufferLoad, ChannelSet::Of(0u, 1u), 3, false, false, 3, 7, 1, kNoFormat, 0, -1},
      {"untyped x and y", IrOp::RawLoad, ChannelSet::Of(0u, 1u), 3, true, true, 3, 7, 0,
       u32(grouped::FetchDataFormat::Dword2), 0, 3},
      {"untyped x to z at byte 8 of the element", IrOp::StructuredLoad, ChannelSet::Of(0u, 1u, 2u), 4, true, true, 4,
       11, 0, u32(grouped::FetchDataFormat::Dword3), 0, 4},
      {"untyped x to w", IrOp::RawLoadIndexed, kAllChannels, 4, true, false, 4, 15, 0,
       u32(grouped::FetchDataFormat::Dword4), 0, -1},
      {"untyped x alone keeps the buffer's format", IrOp::RawLoad, ChannelSet::Of(0u), 1, true, false, 1, 3, 1,
       kNoFormat, 0, -1},
      {"indexed constant", IrOp::LoadIndexedConstant, ChannelSet::Of(0u, 1u), 0, false, false, 143, 7, 1, kNoFormat, 0,
       -1},
      {"descriptor of a declared buffer through its range, where its loads read it", IrOp::BufferInfoIndexed,
       ChannelSet::Of(0u), 3, false, true, 3, 0, 1, kNoFormat, 0, 3},
      {"descriptor of a buffer by number", IrOp::BufferInfo, ChannelSet::Of(0u), 5, false, false, 5, 0, 1, kNoFormat, 0,
       5},
      {"descriptor of a declared buffer, where its loads read it", IrOp::BufferInfo, ChannelSet::Of(0u), 3, false, true,
       3, 0, 1, kNoFormat, 0, 3},
  };
  for (const Case& c : cases) {
    for (u32 generation : {1u, 6u}) {
      SCOPED_TRACE(testing::Message() << c.what << ", generation " << generation);
      Bench bench(generation);
      const bool isStructured = c.op == IrOp::StructuredLoad;
      SCInst* const address = bench.InRegister(4);
      if (isStructured) address->SetSrcLiteralInt(1, 0, kByteInElement, 0, 0);
      const bool readsDescriptor = c.op == IrOp::BufferInfo || c.op == IrOp::BufferInfoIndexed;
      SCInst* const load = readsDescriptor ? bench.Op(c.op, 2, c.written, {}) : bench.Op(c.op, 2, c.written, {address});
      load->SetSwizzle(1, isStructured ? Swizzle(0, 1, 1, 1) : Swizzle(0, 0, 0, 0));
      load->Buffer().resource = c.resource;
      load->Buffer().resultSwizzle = Swizzle::Identity();
      load->Buffer().isUntyped = c.untyped;
      if (c.declared) bench.unit->resourceSlots[u32(c.resource)].kind = ResourceKind::Raw;
      ASSERT_EQ(bench.Emit(), SCError::None) << bench.compiler->LastFailure();
      const decode::DecodedProgram program = bench.Decode(5);
      ASSERT_TRUE(program.Ok()) << program.FaultText();
      ASSERT_EQ(program.cf.size(), 1u);
      ASSERT_EQ(program.cf[0].fetches.size(), 1u);
      EXPECT_EQ(program.cf[0].fetches[0].row->middleOpcode, ToUnderlying(c.op));
      EXPECT_EQ(program.cf[0].fetches[0].bufferId, c.bufferId);
      const SCIsaFieldAccess& fields = bench.generator->Fields();
      const SCFetchWord& word = bench.generator->Fetches()[0];
      EXPECT_EQ(fields.Get(word, WordField::FetchBurstCount), c.burstCount);
      EXPECT_EQ(fields.Get(word, WordField::FetchConstantFormat), c.constantFormat);
      EXPECT_EQ(fields.Get(word, WordField::FetchDataFormat), c.dataFormat);
      EXPECT_EQ(fields.Get(word, WordField::FetchOffset), isStructured ? kByteInElement : 0);
      EXPECT_EQ(bench.generator->Stats().usedResourceMask, c.usedResourceMask);
      EXPECT_EQ(bench.generator->Stats().highestResource, c.highestResource);
      const auto& views = bench.compiler->Result().usage.views;
      for (u32 b = 0; b < 64; ++b) EXPECT_EQ(views.Has(b), i32(b) == c.highestResource) << b;
    }
  }
}

// On the generations whose buffer reads have a clause of their own, an option sends the reads of constants through
// the clause of the texture fetches; other buffer reads stay where they were.
TEST(ClassicEmission, AnOptionSendsConstantReadsThroughTheTextureClause) {
  for (u32 generation : {1u, 6u}) {
    for (bool option : {false, true}) {
      for (IrOp op : {IrOp::LoadIndexedConstant, IrOp::BufferLoad}) {
        SCOPED_TRACE(testing::Message() << "generation " << generation << ", option " << option << ", "
                                        << InfoOf(op).name);
        std::initializer_list<Option> enabled = {Option::ConstbufFetchThruTc};
        Bench bench(generation, option ? enabled : std::initializer_list<Option>{});
        SCInst* const address = bench.InRegister(4);
        SCInst* const load = bench.Op(op, 2, ChannelSet::Of(0u), {address});
        load->SetSwizzle(1, Swizzle(0, 0, 0, 0));
        load->Buffer().resource = 1;
        ASSERT_EQ(bench.Emit(), SCError::None) << bench.compiler->LastFailure();
        const decode::DecodedProgram program = bench.Decode(5);
        ASSERT_TRUE(program.Ok()) << program.FaultText();
        ASSERT_EQ(program.cf.size(), 1u);
        const bool throughTextures = generation > 4 || (option && op == IrOp::LoadIndexedConstant);
        EXPECT_EQ(program.cf[0].row->code,
                  u32(throughTextures ? grouped::CfCode::TextureFetchClause : grouped::CfCode::VertexFetchClause));
      }
    }
  }
}

// A view that its record gives is read by its slot: in pairs from 154, the even one of its pair for its size and the
// odd one for Op389, which reads it as read-write, or under the global return buffer at the numbers that buffer
// gives: the read-write slot by the view's kind of data, the other past 154 with view 11 at 173.
TEST(ClassicEmission, ViewsGivenByTheirRecordsAreReadAtTheirSlots) {
  struct Case {
    const char* what;
    bool globalReturn;
    bool readWrite;  // read by Op389, where its size query is not
    u32 resource;
    ResourceKind viewKind;
    u32 viewFormat;
    u32 bufferId;
  };
  const Case cases[] = {
      {"a read-write read in pairs", false, true, 2, ResourceKind::Typed, 5, 2 * 2 + 155},
      {"a size in pairs", false, false, 2, ResourceKind::Typed, 5, 2 * 2 + 154},
      {"a size", true, false, 3, ResourceKind::Raw, 0, 157},
      {"the size of view 11", true, false, 11, ResourceKind::Raw, 0, 173},
      {"a typed view of format 5", true, true, 2, ResourceKind::Typed, 5, 166},
      {"a typed view of format 2", true, true, 2, ResourceKind::Typed, 2, 167},
      {"a typed view of format 1", true, true, 0, ResourceKind::Typed, 1, 168},
      {"a typed view of format 4", true, true, 11, ResourceKind::Typed, 4, 169},
      {"a typed view of another format", true, true, 8, ResourceKind::Typed, 7, 170},
      {"an untyped view", true, true, 2, ResourceKind::Raw, 5, 165},
      {"view 9", true, true, 9, ResourceKind::Raw, 0, 171},
      {"view 10", true, true, 10, ResourceKind::Typed, 5, 172},
      {"a typed view past 11", true, true, 12, ResourceKind::Typed, 5, 165},
  };
  for (const Case& c : cases) {
    for (u32 generation : {1u, 6u}) {
      SCOPED_TRACE(testing::Message() << c.what << ", generation " << generation);
      std::initializer_list<Option> enabled = {Option::GlobalReturnBuffer};
      Bench bench(generation, c.globalReturn ? enabled : std::initializer_list<Option>{});
      ASSERT_EQ(bench.compiler->IsOptionEnabled(Option::GlobalReturnBuffer), c.globalReturn);
      bench.unit->resourceSlots[c.resource].kind = ResourceKind::Raw;
      bench.unit->uavs.resize(16);
      bench.unit->uavs[c.resource].kind = c.viewKind;
      bench.unit->uavs[c.resource].format = c.viewFormat;
      if (c.readWrite) {
        // The slot that the read-write read fetches.
        SCInst* const load = bench.Op(IrOp::Op389, 2, ChannelSet::Of(0u), {});
        load->SetResourceSlot(i32(c.resource));
        EXPECT_EQ(bench.generator->ResourceSlotOf(*load), c.bufferId);
        continue;
      }
      SCInst* const size = bench.Op(IrOp::BufferInfo, 2, ChannelSet::Of(0u), {});
      size->SetResourceSlot(i32(c.resource));
      size->Buffer().resultSwizzle = Swizzle::Identity();
      ASSERT_EQ(bench.Emit(), SCError::None) << bench.compiler->LastFailure();
      const decode::DecodedProgram program = bench.Decode(5);
      ASSERT_TRUE(program.Ok()) << program.FaultText();
      ASSERT_EQ(program.cf[0].fetches.size(), 1u);
      EXPECT_EQ(program.cf[0].fetches[0].bufferId, c.bufferId);
      EXPECT_EQ(bench.generator->Stats().usedResourceMask, 1u << c.resource);
      EXPECT_EQ(bench.generator->Stats().highestResource, -1) << "a view read at its slot is read by no number";
    }
  }
}

// A read of a view fetches the view's slot in the texture fetches' clause, at the address channel it names. UavLoad
// takes the components its result swizzle picks unless it asks for them in order; Op389 always takes them in order.
// A read of whole dwords gets their format and a burst of the dwords it reads; under the global return buffer,
// read-write reads count the components they fetch, views 9, 10 and from 12 on each in a slot of its own.
TEST(ClassicEmission, AViewReadFetchesItsSlotWithTheComponentsItAsksFor) {
  constexpr u32 kNoFormat = u32(grouped::FetchDataFormat::None);
  constexpr u32 kMasked = u32(grouped::ChannelSelect::Masked);
  struct Case {
    const char* what;
    IrOp op;
    u32 view;
    ChannelSet written;
    bool inOrder;
    u8 countClass;
    bool globalReturn;
    std::array<u32, 4> selects;
    u32 bufferId, burstCount, constantFormat, dataFormat;
    u32 readMask;
    std::vector<u32> counters;
  };
  const ChannelSet xy = ChannelSet::Of(0u, 1u), xyz = ChannelSet::Of(0u, 1u, 2u), x = ChannelSet::Of(0u);
  const Case cases[] = {
      {"by its result swizzle",
       IrOp::UavLoad,
       2,
       xyz,
       false,
       0,
       false,
       {2, 1, 0, kMasked},
       158,
       15,
       1,
       kNoFormat,
       1u << 2,
       {}},
      {"in order", IrOp::UavLoad, 2, xy, true, 0, false, {0, 1, kMasked, kMasked}, 158, 15, 1, kNoFormat, 1u << 2, {}},
      {"three whole dwords",
       IrOp::UavLoad,
       33,
       xyz,
       true,
       2,
       false,
       {0, 1, 2, kMasked},
       2 * 33 + 154,
       11,
       0,
       u32(grouped::FetchDataFormat::Dword3),
       1u << 1,
       {}},
      {"one whole dword keeps the view's format",
       IrOp::UavLoad,
       2,
       x,
       true,
       2,
       false,
       {0, kMasked, kMasked, kMasked},
       158,
       3,
       1,
       kNoFormat,
       1u << 2,
       {}},
      {"read-write, in order whatever its swizzle",
       IrOp::Op389,
       3,
       xy,
       false,
       0,
       false,
       {0, 1, kMasked, kMasked},
       161,
       15,
       1,
       kNoFormat,
       0,
       {}},
      {"read-write view 9 counted in its own slot",
       IrOp::Op389,
       9,
       kAllChannels,
       false,
       2,
       true,
       {0, 1, 2, 3},
       171,
       15,
       0,
       u32(grouped::FetchDataFormat::Dword4),
       0,
       {0, 4}},
      {"read-write view 11 counted in the first slot",
       IrOp::Op389,
       11,
       xy,
       false,
       0,
       true,
       {0, 1, kMasked, kMasked},
       165,
       15,
       1,
       kNoFormat,
       0,
       {2}},
  };
  for (const Case& c : cases) {
    for (u32 generation : {1u, 6u}) {
      SCOPED_TRACE(testing::Message() << c.what << ", generation " << generation);
      std::initializer_list<Option> enabled = {Option::GlobalReturnBuffer};
      Bench bench(generation, c.globalReturn ? enabled : std::initializer_list<Option>{});
      SCInst* const address = bench.InRegister(4);
      SCInst* const load = bench.Op(c.op, 2, c.written, {address, address});
      load->SetSwizzle(2, Swizzle(3, 3, 3, 3));
      load->SetResourceSlot(i32(c.view));
      load->Uav().resultSwizzle = Swizzle(2, 1, 0, 3);
      load->Uav().selectsInOrder = c.inOrder;
      load->Uav().countClass = c.countClass;
      ASSERT_EQ(bench.Emit(), SCError::None) << bench.compiler->LastFailure();
      const decode::DecodedProgram program = bench.Decode(5);
      ASSERT_TRUE(program.Ok()) << program.FaultText();
      ASSERT_EQ(program.cf.size(), 1u);
      EXPECT_EQ(program.cf[0].row->code, u32(grouped::CfCode::TextureFetchClause));
      ASSERT_EQ(program.cf[0].fetches.size(), 1u);
      const decode::DecodedFetch& fetch = program.cf[0].fetches[0];
      EXPECT_EQ(fetch.bufferId, c.bufferId);
      EXPECT_EQ(fetch.srcReg, 4u);
      EXPECT_EQ(fetch.srcSelect, 3u);
      EXPECT_EQ(fetch.dstReg, 2u);
      EXPECT_EQ(fetch.dstSelects, c.selects);
      const SCIsaFieldAccess& fields = bench.generator->Fields();
      const SCFetchWord& word = bench.generator->Fetches()[0];
      EXPECT_EQ(fields.Get(word, WordField::FetchInst), u32(grouped::FetchCode::LoadVertexInput));
      EXPECT_EQ(fields.Get(word, WordField::FetchType), 2u);
      EXPECT_EQ(fields.Get(word, WordField::FetchBurst), 1u);
      EXPECT_EQ(fields.Get(word, WordField::FetchBurstCount), c.burstCount);
      EXPECT_EQ(fields.Get(word, WordField::FetchConstantFormat), c.constantFormat);
      EXPECT_EQ(fields.Get(word, WordField::FetchDataFormat), c.dataFormat);
      EXPECT_EQ(fields.Get(word, WordField::FetchOffset), 0u);
      EXPECT_EQ(bench.generator->Stats().viewReadMask, c.readMask);
      const SCArenaVector<u32>& counters = bench.generator->ViewCounters();
      EXPECT_EQ(std::vector<u32>(counters.begin(), counters.end()), c.counters);
    }
  }
  // A read that waits for the memory has the waiting word before its clause.
  Bench bench(6);
  SCInst* const address = bench.InRegister(4);
  SCInst* const load = bench.Op(IrOp::UavLoad, 2, ChannelSet::Of(0u), {address, address});
  load->SetResourceSlot(0);
  load->Uav().waitsForMemory = true;
  ASSERT_EQ(bench.Emit(), SCError::None) << bench.compiler->LastFailure();
  const decode::DecodedProgram program = bench.Decode(5);
  ASSERT_TRUE(program.Ok()) << program.FaultText();
  ASSERT_EQ(program.cf.size(), 2u);
  EXPECT_EQ(program.cf[0].row->code, u32(grouped::CfCode::Wait));
  EXPECT_EQ(program.cf[1].fetches.size(), 1u);
}

// A resource that an index source chooses fails the compile by name, where the word would read the instruction's own
// resource whatever the index holds (as it did without the optimiser); a known index of 0 reads that resource.
TEST(ClassicEmission, AResourceChosenByAnIndexSourceFailsTheCompile) {
  constexpr u32 kResource = 2;
  struct Case {
    const char* what;
    std::optional<u32> knownIndex;  // none: the index is in a register
    bool compiles;
  };
  const Case cases[] = {
      {"an index in a register", std::nullopt, false},
      {"a known index of 1", 1, false},
      {"a known index of 0", 0, true},
  };
  for (const Case& c : cases) {
    for (const IrOp op : {IrOp::RawLoadIndexed, IrOp::BufferInfoIndexed}) {
      for (u32 generation : {1u, 6u}) {
        SCOPED_TRACE(testing::Message() << c.what << ", " << InfoOf(op).name << ", generation " << generation);
        Bench bench(generation);
        SCInst* const address = bench.InRegister(4);
        SCInst* const index = bench.InRegister(5);
        if (c.knownIndex) index->SetSrcLiteralInt(1, *c.knownIndex, *c.knownIndex, *c.knownIndex, *c.knownIndex);
        SCInst* const read = op == IrOp::RawLoadIndexed ? bench.Op(op, 2, ChannelSet::Of(0u), {address, index})
                                                        : bench.Op(op, 2, ChannelSet::Of(0u), {index});
        read->Buffer().resource = kResource;
        read->Buffer().resultSwizzle = Swizzle::Identity();
        if (!c.compiles) {
          EXPECT_EQ(bench.Emit(), SCError::Unsupported);
          EXPECT_EQ(bench.compiler->LastFailure(),
                    "Unsupported: resource instructions with an index source on this target");
          continue;
        }
        ASSERT_EQ(bench.Emit(), SCError::None) << bench.compiler->LastFailure();
        const decode::DecodedProgram program = bench.Decode(6);
        ASSERT_TRUE(program.Ok()) << program.FaultText();
        ASSERT_EQ(program.cf[0].fetches.size(), 1u);
        EXPECT_EQ(program.cf[0].fetches[0].bufferId, kResource);
      }
    }
  }
}

// A buffer past the fetch word's resource numbers cannot be read by number: the field would name another buffer.
TEST(ClassicEmission, ABufferPastTheResourceNumbersFailsTheCompile) {
  Bench bench(6);
  SCInst* const load = bench.Op(IrOp::BufferInfo, 2, ChannelSet::Of(0u), {});
  load->Buffer().resource = 300;
  EXPECT_EQ(bench.Emit(), SCError::Unsupported);
  EXPECT_EQ(bench.generator->Stats().highestResource, 300);
  EXPECT_FALSE(bench.compiler->Result().usage.views.Has(300 - 256));
}

// The word reads one channel of an address: a structured read whose byte inside its element the program computes has
// no word.
TEST(ClassicEmission, AStructuredReadAtAComputedByteFailsTheCompile) {
  Bench bench(6);
  SCInst* const load = bench.Op(IrOp::StructuredLoad, 2, ChannelSet::Of(0u), {bench.InRegister(4)});
  load->SetSwizzle(1, Swizzle(0, 1, 1, 1));
  load->Buffer().resource = 3;
  load->Buffer().resultSwizzle = Swizzle::Identity();
  EXPECT_EQ(bench.Emit(), SCError::Unsupported);
  EXPECT_NE(std::string(bench.compiler->LastFailure()).find("a structured read at a byte of its element"),
            std::string::npos);
}

TEST(ClassicEmission, StreamOutputRunsBecomeOneWriteEach) {
  struct Case {
    const char* what;
    std::vector<StreamOutDeclaration> declarations;
    struct Write {
      u32 base, size, mask;
    };
    std::vector<Write> writes;
    bool rotates;
  };
  const Case cases[] = {
      {"x then y at the next offset", {{3, 4, 0, 0x1, 0}, {3, 5, 0, 0x2, 0}}, {{4, 1, 0x3}}, false},
      {"overlapping masks", {{3, 4, 0, 0x3, 0}, {3, 5, 0, 0x2, 0}}, {{4, 1, 0x3}, {4, 1, 0x2}}, false},
      {"x with z is no run", {{3, 4, 0, 0x1, 0}, {3, 5, 0, 0x4, 0}}, {{4, 0, 0x1}, {3, 2, 0x4}}, false},
      {"z alone writes from x", {{3, 8, 0, 0x4, 0}}, {{6, 2, 0x4}}, false},
      {"z near the start rotates", {{3, 1, 0, 0x4, 0}}, {{1, 0, 0x1}}, true},
      {"no component", {{3, 2, 0, 0x0, 0}}, {{2, 4095, 0x0}}, false},
      {"another register or stream", {{4, 2, 0, 0x1, 0}, {3, 2, 0, 0x1, 1}}, {}, false},
  };
  for (const Case& c : cases) {
    Bench bench(1);
    TestGenerator& gen = *bench.generator;
    gen.EmitStreamOutWrites(3, 7, 0, c.declarations, gen.Cf(), gen.Alu());
    const decode::DecodedProgram program = bench.Decode();
    ASSERT_TRUE(program.Ok()) << c.what << "\n" << program.FaultText();
    std::vector<const decode::DecodedCf*> writes;
    u32 rotations = 0;
    for (const decode::DecodedCf& cf : program.cf) {
      if (cf.wordClass == grouped::CfWordClass::Export) {
        writes.push_back(&cf);
      } else {
        ++rotations;
        ASSERT_EQ(cf.groups.size(), 1u) << c.what;
        EXPECT_EQ(cf.groups[0].words.size(), 4u) << c.what;
      }
    }
    EXPECT_EQ(rotations, c.rotates ? 2u : 0u) << c.what;
    ASSERT_EQ(writes.size(), c.writes.size()) << c.what;
    for (u32 w = 0; w < writes.size(); ++w) {
      EXPECT_EQ(writes[w]->row->code, u32(grouped::CfCode::StreamWrite0)) << c.what;
      EXPECT_EQ(writes[w]->arrayBase, c.writes[w].base) << c.what;
      EXPECT_EQ(writes[w]->valueReg, 7u) << c.what;
      EXPECT_EQ(writes[w]->arraySize, c.writes[w].size) << c.what;
      EXPECT_EQ(writes[w]->componentMask, c.writes[w].mask) << c.what;
      // The offsets count dwords.
      EXPECT_EQ(writes[w]->elementSize, 0u) << c.what;
    }
  }
}

// The client's rows are the stream-output declarations, read when its stream-output word is set: output register,
// dword offset, buffer, component mask and stream.
TEST(ClassicEmission, StreamOutputWritesFollowTheClientsRows) {
  const std::array<std::array<u32, kClientStateRowWords>, 3> rows = {
      {{3, 4, 1, 0x1, 0}, {3, 5, 1, 0x2, 0}, {5, 9, 0, 0x1, 0}}};
  for (const bool declared : {false, true}) {
    SCOPED_TRACE(declared ? "stream output" : "none");
    Bench bench(6);
    auto& state = bench.compiler.clientState;
    state[u32(SCClientStateWord::Word28)] = declared;
    state[u32(SCClientStateWord::NumStateRows)] = u32(rows.size());
    for (u32 k = 0; k < rows.size(); ++k) {
      for (u32 w = 0; w < kClientStateRowWords; ++w) {
        state[u32(SCClientStateWord::FirstStateRow) + k * kClientStateRowWords + w] = rows[k][w];
      }
    }
    TestGenerator& gen = *bench.generator;
    gen.EmitStreamOutputWrites(3, 7, 0, gen.Cf(), gen.Alu());
    const decode::DecodedProgram program = bench.Decode();
    ASSERT_TRUE(program.Ok()) << program.FaultText();
    ASSERT_EQ(program.cf.size(), declared ? 1u : 0u);
    if (!declared) continue;
    EXPECT_EQ(program.cf[0].row->code, u32(grouped::CfCode::StreamWrite0) + 1);
    EXPECT_EQ(program.cf[0].arrayBase, 4u);
    EXPECT_EQ(program.cf[0].arraySize, 1u);
    EXPECT_EQ(program.cf[0].componentMask, 0x3u);
    EXPECT_EQ(program.cf[0].valueReg, 7u);
  }
  // A mask of more than four components, or an offset past the word's field, names no write the word can make.
  for (const std::array<u32, kClientStateRowWords> row :
       {std::array<u32, kClientStateRowWords>{3, 4, 0, 0x11, 0},
        std::array<u32, kClientStateRowWords>{3, 1u << 13, 0, 0x1, 0}}) {
    Bench bench(1);
    auto& state = bench.compiler.clientState;
    state[u32(SCClientStateWord::Word28)] = 1;
    state[u32(SCClientStateWord::NumStateRows)] = 1;
    for (u32 w = 0; w < kClientStateRowWords; ++w) state[u32(SCClientStateWord::FirstStateRow) + w] = row[w];
    TestGenerator& gen = *bench.generator;
    EXPECT_EQ(bench.compiler->Try([&] { gen.EmitStreamOutputWrites(3, 7, 0, gen.Cf(), gen.Alu()); }),
              SCError::InvalidStream);
  }
}

// A geometry copy program's register rotations are clauses of the copy program: the main program's counts of
// clauses and groups, from which its instruction count comes, leave them out.
TEST(ClassicEmission, TheCopyProgramsRotationsAreNotCountedAsTheMainPrograms) {
  for (u32 generation : {1u, 6u}) {
    SCOPED_TRACE(testing::Message() << "generation " << generation);
    Bench bench(generation, {}, {}, SCStage::Geometry);
    TestGenerator& gen = *bench.generator;
    const std::vector<StreamOutDeclaration> rotating = {{3, 1, 0, 0x4, 0}};
    gen.EmitStreamOutWrites(3, 7, 0, rotating, gen.Streams(true).cf, gen.Streams(true).alu);
    ASSERT_EQ(gen.Streams(true).cf.size(), 3u) << "a rotation, the write and the rotation back";
    EXPECT_EQ(gen.Streams(true).alu.size(), 8u);
    EXPECT_TRUE(gen.Cf().empty());
    EXPECT_EQ(gen.Stats().aluClauseCount, 0u);
    EXPECT_EQ(gen.aluGroupTotal, 0u);
  }
}

// A plain clause of a geometry stage is its copy program's, and closing it, or writing any copy word, leaves the main
// program's labels waiting: the main clause after a jump's target starts a word of its own rather than merge
// into the clause that the jump passes over.
TEST(ClassicEmission, ACopyProgramsClauseLeavesTheMainProgramsLabelsWaiting) {
  for (u32 generation : {1u, 6u}) {
    SCOPED_TRACE(testing::Message() << "generation " << generation);
    Bench bench(generation, {Option::MergeAluClauses}, {}, SCStage::Geometry);
    TestGenerator& gen = *bench.generator;
    const u32 jump = gen.EmitJumpWord();
    gen.OpenAluClause(2);
    gen.CloseClause();
    gen.PatchJumpHere(jump);
    const std::vector<StreamOutDeclaration> rotating = {{3, 1, 0, 0x4, 0}};
    gen.EmitStreamOutWrites(3, 7, 0, rotating, gen.Streams(true).cf, gen.Streams(true).alu);
    EXPECT_EQ(gen.Streams(true).cf.size(), 3u) << "a rotation, the write and the rotation back";
    gen.OpenAluClause(2);
    gen.CloseClause();
    ASSERT_EQ(gen.Cf().size(), 3u) << "the clause at the jump's target has a word of its own";
    EXPECT_EQ(gen.Fields().Get(gen.Cf()[jump], WordField::CfAddress), 2u);
    EXPECT_EQ(gen.Stats().mergedClauseCount, 0u);
  }
}

// The streams laid out as an image: ALU words after the control flow at 256 bytes, fetch words after them at 128.
TEST(ClassicEmission, ALaidOutImageDecodesLikeItsStreams) {
  Bench bench(6);
  SCInst* const index = bench.InRegister(0);
  SCInst* const load = bench.Op(IrOp::LoadConstant, 1, kAllChannels, {});
  load->SetSrc(1, bench.unit->DeclareConstBuffer(1));
  load->SetSrcDef(2, index);
  load->SetSwizzle(2, Swizzle(0, 0, 0, 0));
  SCInst* const add = bench.Op(IrOp::FAdd, 2, kAllChannels, {load, load});
  add->Set(InstFlag::GroupStart);
  ASSERT_EQ(bench.Emit(), SCError::None) << bench.compiler->LastFailure();
  const TestGenerator& gen = *bench.generator;
  ASSERT_EQ(gen.Cf().size(), 2u);

  const LaidOutImage laidOut = bench.LayOut();
  std::vector<u32> image = laidOut.dwords;
  const u32 aluStart = laidOut.aluStart;
  auto put64 = [&](u32 byte, u64 word) {
    image[byte / 4] = u32(word);
    image[byte / 4 + 1] = u32(word >> 32);
  };
  const decode::ImageLayout layout{u32(gen.Cf().size()), u32(gen.Alu().size()), u32(gen.Fetches().size())};
  const decode::DecodeOptions options{.encoding = gen.Fields().GetEncoding(), .registerCount = 3};
  const decode::DecodedProgram fromImage = decode::DecodeImage(image, layout, options);
  ASSERT_TRUE(fromImage.Ok()) << fromImage.FaultText();
  ASSERT_EQ(fromImage.cf.size(), 2u);
  EXPECT_EQ(fromImage.cf[0].fetches.size(), 1u);
  EXPECT_EQ(fromImage.cf[1].groups.size(), 1u);
  EXPECT_EQ(fromImage.cf[1].groups[0].words.size(), 4u);

  // A fetch clause that points into the ALU area is refused.
  SCWord bad = gen.Cf()[0];
  gen.Fields().Set(bad, WordField::CfAddress, aluStart / 8);
  put64(0, bad);
  EXPECT_FALSE(decode::DecodeImage(image, layout, options).Ok());
}

// An export that another output write follows, an export or a ring write, does not wait for it; the last one does.
TEST(ClassicEmission, OnlyTheLastOfConsecutiveExportsWaits) {
  for (u32 generation : {1u, 6u}) {
    SCOPED_TRACE(testing::Message() << "generation " << generation);
    for (const IrOp last : {IrOp::Export, IrOp::RingWrite}) {
      SCOPED_TRACE(last == IrOp::Export ? "three exports" : "two exports and a ring write");
      Bench bench(generation);
      SCInst* const value = bench.InRegister(3);
      i32 parameter = 0;
      for (const IrOp op : {IrOp::Export, IrOp::Export, last}) {
        SCInst* const written = bench.Op(op, 0, kAllChannels, {value});
        if (op == IrOp::Export) written->SetDstReg(RegType::Param, parameter++);
        written->SetSwizzle(1, Swizzle::Identity());
      }
      ASSERT_EQ(bench.Emit(), SCError::None) << bench.compiler->LastFailure();
      const decode::DecodedProgram program = bench.Decode();
      ASSERT_TRUE(program.Ok()) << program.FaultText();
      std::vector<bool> barriers;
      for (const decode::DecodedCf& word : program.cf) barriers.push_back(word.barrier);
      EXPECT_EQ(barriers, (std::vector<bool>{false, false, true}));
    }
  }
}

// Under the option that orders ring writes after the view accesses before them, a write marked so is acknowledged
// and the program waits for it; it writes the ring all the same. Without the option, or without the mark, it is a
// plain write. (The options table makes the option valid on none of these generations, so that asking for it leaves
// every write plain there.)
TEST(ClassicEmission, ARingWriteOrderedAfterTheViewsIsAcknowledgedAndWaitedFor) {
  constexpr i32 kValueReg = 3;
  constexpr u32 kOutput = 2;
  constexpr u32 kRingDword = kOutput * grouped::kRingLayout.outputDwords;
  for (const u32 generation : {1u, 6u}) {
    for (const bool option : {false, true}) {
      for (const bool ordered : {false, true}) {
        SCOPED_TRACE(testing::Message() << "generation " << generation << (option ? ", the option" : "")
                                        << (ordered ? ", the mark" : ""));
        Bench bench = option ? Bench(generation, {Option::UavNonuavSyncWorkaround2}, {}, SCStage::Geometry)
                             : Bench(generation, {}, {}, SCStage::Geometry);
        SCInst* const value = bench.InRegister(kValueReg);
        SCInst* const write = bench.Op(IrOp::RingWrite, 0, kAllChannels, {value});
        write->SetDstReg(RegType::Temp, 0);
        write->SetSwizzle(1, Swizzle::Identity());
        write->SetSrcLiteralInt(2, 0, 0, 0, 0);
        write->Io().index = kOutput;
        write->Io().ordersAfterViews = ordered;
        ASSERT_EQ(bench.Emit(), SCError::None) << bench.compiler->LastFailure();
        const decode::DecodedProgram program = bench.Decode();
        ASSERT_TRUE(program.Ok()) << program.FaultText();
        const bool acknowledged = ordered && bench.compiler->IsOptionEnabled(Option::UavNonuavSyncWorkaround2);
        ASSERT_EQ(program.cf.size(), acknowledged ? 2u : 1u);
        EXPECT_EQ(program.cf[0].writeType, acknowledged ? kWriteAtLiteral + kAcknowledgedWriteType : kWriteAtLiteral);
        if (acknowledged) {
          EXPECT_EQ(program.cf[1].row->code, u32(grouped::CfCode::Wait));
        }

        exec::WaveInputs inputs;
        inputs.lanes = 1;
        inputs.registers = [](u32, u32 reg, u32 channel) { return reg == kValueReg ? 10 + channel : 0u; };
        const exec::RunResult run = bench.Run(inputs);
        ASSERT_FALSE(run.refusal) << exec::FaultName(run.refusal->fault) << ": " << run.refusal->what;
        ASSERT_EQ(run.ringMemory.count(kRingDword), 1u);
        const exec::MemoryElement& element = run.ringMemory.at(kRingDword);
        EXPECT_EQ(element.channels, kAllChannels.Bits());
        EXPECT_EQ(element.lanes[0], (exec::Vec4{10, 11, 12, 13}));
      }
    }
  }
}

// A ring write at an output whose first dword the array base cannot hold fails the compile, where the field cut to
// its width wrote the output over another.
TEST(ClassicEmission, ARingWritePastWhatItsArrayBaseHoldsIsRefused) {
  for (const u32 generation : {1u, 6u}) {
    SCOPED_TRACE(testing::Message() << "generation " << generation);
    Bench bench(generation, {}, {}, SCStage::Geometry);
    SCInst* const value = bench.InRegister(3);
    SCInst* const write = bench.Op(IrOp::RingWrite, 0, kAllChannels, {value});
    write->SetDstReg(RegType::Temp, 0);
    write->SetSwizzle(1, Swizzle::Identity());
    write->SetSrcLiteralInt(2, 0, 0, 0, 0);
    write->Io().index = (1u << 13) / grouped::kRingLayout.outputDwords;
    EXPECT_EQ(bench.Emit(), SCError::ScratchLimit);
    EXPECT_NE(bench.compiler->LastFailure().find("more than its field holds"), std::string::npos)
        << bench.compiler->LastFailure();
  }
}

// Position and parameter exports fill the channels the value leaves unset with (0, 0, 0, 1); colour exports mask
// them. The words decode to those selects and run on the executor to those values.
TEST(ClassicEmission, ExportsFillOrMaskTheChannelsTheyLeaveUnset) {
  constexpr u32 kValueReg = 3;
  constexpr u32 kZero = u32(grouped::ChannelSelect::Zero), kOne = u32(grouped::ChannelSelect::One),
                kMasked = u32(grouped::ChannelSelect::Masked);
  struct Case {
    RegType type;
    ChannelSet written;
    std::array<u32, 4> selects;
    exec::ExportKind kind;
    std::array<std::optional<float>, 4> values;  // nothing for a masked channel
  };
  const Case cases[] = {
      {RegType::Position,
       ChannelSet::Of(0u, 1u),
       {0, 1, kZero, kOne},
       exec::ExportKind::Position,
       {10.0f, 11.0f, 0.0f, 1.0f}},
      {RegType::Param,
       ChannelSet::Of(0u),
       {0, kZero, kZero, kOne},
       exec::ExportKind::Parameter,
       {10.0f, 0.0f, 0.0f, 1.0f}},
      {RegType::Color,
       ChannelSet::Of(0u, 1u),
       {0, 1, kMasked, kMasked},
       exec::ExportKind::Pixel,
       {10.0f, 11.0f, std::nullopt, std::nullopt}},
  };
  for (const Case& c : cases) {
    for (u32 generation : {1u, 6u}) {
      SCOPED_TRACE(testing::Message() << "register type " << ToUnderlying(c.type) << ", generation " << generation);
      Bench bench(generation);
      SCInst* const value = bench.InRegister(i32(kValueReg));
      SCInst* const exported = bench.Op(IrOp::Export, 0, c.written, {value});
      exported->SetDstReg(c.type, 0);
      exported->SetSwizzle(1, Swizzle::Identity());
      ASSERT_EQ(bench.Emit(), SCError::None) << bench.compiler->LastFailure();
      const decode::DecodedProgram program = bench.Decode();
      ASSERT_TRUE(program.Ok()) << program.FaultText();
      ASSERT_EQ(program.cf.size(), 1u);
      EXPECT_EQ(program.cf[0].exportSelects, c.selects);

      // The export alone, as the last word of a program.
      SCWord word = bench.generator->Cf()[0];
      bench.generator->Fields().Set(word, WordField::CfEndOfProgram, 1);
      const std::array<u32, 2> image{Low32(word), High32(word)};
      const exec::ProgramImage programImage{.generation = generation,
                                            .dwords = image,
                                            .controlFlowEnd = u32(sizeof(image)),
                                            .registerCount = kValueReg + 1};
      exec::WaveInputs inputs;
      inputs.registers = [](u32, u32, u32 channel) { return FloatBits(10.0f + float(channel)); };
      const exec::RunResult run = exec::Execute(programImage, inputs);
      ASSERT_FALSE(run.refusal) << run.refusal->what;
      ASSERT_EQ(run.exports.size(), 1u);
      const exec::ExportRecord& record = run.exports[0];
      EXPECT_EQ(record.kind, c.kind);
      for (u32 channel = 0; channel < 4; ++channel) {
        EXPECT_EQ(((record.channels >> channel) & 1) != 0, c.values[channel].has_value()) << channel;
        if (!c.values[channel]) continue;
        for (const exec::Vec4& lane : record.lanes) EXPECT_EQ(lane[channel], FloatBits(*c.values[channel])) << channel;
      }
    }
  }
}

// Each kind of output goes to its own place with its own defaults: parameters are declared by semantic, one
// declaration for each run of channels that share one, and a parameter that writes nothing takes no slot; clip and
// cull distances are recorded by channel and follow the misc vector where the unit writes it.
TEST(ClassicEmission, ExportsGoWhereTheirKindSaysAndDeclareTheirParameters) {
  constexpr u32 kValueReg = 3;
  constexpr u32 kZero = u32(grouped::ChannelSelect::Zero), kOne = u32(grouped::ChannelSelect::One),
                kMasked = u32(grouped::ChannelSelect::Masked);
  struct Output {
    RegType type;
    u32 key;
    ChannelSet written;
    std::array<ChannelUsage, 4> usage;
    std::array<u16, 4> index;
  };
  struct Word {
    u32 writeType, arrayBase;
    std::array<u32, 4> selects;
  };
  struct Declaration {
    u32 index;
    il::Usage kind;
    u32 id;
    ChannelSet mask;
  };
  struct Case {
    const char* what;
    std::vector<Output> outputs;
    std::vector<Word> words;
    std::vector<Declaration> declarations;
    u32 clipMask, cullMask;
  };
  constexpr auto G = ChannelUsage::Generic;
  const Case cases[] = {
      {"x and y of one semantic, z of another",
       {{RegType::Param, 0, ChannelSet::Of(0u, 1u, 2u), {G, G, G, G}, {1, 1, 2, 0}}},
       {{2, 0, {0, 1, 2, kOne}}},
       {{0, il::Usage::Generic, 1, ChannelSet::Of(0u, 1u)}, {0, il::Usage::Generic, 2, ChannelSet::Of(2u)}},
       0,
       0},
      {"a parameter that writes nothing takes no slot",
       {{RegType::Param, 0, {}, {G, G, G, G}, {}},
        {RegType::Param, 0, ChannelSet::Of(0u), {ChannelUsage::Color0, G, G, G}, {1, 0, 0, 0}},
        {RegType::Param, 0, ChannelSet::Of(0u), {ChannelUsage::Color1, G, G, G}, {1, 0, 0, 0}}},
       {{2, 0, {0, kOne, kOne, kOne}}, {2, 1, {0, kZero, kZero, kZero}}},
       {{0, il::Usage::Color, 2, ChannelSet::Of(0u)}, {1, il::Usage::Color, 3, ChannelSet::Of(0u)}},
       0,
       0},
      {"depth, then a colour target",
       {{RegType::Depth, 0, ChannelSet::Of(0u), {}, {}}, {RegType::Color, 0, ChannelSet::Of(0u, 1u), {}, {}}},
       {{0, 61, {0, kMasked, kMasked, kMasked}}, {0, 0, {0, 1, kMasked, kMasked}}},
       {},
       0,
       0},
      {"clip and cull distances of the second vector",
       {{RegType::ClipDistance,
         1,
         ChannelSet::Of(0u, 1u, 2u),
         {ChannelUsage::ClipDistance, ChannelUsage::ClipDistance, ChannelUsage::CullDistance, G},
         {}}},
       {{1, 62, {0, 1, 2, kZero}}},
       {},
       0x30,
       0x40},
      {"a distance after the misc vector",
       {{RegType::RenderTargetIndex, 0, ChannelSet::Of(0u), {}, {}},
        {RegType::ClipDistance, 0, ChannelSet::Of(0u), {ChannelUsage::ClipDistance, G, G, G}, {}}},
       {{1, 61, {0, kZero, kZero, kZero}}, {1, 62, {0, kZero, kZero, kZero}}},
       {},
       0x1,
       0},
  };
  for (const Case& c : cases) {
    for (u32 generation : {1u, 6u}) {
      SCOPED_TRACE(testing::Message() << c.what << ", generation " << generation);
      Bench bench(generation);
      SCInst* const value = bench.InRegister(i32(kValueReg));
      for (const Output& output : c.outputs) {
        SCInst* const exported = bench.Op(IrOp::Export, 0, output.written, {value});
        exported->SetDstReg(output.type, 0);
        exported->SetSwizzle(1, Swizzle::Identity());
        exported->Io().index = output.key;
        for (u32 ch = 0; ch < 4; ++ch)
          exported->Io().channels[ch] = {.index = output.index[ch], .usage = output.usage[ch]};
      }
      ASSERT_EQ(bench.Emit(), SCError::None) << bench.compiler->LastFailure();
      const decode::DecodedProgram program = bench.Decode();
      ASSERT_TRUE(program.Ok()) << program.FaultText();
      ASSERT_EQ(program.cf.size(), c.words.size());
      for (u32 w = 0; w < c.words.size(); ++w) {
        EXPECT_EQ(program.cf[w].writeType, c.words[w].writeType) << w;
        EXPECT_EQ(program.cf[w].arrayBase, c.words[w].arrayBase) << w;
        EXPECT_EQ(program.cf[w].exportSelects, c.words[w].selects) << w;
      }
      const auto& outputs = bench.compiler->ClassicTarget().state.outputs;
      ASSERT_EQ(outputs.count, c.declarations.size());
      for (u32 d = 0; d < c.declarations.size(); ++d) {
        EXPECT_EQ(outputs.entries[d].regByte, c.declarations[d].index) << d;
        EXPECT_EQ(outputs.entries[d].kind, c.declarations[d].kind) << d;
        EXPECT_EQ(outputs.entries[d].id, c.declarations[d].id) << d;
        EXPECT_EQ(outputs.entries[d].mask, c.declarations[d].mask) << d;
      }
      const SCClassicCodeStats& stats = bench.generator->Stats();
      EXPECT_EQ(stats.clipDistanceMask, c.clipMask);
      EXPECT_EQ(stats.cullDistanceMask, c.cullMask);
      u32 parameters = 0;
      for (const Word& word : c.words) parameters += word.writeType == 2;
      EXPECT_EQ(stats.paramExportCount, parameters);
    }
  }
}

// An export closes the open clause before it, even a parameter export that writes nothing and so leaves no word.
TEST(ClassicEmission, AnExportClosesTheOpenClauseEvenWhenItWritesNothing) {
  for (const ChannelSet written : {ChannelSet(), ChannelSet::Of(0u)}) {
    SCOPED_TRACE(written.Bits());
    Bench bench(6);
    SCInst* const value = bench.InRegister(3);
    SCInst* const exported = bench.Op(IrOp::Export, 0, written, {value});
    exported->SetDstReg(RegType::Param, 0);
    exported->SetSwizzle(1, Swizzle::Identity());
    TestGenerator& gen = *bench.generator;
    ASSERT_EQ(bench.compiler->Try([&] {
      gen.OpenAluClause(1);
      gen.VisitExport(*exported);
    }),
              SCError::None)
        << bench.compiler->LastFailure();
    EXPECT_EQ(gen.clauseKind, ClauseKind::None);
    const decode::DecodedProgram program = bench.Decode();
    ASSERT_TRUE(program.Ok()) << program.FaultText();
    ASSERT_EQ(program.cf.size(), written.Empty() ? 1u : 2u);
    EXPECT_EQ(program.cf[0].groups.size(), 1u);
    EXPECT_EQ(bench.generator->Stats().paramExportCount, written.Empty() ? 0u : 1u);
  }
}

// The first colour export's place is recorded, and every colour export counts towards the limit of targets.
TEST(ClassicEmission, ColourExportsRecordTheirPlaceAndLimit) {
  for (u32 generation : {1u, 6u}) {
    SCOPED_TRACE(generation);
    Bench bench(generation);
    SCInst* const value = bench.InRegister(3);
    for (i32 target : {3, 1}) {
      SCInst* const exported = bench.Op(IrOp::Export, 0, kAllChannels, {value});
      exported->SetDstReg(RegType::Color, target);
      exported->SetSwizzle(1, Swizzle::Identity());
    }
    ASSERT_EQ(bench.Emit(), SCError::None) << bench.compiler->LastFailure();
    EXPECT_EQ(bench.generator->Stats().firstColorExport, 0);
    EXPECT_EQ(bench.generator->Stats().exportLimit, generation >= 5 ? 2u : 3u);
    EXPECT_EQ(bench.generator->Mark(SCExportMark::PixelOutput), 1);
  }
}

// A clause of one group that moves the low half of a special value into r2.x and its high half into r2.y.
void ExpectMovesOfHalves(const decode::DecodedCf& clause, grouped::AluSelector low, grouped::AluSelector high) {
  ASSERT_EQ(clause.groups.size(), 1u);
  ASSERT_EQ(clause.groups[0].words.size(), 2u);
  for (u32 half = 0; half < 2; ++half) {
    const decode::DecodedAluWord& word = clause.groups[0].words[half];
    EXPECT_EQ(word.row->middleOpcode, ToUnderlying(IrOp::Mov));
    EXPECT_EQ(word.dstReg, 2u);
    EXPECT_EQ(word.dstChannel, half);
    EXPECT_EQ(word.sources[0].selector, u32(half == 0 ? low : high));
  }
}

// The active mask is read inside a push whose target skips the clause that pops it: two moves of the mask's halves
// into x and y, in a clause of their own.
TEST(ClassicEmission, TheActiveMaskIsReadInAClauseOfItsOwnThatPopsItsPush) {
  for (u32 generation : {1u, 6u}) {
    SCOPED_TRACE(generation);
    Bench bench(generation);
    SCInst* const r0 = bench.InRegister(0);
    bench.Op(IrOp::FAdd, 1, ChannelSet::Of(0u), {r0, r0});
    SCInst* const mask = bench.Op(IrOp::SpecialValues, 2, ChannelSet::Of(0u, 1u), {});
    SCInst* const exported = bench.Op(IrOp::Export, 0, ChannelSet::Of(0u, 1u), {mask});
    exported->SetDstReg(RegType::Param, 0);
    exported->SetSwizzle(1, Swizzle::Identity());
    ASSERT_EQ(bench.Emit(), SCError::None) << bench.compiler->LastFailure();
    const decode::DecodedProgram program = bench.Decode();
    ASSERT_TRUE(program.Ok()) << program.FaultText();
    ASSERT_EQ(program.cf.size(), 4u);
    EXPECT_EQ(program.cf[1].row->code, u32(grouped::CfCode::Push));
    EXPECT_EQ(program.cf[1].address, 3u);
    EXPECT_EQ(bench.generator->Fields().Get(bench.generator->Cf()[1], WordField::CfPixelStageFlag), 1u);
    const decode::DecodedCf& clause = program.cf[2];
    EXPECT_EQ(clause.row->code, u32(grouped::AluClauseCode::PopAfter));
    EXPECT_EQ(clause.address, program.cf[0].address + 1) << "after the add's one word";
    ASSERT_NO_FATAL_FAILURE(
        ExpectMovesOfHalves(clause, grouped::AluSelector::ActiveMaskLow, grouped::AluSelector::ActiveMaskHigh));
    EXPECT_EQ(bench.generator->stackDepth, 0);
    EXPECT_EQ(bench.generator->maxStackDepth, i32(bench.generator->StackUnits().push));
  }
}

// A fence that orders global memory closes the open clause and waits for the acknowledgement of the writes before
// it; one that orders only the data share or the group waits for nothing.
TEST(ClassicEmission, OnlyAnOrderOnGlobalMemoryWaits) {
  struct Case {
    const char* name;
    FencePayload fence;
    bool waits;
  };
  const Case cases[] = {
      {"global memory", {.ordersGlobal = true}, true},
      {"a barrier over global memory", {.isBarrier = true, .ordersGlobal = true}, true},
      {"the data share", {.ordersLds = true}, false},
      {"a barrier over the data share", {.isBarrier = true, .ordersLds = true, .isGroupScoped = true}, false},
  };
  for (const Case& c : cases) {
    for (u32 generation : {1u, 6u}) {
      SCOPED_TRACE(testing::Message() << c.name << ", generation " << generation);
      Bench bench(generation);
      SCInst* const r0 = bench.InRegister(0);
      SCInst* const add = bench.Op(IrOp::FAdd, 1, ChannelSet::Of(0u), {r0, r0});
      add->SetSrcLiteralF32(2, 2.0f, 2.0f, 2.0f, 2.0f);
      SCInst* const fence = bench.Op(IrOp::Fence, 0, ChannelSet::Of(0u), {});
      fence->Dst().regType = RegType::Global;
      fence->Fence() = c.fence;
      SCInst* const mul = bench.Op(IrOp::FMul, 2, ChannelSet::Of(0u), {add, add});
      mul->SetSrcLiteralF32(2, 0.5f, 0.5f, 0.5f, 0.5f);
      ASSERT_EQ(bench.Emit(), SCError::None) << bench.compiler->LastFailure();
      const decode::DecodedProgram program = bench.Decode(3);
      ASSERT_TRUE(program.Ok()) << program.FaultText();
      if (c.waits) {
        ASSERT_EQ(program.cf.size(), 3u);
        EXPECT_EQ(program.cf[0].groups.size(), 1u);
        EXPECT_EQ(program.cf[1].row->code, u32(grouped::CfCode::Wait));
        // The clause after the wait reads the add's result from its register, not from the previous group.
        ASSERT_EQ(program.cf[2].groups.size(), 1u);
        EXPECT_EQ(program.cf[2].groups[0].words[0].sources[0].selector, 1u);
      } else {
        ASSERT_EQ(program.cf.size(), 1u);
        EXPECT_EQ(program.cf[0].row->code, u32(grouped::AluClauseCode::Clause));
      }
    }
  }
}

// A clock read moves the timer's low half into x and its high half into y, in one group, and waits for nothing.
TEST(ClassicEmission, AClockReadMovesTheTimersHalvesInOneGroup) {
  for (IrOp op : {IrOp::ReadClock, IrOp::ReadRealTime}) {
    for (u32 generation : {1u, 6u}) {
      SCOPED_TRACE(testing::Message() << ToUnderlying(op) << ", generation " << generation);
      Bench bench(generation);
      SCInst* const timer = SCCreateInst(*bench.unit, IrOp::Mov);
      timer->SetDstReg(RegType::Timer, 0);
      bench.unit->Entry()->AppendInst(timer);
      SCInst* const read = bench.Op(op, 2, ChannelSet::Of(0u, 1u), {timer});
      read->SetSwizzle(1, Swizzle::Identity());
      ASSERT_EQ(bench.Emit(), SCError::None) << bench.compiler->LastFailure();
      const decode::DecodedProgram program = bench.Decode();
      ASSERT_TRUE(program.Ok()) << program.FaultText();
      ASSERT_EQ(program.cf.size(), 1u);
      const decode::DecodedCf& clause = program.cf[0];
      ASSERT_NO_FATAL_FAILURE(
          ExpectMovesOfHalves(clause, grouped::AluSelector::TimerLow, grouped::AluSelector::TimerHigh));
    }
  }
}

// These encodings have no words for unordered-access writes and atomics, the global data share, the global wave
// syncs (their control word would carry no operation, so the sync would be dropped), the writes of tessellation
// factors, lane counts, the channel-pair family or a jump through a table.
TEST(ClassicEmission, OperationsWithoutWordsFailAsUnsupported) {
  const std::string atomics = "unordered-access atomics have no control code and no view or register fields";
  const std::string stores = "unordered-access stores have no control code and no view or register fields";
  const std::string share = "operations of the global data share and tessellation-factor writes have no fetch words";
  const std::string syncs = "a memory or table operation that the earlier generations' emitter lacks";
  const std::pair<IrOp, std::string> kCases[] = {
      {IrOp::UavStore, atomics},
      {IrOp::Uav388, atomics},
      {IrOp::UavAtomic, atomics},
      {IrOp::UavAtomicFMin, atomics},
      {IrOp::Uav474, stores},
      {IrOp::GdsRead, share},
      {IrOp::TessFactorWrite, share},
      {IrOp::GdsAtomicU32, share},
      {IrOp::GdsDCompareExchange, share},
      {IrOp::GwsSignal, syncs},
      {IrOp::GwsWait, syncs},
      {IrOp::GwsBarrier, syncs},
      {IrOp::GwsInit, syncs},
      {IrOp::CountLanes, "lane counts have no ALU codes"},
      {IrOp::CountLowerLanes, "lane counts have no ALU codes"},
      {IrOp::TableJump, syncs},
  };
  for (const auto& [op, reason] : kCases) {
    Bench bench(6);
    SCInst* const r0 = bench.InRegister(0);
    bench.Op(op, 1, ChannelSet::Of(0u), {r0});
    EXPECT_EQ(bench.Emit(), SCError::Unsupported) << ToUnderlying(op) << ": " << bench.compiler->LastFailure();
    EXPECT_NE(bench.compiler->LastFailure().find(reason), std::string::npos)
        << ToUnderlying(op) << ": " << bench.compiler->LastFailure();
    EXPECT_TRUE(bench.generator->Cf().empty());
  }
  // A store to, and a read of, "P" memory, whose array no record of the unit sizes.
  for (const bool store : {true, false}) {
    Bench bench(6);
    SCInst* const r0 = bench.InRegister(0);
    SCInst* const access = bench.Op(store ? IrOp::StoreArray : IrOp::LoadArray, 0, kAllChannels, {});
    if (store) {
      access->SetDstReg(RegType::P, 0);
      access->SetSrcDef(1, r0);
    } else {
      access->SetOperandReg(1, RegType::P, 0);
    }
    access->SetSrcLiteralInt(2, 0, 0, 0, 0);
    EXPECT_EQ(bench.Emit(), SCError::Unsupported);
    EXPECT_NE(bench.compiler->LastFailure().find("\"P\" memory"), std::string::npos) << bench.compiler->LastFailure();
    EXPECT_TRUE(bench.generator->Cf().empty());
  }
}

// An operation of three sources that has no code fails by its name, whichever form its word would take.
TEST(ClassicEmission, AThreeSourceOperationWithoutACodeFailsByItsName) {
  for (IrOp op : {IrOp::IMad, IrOp::SadU8}) {
    Bench bench(1);
    SCInst* const r0 = bench.InRegister(0);
    bench.Op(op, 1, ChannelSet::Of(0u), {r0, r0, r0});
    EXPECT_EQ(bench.Emit(), SCError::Unsupported) << ToUnderlying(op);
    EXPECT_EQ(bench.compiler->LastFailure(),
              "Unsupported: " + std::string(InfoOf(op).name) + " has no encoding on the earlier generations");
  }
}

// An integer three-source code owns one value of the opcode field, which leaves no room for a result scale.
TEST(ClassicEmission, AnUnscaledThreeSourceOperationWithAResultScaleFailsByItsName) {
  for (IrOp op : {IrOp::Select, IrOp::BitSelect, IrOp::UBitExtract}) {
    Bench bench(1);
    SCInst* const r0 = bench.InRegister(0);
    bench.Op(op, 1, ChannelSet::Of(0u), {r0, r0, r0})->outputScale = 1;
    EXPECT_EQ(bench.Emit(), SCError::Unsupported) << ToUnderlying(op);
    EXPECT_EQ(bench.compiler->LastFailure(), "Unsupported: " + std::string(InfoOf(op).name) + " with a result scale");
  }
}

}  // namespace
}  // namespace qor::sc
