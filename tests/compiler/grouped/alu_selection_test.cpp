// The rest of ALU selection on the earlier generations: sources that are no plain register (shared registers, indexed
// constants and inputs, the wave's own values), reads through plain copies, results that only the next group reads,
// channel-pair and x/y operations, interpolation groups, emits and cuts, and the fetch-word queries.
#include <gtest/gtest.h>

#include <algorithm>

#include "compiler/grouped/target/classic_target.h"
#include "tests/compiler/grouped/emission_bench.h"

namespace qor::sc {
namespace {

namespace decode = grouped::test;
namespace exec = grouped::exec;
using grouped::AluIndexMode;
using grouped::AluSelector;

constexpr u32 kRegisterCount = 16;

u32 Get(const Bench& bench, SCWord word, WordField field) { return bench.generator->Fields().Get(word, field); }

// A definition of `type` made before the block, at register or index `number`.
SCInst* Define(Bench& bench, RegType type, i32 number, u32 indexBase = 0) {
  SCInst* const inst = SCCreateInst(*bench.unit, IrOp::Mov);
  inst->SetDstReg(type, number);
  inst->indexBase = indexBase;
  bench.unit->Entry()->AppendInst(inst);
  return inst;
}

TEST(ClassicAluSources, EachKindOfSourceHasItsSelectAndAddressing) {
  struct Case {
    const char* name;
    RegType type;
    u32 indexBase;
    u32 channel;
    u32 selector, readChannel;
    bool relative;
    std::optional<AluIndexMode> indexMode;
  };
  const Case cases[] = {
      {"a shared register", RegType::Shared, 0, 2, 7, 2, true, AluIndexMode::SharedRegister},
      {"a loop-indexed constant", RegType::ConstLoopIndexed, 12, 1, 256 + 12, 1, true, AluIndexMode::LoopIndex},
      {"a loop-indexed input", RegType::InputLoopIndexed, 9, 3, 9, 3, true, AluIndexMode::LoopIndex},
      {"the wave id", RegType::WaveId, 0, 2, u32(AluSelector::WaveId), 0, false, std::nullopt},
      {"the active mask's low half", RegType::ActiveMask, 0, 0, u32(AluSelector::ActiveMaskLow), 0, false,
       std::nullopt},
      {"the active mask's high half", RegType::ActiveMask, 0, 1, u32(AluSelector::ActiveMaskHigh), 0, false,
       std::nullopt},
      {"the timer's high half", RegType::Timer, 0, 1, u32(AluSelector::TimerHigh), 1, false, std::nullopt},
      {"the timer's low half", RegType::Timer, 0, 0, u32(AluSelector::TimerLow), 0, false, std::nullopt},
      {"the data-share queue", RegType::LdsQueue, 0, 1, u32(AluSelector::LdsQueueOther), 1, false, std::nullopt},
      {"the pixel's new-primitive mask", RegType::NewPrimMaskPixel, 0, 0, u32(AluSelector::NewPrimMaskPixelLow), 0,
       false, std::nullopt},
  };
  for (const Case& c : cases) {
    for (u32 generation : {1u, 6u}) {
      SCOPED_TRACE(testing::Message() << c.name << ", generation " << generation);
      Bench bench(generation);
      SCInst* const source = Define(bench, c.type, 7, c.indexBase);
      SCInst* const r0 = bench.InRegister(0);
      SCInst* const add = bench.Op(IrOp::FAdd, 1, ChannelSet::Of(0u), {source, r0});
      add->SetSwizzle(1, Swizzle(c.channel, c.channel, c.channel, c.channel));
      ASSERT_EQ(bench.Emit(), SCError::None) << bench.compiler->LastFailure();
      const decode::DecodedProgram program = bench.Decode(kRegisterCount);
      ASSERT_TRUE(program.Ok()) << program.FaultText();
      const decode::DecodedAluWord& word = program.cf[0].groups[0].words[0];
      EXPECT_EQ(word.sources[0].selector, c.selector);
      EXPECT_EQ(word.sources[0].channel, c.readChannel);
      EXPECT_EQ(word.sources[0].relative, c.relative);
      EXPECT_FALSE(word.sources[1].relative) << "a plain register";
      EXPECT_EQ(word.indexMode, c.indexMode.value_or(AluIndexMode::IndexRegister0));
      // Generations 1 to 4 mark a clause that reads through the loop index.
      EXPECT_EQ(Get(bench, bench.generator->Cf().back(), WordField::AluClauseIndexFlag),
                u32(generation <= 4 && c.indexMode == AluIndexMode::LoopIndex));
      // A read relative to the constant file marks the constant that it starts at as read.
      EXPECT_EQ(bench.compiler->Result().usage.read.Has(c.indexBase), c.type == RegType::ConstLoopIndexed);
    }
  }
}

// The middle IR does not say through which index register a register-indexed constant is read: such a read fails the
// compile rather than read through index register 0 by chance.
TEST(ClassicAluSources, AReadThroughAnIndexRegisterFailsLoudly) {
  Bench bench(6);
  SCInst* const constant = Define(bench, RegType::ConstIndexed, 0, 4);
  SCInst* const r0 = bench.InRegister(0);
  bench.Op(IrOp::FAdd, 1, ChannelSet::Of(0u), {constant, r0});
  EXPECT_EQ(bench.Emit(), SCError::Unsupported);
}

// A relatively addressed output is written at its index, with the loop index.
TEST(ClassicAluSources, ALoopIndexedOutputIsARelativeDestination) {
  Bench bench(1);
  SCInst* const r0 = bench.InRegister(0);
  SCInst* const write = bench.Op(IrOp::Mov, 0, ChannelSet::Of(0u, 1u), {r0});
  write->SetDstReg(RegType::OutputLoopIndexed, 0);
  write->indexBase = 5;
  ASSERT_EQ(bench.Emit(), SCError::None) << bench.compiler->LastFailure();
  const decode::DecodedProgram program = bench.Decode(kRegisterCount);
  ASSERT_TRUE(program.Ok()) << program.FaultText();
  u32 words = 0;
  for (const decode::DecodedCf& cf : program.cf) {
    for (const decode::DecodedGroup& group : cf.groups) {
      for (const decode::DecodedAluWord& word : group.words) {
        EXPECT_EQ(word.dstReg, 5u);
        EXPECT_TRUE(word.dstRelative);
        EXPECT_EQ(word.indexMode, AluIndexMode::LoopIndex);
        ++words;
      }
    }
  }
  EXPECT_EQ(words, 2u);
}

// Results in registers, exported as parameter 0 and run on the executor.
std::vector<exec::Vec4> RunAndExport(Bench& bench, SCInst* result) {
  exec::WaveInputs inputs;
  inputs.registers = [](u32 lane, u32 reg, u32 channel) { return FloatBits(float(lane + 8 * reg + channel)); };
  return bench.ExportAndRun(result, inputs, kRegisterCount);
}

// A source read through a copy of a constant reads the constant itself; through a copy into another register it
// reads that register, whose value the copy may have outlived.
TEST(ClassicAluSources, ReadsThroughPlainCopiesKeepTheirValues) {
  for (u32 generation : {1u, 6u}) {
    SCOPED_TRACE(testing::Message() << "generation " << generation);
    Bench bench(generation);
    SCInst* const one = bench.Op(IrOp::Mov, 5, kAllChannels, {});
    one->SetSrcLiteralF32(1, 1.0f, 1.0f, 1.0f, 1.0f);
    SCInst* const r0 = bench.InRegister(0);
    SCInst* const copy = bench.Op(IrOp::Mov, 6, kAllChannels, {r0});
    SCInst* const sum = bench.Op(IrOp::FAdd, 7, kAllChannels, {one, copy});
    const std::vector<exec::Vec4> lanes = RunAndExport(bench, sum);
    ASSERT_EQ(lanes.size(), 16u);
    for (u32 lane = 0; lane < lanes.size(); ++lane) {
      for (u32 c = 0; c < 4; ++c) EXPECT_EQ(lanes[lane][c], FloatBits(1.0f + float(lane + c))) << lane << " " << c;
    }
    const decode::DecodedProgram program = bench.Decode(kRegisterCount);
    ASSERT_TRUE(program.Ok()) << program.FaultText();
    const decode::DecodedGroup& last = program.cf[0].groups.back();
    EXPECT_EQ(last.words[0].sources[0].selector, u32(AluSelector::One)) << "the copied constant is read inline";
    EXPECT_EQ(last.words[0].sources[1].selector, u32(AluSelector::PreviousVector))
        << "the copy into register 6 is read where the copy left it";
  }
}

constexpr u32 kFloatOneBits = 0x3F800000, kFloatMinusOneBits = 0xBF800000;

// A float operation reads a literal by the float rules whatever its declared kind, as the group model counts it: 1.0
// and -1.0 declared as integers are inline constants, not literal words.
TEST(ClassicAluSources, AFloatOperationReadsIntegerDeclaredOnesInline) {
  for (u32 generation : {1u, 6u}) {
    SCOPED_TRACE(testing::Message() << "generation " << generation);
    Bench bench(generation);
    SCInst* const r0 = bench.InRegister(0);
    SCInst* const product = bench.Op(IrOp::FMul, 1, kAllChannels, {r0, r0});
    product->SetSrcLiteralInt(2, kFloatOneBits, kFloatMinusOneBits, kFloatOneBits, kFloatMinusOneBits);
    const std::vector<exec::Vec4> lanes = RunAndExport(bench, product);
    ASSERT_EQ(lanes.size(), 16u);
    for (u32 lane = 0; lane < lanes.size(); ++lane) {
      for (u32 c = 0; c < 4; ++c) {
        EXPECT_EQ(lanes[lane][c], FloatBits(float(lane + c) * (c % 2 ? -1.0f : 1.0f))) << lane << " " << c;
      }
    }
    const decode::DecodedProgram program = bench.Decode(kRegisterCount);
    ASSERT_TRUE(program.Ok()) << program.FaultText();
    const decode::DecodedGroup& group = program.cf[0].groups.front();
    EXPECT_TRUE(group.literals.empty());
    for (const decode::DecodedAluWord& word : group.words) {
      EXPECT_EQ(word.sources[1].selector, u32(AluSelector::One)) << word.dstChannel;
      EXPECT_EQ(word.sources[1].negate, word.dstChannel % 2 == 1) << word.dstChannel;
    }
  }
}

// The fifth slot's result in the second clause temporary names another channel in its word, but the next group reads
// it from the previous results by the channel that it computes. That read once missed it and took the register,
// which the word never wrote.
TEST(ClassicAluSources, TheFifthSlotsClauseTemporaryResultIsReadByItsOwnChannel) {
  for (u32 generation : {1u, 6u}) {
    SCOPED_TRACE(testing::Message() << "generation " << generation);
    Bench bench(generation);
    SCInst* const r0 = bench.InRegister(0);
    SCInst* const r1 = bench.InRegister(1);
    SCInst* const temporary = bench.Op(IrOp::FAdd, bench.ClauseTemporary(1), ChannelSet::Of(1u), {r0, r1});
    temporary->Set(InstFlag::TransPlaced);
    SCInst* const doubled = bench.Op(IrOp::FAdd, 2, kAllChannels, {temporary, temporary});
    doubled->SetSwizzle(1, Swizzle(kY, kY, kY, kY));
    doubled->SetSwizzle(2, Swizzle(kY, kY, kY, kY));
    const std::vector<exec::Vec4> lanes = RunAndExport(bench, doubled);
    ASSERT_EQ(lanes.size(), 16u);
    for (u32 lane = 0; lane < lanes.size(); ++lane) {
      for (u32 c = 0; c < 4; ++c) EXPECT_EQ(lanes[lane][c], FloatBits(2.0f * float(2 * lane + 10))) << lane << " " << c;
    }
    // The first group's last word is its fifth slot's.
    const auto& alu = bench.generator->Alu();
    const auto fifth =
        std::find_if(alu.begin(), alu.end(), [&](SCWord w) { return Get(bench, w, WordField::AluLast); });
    ASSERT_NE(fifth, alu.end());
    EXPECT_EQ(Get(bench, *fifth, WordField::AluDstChan), 0u) << "the first channel of the group";
  }
}

// A result in a clause temporary is read by the next group from the previous results; the word does not write it.
TEST(ClassicAluSources, AClauseTemporaryResultReachesTheNextGroupUnwritten) {
  for (u32 generation : {1u, 6u}) {
    SCOPED_TRACE(testing::Message() << "generation " << generation);
    Bench bench(generation);
    SCInst* const r0 = bench.InRegister(0);
    SCInst* const r1 = bench.InRegister(1);
    SCInst* const temporary = bench.Op(IrOp::FAdd, bench.ClauseTemporary(0), kAllChannels, {r0, r1});
    SCInst* const doubled = bench.Op(IrOp::FAdd, 2, kAllChannels, {temporary, temporary});
    const std::vector<exec::Vec4> lanes = RunAndExport(bench, doubled);
    ASSERT_EQ(lanes.size(), 16u);
    for (u32 lane = 0; lane < lanes.size(); ++lane) {
      for (u32 c = 0; c < 4; ++c) {
        EXPECT_EQ(lanes[lane][c], FloatBits(2.0f * float(2 * lane + 8 + 2 * c))) << lane << " " << c;
      }
    }
    for (u32 w = 0; w < 4; ++w) {
      EXPECT_EQ(Get(bench, bench.generator->Alu()[w], WordField::AluWriteFlag), 0u);
    }
  }
}

// Registers past the thread's temporaries count down from the top of the file in the words, read and written alike:
// the scheduler's clause temporaries land on the two highest, which hold values only within a clause and leave the
// program's register count alone. Numbering them up from the temporaries once named registers past the program's.
TEST(ClassicAluSources, RegistersPastTheThreadsTemporariesCountDownFromTheTopOfTheFile) {
  struct Case {
    i32 pastTemporaries;  // The allocated register, relative to the first past the thread's temporaries.
    u32 word;
  };
  const Case cases[] = {{-1, 63}, {0, 127}, {1, 126}, {2, 125}, {3, 124}};
  for (u32 generation : {1u, 6u}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "generation " << generation << ", " << c.pastTemporaries);
      Bench bench(generation);
      const i32 reg = bench.ClauseTemporary(0) + c.pastTemporaries;
      ASSERT_EQ(bench.ClauseTemporary(0), 64);
      SCInst* const value = bench.InRegister(reg);
      SCInst* const r0 = bench.InRegister(0);
      SCInst* const sum = bench.Op(IrOp::FAdd, 1, ChannelSet::Of(0u), {value, r0});
      bench.Op(IrOp::FMad, reg, ChannelSet::Of(0u), {sum, r0, r0});
      ASSERT_EQ(bench.Emit(), SCError::None) << bench.compiler->LastFailure();
      const auto& alu = bench.generator->Alu();
      ASSERT_EQ(alu.size(), 2u);
      EXPECT_EQ(Get(bench, alu[0], WordField::AluSrc0Select), c.word);
      EXPECT_EQ(Get(bench, alu[1], WordField::AluDstReg), c.word);
      const bool isClauseTemporary = c.word >= 126;
      EXPECT_EQ(bench.generator->wordRegisters, isClauseTemporary ? 2u : c.word + 1);
    }
  }
}

TEST(ClassicAluSources, APredicatedInstructionCarriesItsPredicateSelect) {
  Bench bench(6);
  SCInst* const r0 = bench.InRegister(0);
  SCInst* const add = bench.Op(IrOp::FAdd, 1, ChannelSet::Of(0u), {r0, r0});
  add->predication = 2;
  SCInst* const own = bench.Op(IrOp::FAdd, 2, ChannelSet::Of(0u), {r0, r0});
  own->predication = 3;
  own->Set(InstFlag::OwnCondition);
  ASSERT_EQ(bench.Emit(), SCError::None) << bench.compiler->LastFailure();
  // The predicated group starts with its predicate restored, in a group of its own.
  const auto& alu = bench.generator->Alu();
  ASSERT_EQ(alu.size(), 3u);
  EXPECT_EQ(Get(bench, alu[1], WordField::AluPredSel), 2u);
  EXPECT_EQ(Get(bench, alu[2], WordField::AluPredSel), 0u) << "decides its own condition";
}

// A channel's instruction placed in the fifth slot still holds its channel's slot: an empty one takes the ready-made
// filler word of that slot, which names the slot as its channel and reads it from the previous results.
TEST(ClassicAluSources, TheFifthSlotsChannelTakesTheFillerWordOfItsSlot) {
  for (u32 generation : {1u, 6u}) {
    SCOPED_TRACE(testing::Message() << "generation " << generation);
    Bench bench(generation);
    SCInst* const r0 = bench.InRegister(0);
    // One placed there for its group, one whose operation only that slot runs.
    bench.Op(IrOp::FAdd, 1, ChannelSet::Of(1u), {r0, r0})->Set(InstFlag::TransPlaced);
    bench.Op(IrOp::Exp2, 2, ChannelSet::Of(1u), {r0})->Set(InstFlag::GroupStart);
    ASSERT_EQ(bench.Emit(), SCError::None) << bench.compiler->LastFailure();
    const decode::DecodedProgram program = bench.Decode(kRegisterCount);
    ASSERT_TRUE(program.Ok()) << program.FaultText();
    const auto& alu = bench.generator->Alu();
    ASSERT_EQ(alu.size(), 4u);
    for (u32 group : {0u, 2u}) {
      EXPECT_EQ(alu[group], bench.generator->Fields().PresetAluWord(1));
      EXPECT_EQ(Get(bench, alu[group + 1], WordField::AluDstChan), 1u);
      EXPECT_EQ(Get(bench, alu[group + 1], WordField::AluLast), 1u);
    }
  }
}

// The scheduler may place an operation in the group that computes its source; what the hardware reads for such a
// source is given nowhere, so the compile fails rather than read the register's old value.
TEST(ClassicAluSources, AResultForwardedWithinItsGroupFailsLoudly) {
  Bench bench(6);
  SCInst* const r0 = bench.InRegister(0);
  bench.Op(IrOp::FAdd, 1, ChannelSet::Of(0u), {r0, r0})->Set(InstFlag::ForwardedSrcA);
  EXPECT_EQ(bench.Emit(), SCError::Unsupported);
  EXPECT_EQ(bench.compiler->LastFailure(), "Unsupported: an operation that reads a result of its own group");
}

// A clause merged into the one before drops its first group only where that group is the predicate restore it
// opened with: a clause that opens with another group and restores the predicate later keeps every group.
TEST(ClassicAluSources, AMergedClauseDropsOnlyTheRestoreItOpensWith) {
  for (u32 generation : {1u, 6u}) {
    for (bool restoreFirst : {false, true}) {
      SCOPED_TRACE(testing::Message() << "generation " << generation << (restoreFirst ? ", restore first" : ""));
      Bench bench(generation, {Option::MergeAluClauses, Option::PredicateIfs});
      SCInst* const r0 = bench.InRegister(0);
      bench.Op(IrOp::FAdd, 1, ChannelSet::Of(0u), {r0, r0});
      SCInst* const opening = bench.Op(IrOp::FAdd, 2, ChannelSet::Of(0u), {r0, r0});
      opening->Set(InstFlag::GroupStart);
      if (restoreFirst) opening->predication = 2;
      bench.Op(IrOp::FAdd, 3, ChannelSet::Of(0u), {r0, r0})->predication = 2;
      ASSERT_EQ(bench.Emit(), SCError::None) << bench.compiler->LastFailure();
      const decode::DecodedProgram program = bench.Decode(kRegisterCount);
      ASSERT_TRUE(program.Ok()) << program.FaultText();
      ASSERT_EQ(program.cf.size(), 1u) << "merged";
      std::vector<u32> written;
      u32 restores = 0;
      for (const decode::DecodedGroup& group : program.cf[0].groups) {
        for (const decode::DecodedAluWord& word : group.words) {
          if (word.writes) written.push_back(word.dstReg);
          if (word.updatesPredicate) ++restores;
        }
      }
      EXPECT_EQ(written, (std::vector<u32>{1, 2, 3}));
      // Each predicated group restores the predicate first; the merge drops the restore that led the clause.
      EXPECT_EQ(restores, 1u);
    }
  }
}

// A kill, an index load or a predicate has no register to write: its words name register 0 and write nothing, where
// they once wrote register 0 over whatever it held.
TEST(ClassicAluSources, DestinationsOutsideTheRegisterFileWriteNothing) {
  struct Case {
    IrOp op;
    RegType type;
  };
  for (const Case& c :
       {Case{IrOp::FKillGt, RegType::Kill}, Case{IrOp::Op189, RegType::A}, Case{IrOp::FSetGt, RegType::Pred}}) {
    SCOPED_TRACE(ToUnderlying(c.op));
    Bench bench(6);
    SCInst* const r0 = bench.InRegister(0);
    SCInst* const inst = bench.Op(c.op, 0, ChannelSet::Of(0u), {r0});
    if (inst->GetNumFixedSrcs() > 1) inst->SetSrcDef(2, r0);
    inst->SetDstReg(c.type, 0);
    ASSERT_EQ(bench.Emit(), SCError::None) << bench.compiler->LastFailure();
    const decode::DecodedProgram program = bench.Decode(kRegisterCount);
    ASSERT_TRUE(program.Ok()) << program.FaultText();
    for (const decode::DecodedAluWord& word : program.cf[0].groups[0].words) EXPECT_FALSE(word.writes);
  }
}

// Where the target asks for it, the fifth slot's index load is mirrored in slot x by the index-register load.
TEST(ClassicAluSources, AnIndexLoadIsMirroredInSlotXWhereTheTargetAsksForIt) {
  for (bool mirrored : {false, true}) {
    Bench bench(6);
    if (mirrored) bench.compiler->ClassicTarget().featureFlags |= SCTargetClassic::kFeatureBit3;
    SCInst* const r0 = bench.InRegister(0);
    SCInst* const load = bench.Op(IrOp::Op189, 0, ChannelSet::Of(0u), {r0});
    load->SetDstReg(RegType::A, 0);
    ASSERT_EQ(bench.Emit(), SCError::None) << bench.compiler->LastFailure();
    const decode::DecodedProgram program = bench.Decode(kRegisterCount);
    ASSERT_TRUE(program.Ok()) << program.FaultText();
    // Unmirrored, the load's own slot x takes its filler word.
    const auto& words = program.cf[0].groups[0].words;
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words.back().row->middleOpcode, ToUnderlying(IrOp::Op189));
    if (mirrored) {
      EXPECT_EQ(words[0].row->middleOpcode, ToUnderlying(IrOp::Op190));
      EXPECT_EQ(words[0].sources[0].selector, words[1].sources[0].selector);
    } else {
      EXPECT_EQ(bench.generator->Alu()[0], bench.generator->Fields().PresetAluWord(0));
    }
  }
}

// ---- Channel pairs, x/y operations, interpolation, emits

struct PairWord {
  u32 slot;
  std::array<std::pair<u32, u32>, 2> sources;  // operand register and channel, or the inline zero as (248, 0)
  bool writes;
  bool clamp;
};

TEST(ClassicSpreadWords, ChannelPairsReadTheirHalvesSlotBySlot) {
  constexpr u32 kZero = u32(AluSelector::Zero);
  struct Case {
    const char* name;
    IrOp op;
    ChannelSet written;
    std::vector<PairWord> words;
  };
  const Case cases[] = {
      {"a pair sum in x and y",
       IrOp::DAdd,
       ChannelSet::Of(0u, 1u),
       {{0, {{{3, 1}, {4, 1}}}, true, true}, {1, {{{3, 0}, {4, 0}}}, true, false}}},
      {"a pair sum in z and w",
       IrOp::DAdd,
       ChannelSet::Of(2u, 3u),
       {{2, {{{3, 1}, {4, 1}}}, true, true}, {3, {{{3, 0}, {4, 0}}}, true, false}}},
      {"a pair sum of which only x is kept",
       IrOp::DAdd,
       ChannelSet::Of(0u),
       {{0, {{{3, 1}, {4, 1}}}, true, true}, {1, {{{3, 0}, {4, 0}}}, false, false}}},
      {"a pair move",
       IrOp::DMov,
       ChannelSet::Of(0u, 1u),
       {{0, {{{3, 0}, {kZero, 0}}}, true, true}, {1, {{{3, 1}, {kZero, 0}}}, true, false}}},
      {"a quotient of doubles in z and w",
       IrOp::DDiv,
       ChannelSet::Of(2u, 3u),
       {{2, {{{3, 1}, {4, 1}}}, true, true}, {3, {{{3, 0}, {4, 0}}}, true, false}}},
      {"the integer of a double, kept in y",
       IrOp::DToI,
       ChannelSet::Of(1u),
       {{0, {{{3, 1}, {kZero, 0}}}, false, true}, {1, {{{3, 0}, {kZero, 0}}}, true, false}}},
      {"the unsigned integer of a double, kept in z",
       IrOp::DToU,
       ChannelSet::Of(2u),
       {{2, {{{3, 1}, {kZero, 0}}}, true, true}, {3, {{{3, 0}, {kZero, 0}}}, false, false}}},
      {"a double of a float, in x and y",
       IrOp::FToD,
       ChannelSet::Of(0u, 1u),
       {{0, {{{3, 0}, {kZero, 0}}}, true, true}, {1, {{{kZero, 0}, {kZero, 0}}}, true, false}}},
      {"a float of a double, kept in x",
       IrOp::DToF,
       ChannelSet::Of(0u),
       {{0, {{{3, 1}, {kZero, 0}}}, true, true}, {1, {{{3, 0}, {kZero, 0}}}, false, false}}},
      {"a pair product over four slots",
       IrOp::DMul,
       ChannelSet::Of(0u, 1u),
       {{0, {{{3, 1}, {4, 1}}}, true, true},
        {1, {{{3, 1}, {4, 1}}}, true, false},
        {2, {{{3, 1}, {4, 1}}}, false, true},
        {3, {{{3, 0}, {4, 0}}}, false, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench bench(6);
    SCInst* const a = bench.InRegister(3);
    SCInst* const b = bench.InRegister(4);
    SCInst* const inst = bench.Op(c.op, 5, c.written, {a});
    if (InfoOf(c.op).numSrcs > 1) inst->SetSrcDef(2, b);
    inst->Set(InstFlag::Clamp);
    ASSERT_EQ(bench.Emit(), SCError::None) << bench.compiler->LastFailure();
    const decode::DecodedProgram program = bench.Decode(kRegisterCount);
    ASSERT_TRUE(program.Ok()) << program.FaultText();
    const decode::DecodedGroup& group = program.cf[0].groups[0];
    ASSERT_EQ(group.words.size(), c.words.size());
    for (size_t i = 0; i < c.words.size(); ++i) {
      const decode::DecodedAluWord& word = group.words[i];
      const PairWord& expected = c.words[i];
      EXPECT_EQ(word.row->middleOpcode, ToUnderlying(c.op));
      EXPECT_EQ(word.dstChannel, expected.slot);
      EXPECT_EQ(word.writes, expected.writes) << "slot " << expected.slot;
      EXPECT_EQ(word.clamp, expected.clamp) << "slot " << expected.slot;
      for (u32 k = 0; k < 2; ++k) {
        EXPECT_EQ(word.sources[k].selector, expected.sources[k].first) << "slot " << expected.slot << " source " << k;
        EXPECT_EQ(word.sources[k].channel, expected.sources[k].second) << "slot " << expected.slot << " source " << k;
      }
    }
  }
}

// A pair's result in the first clause temporary is only forwarded: its words write no register. The second clause
// temporary is written as any register is. The output modifier goes on the even slots.
TEST(ClassicSpreadWords, APairWritesEveryRegisterButTheFirstClauseTemporary) {
  for (const u32 which : {0u, 1u}) {
    SCOPED_TRACE(which);
    Bench bench(6);
    SCInst* const a = bench.InRegister(3);
    SCInst* const inst = bench.Op(IrOp::DAdd, bench.ClauseTemporary(which), ChannelSet::Of(0u, 1u), {a, a});
    inst->outputScale = 1;
    ASSERT_EQ(bench.Emit(), SCError::None) << bench.compiler->LastFailure();
    const decode::DecodedProgram program = bench.Decode();
    ASSERT_TRUE(program.Ok()) << program.FaultText();
    const std::vector<decode::DecodedAluWord>& words = program.cf[0].groups[0].words;
    ASSERT_EQ(words.size(), 2u);
    for (u32 slot = 0; slot < 2; ++slot) {
      EXPECT_EQ(words[slot].writes, which == 1) << slot;
      EXPECT_EQ(words[slot].dstReg, which == 1 ? u32(AluSelector::LastRegister) - 1 : 0u) << slot;
      EXPECT_EQ(words[slot].outputModifier, slot == 0 ? 1 : 0) << slot;
    }
  }
}

TEST(ClassicSpreadWords, AnXyOperationTakesTheFifthSlotOrThreeVectorSlots) {
  for (bool fifth : {true, false}) {
    SCOPED_TRACE(fifth ? "fifth slot" : "vector slots");
    Bench bench(6);
    SCInst* const a = bench.InRegister(3);
    SCInst* const inst = bench.Op(IrOp::FAdd, 5, ChannelSet::Of(fifth ? 2u : 1u), {a});
    inst->SetSwizzle(1, Swizzle(0, 1, 2, 3));
    if (fifth) inst->Set(InstFlag::TransPlaced);
    ASSERT_EQ(bench.EmitClosed([&](TestGenerator& gen) { gen.EmitClass11Inst(*inst); }), SCError::None)
        << bench.compiler->LastFailure();
    const decode::DecodedProgram program = bench.Decode(kRegisterCount);
    ASSERT_TRUE(program.Ok()) << program.FaultText();
    const auto& words = program.cf[0].groups[0].words;
    ASSERT_EQ(words.size(), fifth ? 1u : 3u);
    for (const decode::DecodedAluWord& word : words) {
      EXPECT_EQ(word.sources[0].channel, 1u) << "source 0 reads y";
      EXPECT_EQ(word.sources[1].channel, 0u) << "source 1 reads x";
    }
    if (fifth) {
      EXPECT_EQ(words[0].dstChannel, 2u);
      EXPECT_TRUE(words[0].writes);
    } else {
      for (u32 c = 0; c < 3; ++c) EXPECT_EQ(words[c].writes, c == 1) << c;
    }
  }
}

// A channel pair or an x/y operation whose destination is no register of its own, or a register reached through an
// index, leaves the next group no result of the register of that number: a read of it reads the register. Both once
// gave the next group's read the previous result of the write instead.
TEST(ClassicSpreadWords, AWriteOutsideTheRegistersIsNoPreviousResultOfARegister) {
  enum class Form { Pairs, XyInFifthSlot, XyInVectorSlots };
  struct Destination {
    const char* name;
    RegType type;
    u32 indexBase;
    i32 reg;  // the register of the same number, which the next group reads
  };
  const Destination destinations[] = {
      {"a loop-indexed output", RegType::OutputLoopIndexed, 5, 5},
      {"a predicate", RegType::Pred, 0, 0},
  };
  for (const Form form : {Form::Pairs, Form::XyInFifthSlot, Form::XyInVectorSlots}) {
    for (const Destination& d : destinations) {
      SCOPED_TRACE(testing::Message() << d.name << ", form " << int(form));
      Bench bench(6);
      SCInst* const a = bench.InRegister(3);
      SCInst* const same = bench.InRegister(d.reg);
      SCInst* const write = bench.Op(form == Form::Pairs ? IrOp::DAdd : IrOp::FAdd, 0, ChannelSet::Of(0u, 1u), {a, a});
      write->SetDstReg(d.type, 0);
      write->indexBase = d.indexBase;
      if (form == Form::XyInFifthSlot) write->Set(InstFlag::TransPlaced);
      SCInst* const read = bench.Op(IrOp::FAdd, 6, ChannelSet::Of(0u, 1u), {same, same});
      ASSERT_EQ(bench.EmitClosed([&](TestGenerator& gen) {
        if (form == Form::Pairs) {
          gen.EmitClass10Inst(*write);
        } else {
          gen.EmitClass11Inst(*write);
        }
        gen.CloseGroup();
        gen.EmitAluInst(*read);
      }),
                SCError::None)
          << bench.compiler->LastFailure();
      const decode::DecodedProgram program = bench.Decode(kRegisterCount);
      ASSERT_TRUE(program.Ok()) << program.FaultText();
      const auto& groups = program.cf[0].groups;
      ASSERT_EQ(groups.size(), 2u);
      for (const decode::DecodedAluWord& word : groups[1].words) {
        EXPECT_EQ(word.sources[0].selector, u32(d.reg)) << "channel " << word.dstChannel;
        EXPECT_EQ(word.sources[0].channel, word.dstChannel);
      }
    }
  }
}

TEST(ClassicSpreadWords, InterpolationFillsTheSlotsOfItsForm) {
  Bench bench(6);
  SCInst* const coordinates = bench.InRegister(2);
  SCInst* const parameter = bench.InRegister(3);
  SCInst* const xy = bench.Op(IrOp::InterpXY, 5, ChannelSet::Of(0u, 1u), {parameter, coordinates});
  xy->SetSwizzle(2, Swizzle(0, 1, 2, 3));
  SCInst* const constant = bench.Op(IrOp::InterpConstant, 6, ChannelSet::Of(0u, 3u), {parameter});
  constant->Set(InstFlag::GroupStart, false);
  ASSERT_EQ(bench.Emit(), SCError::None) << bench.compiler->LastFailure();
  const decode::DecodedProgram program = bench.Decode(kRegisterCount);
  ASSERT_TRUE(program.Ok()) << program.FaultText();
  const auto& groups = program.cf[0].groups;
  ASSERT_EQ(groups.size(), 2u);
  ASSERT_EQ(groups[0].words.size(), 4u);
  for (u32 c = 0; c < 4; ++c) {
    const decode::DecodedAluWord& word = groups[0].words[c];
    EXPECT_EQ(word.sources[0].selector, 2u);
    EXPECT_EQ(word.sources[0].channel, c % 2 == 1 ? 0u : 1u) << "odd slots read the first coordinate";
    EXPECT_EQ(word.writes, c < 2);
  }
  ASSERT_EQ(groups[1].words.size(), 2u);
  EXPECT_EQ(groups[1].words[0].dstChannel, 0u);
  EXPECT_EQ(groups[1].words[1].dstChannel, 3u);
}

// An interpolation into the clause temporary writes no register; the group after it reads the result from the
// previous results, where it read the unwritten register.
TEST(ClassicSpreadWords, AnInterpolationIntoTheClauseTemporaryReachesTheNextGroup) {
  for (u32 generation : {1u, 6u}) {
    SCOPED_TRACE(testing::Message() << "generation " << generation);
    Bench bench(generation);
    const i32 temporary = bench.ClauseTemporary(0);
    SCInst* const coordinates = bench.InRegister(2);
    SCInst* const parameter = bench.InRegister(3);
    SCInst* const xy = bench.Op(IrOp::InterpXY, temporary, ChannelSet::Of(0u, 1u), {parameter, coordinates});
    xy->SetSwizzle(2, Swizzle(0, 1, 2, 3));
    SCInst* const sum = bench.Op(IrOp::FAdd, 4, ChannelSet::Of(1u), {xy, xy});
    sum->SetSwizzle(1, Swizzle(1, 1, 1, 1));
    sum->SetSwizzle(2, Swizzle(1, 1, 1, 1));
    ASSERT_EQ(bench.Emit(), SCError::None) << bench.compiler->LastFailure();
    const decode::DecodedProgram program = bench.Decode(kRegisterCount);
    ASSERT_TRUE(program.Ok()) << program.FaultText();
    const auto& groups = program.cf[0].groups;
    ASSERT_EQ(groups.size(), 2u);
    for (const decode::DecodedAluWord& word : groups[0].words) EXPECT_FALSE(word.writes);
    for (u32 k = 0; k < 2; ++k) {
      EXPECT_EQ(groups[1].words[0].sources[k].selector, u32(AluSelector::PreviousVector)) << k;
      EXPECT_EQ(groups[1].words[0].sources[k].channel, 1u) << k;
    }
  }
}

TEST(ClassicSpreadWords, EmitsAndCutsNameTheirStream) {
  for (IrOp op : {IrOp::Emit, IrOp::Cut, IrOp::EmitThenCut}) {
    Bench bench(6);
    SCInst* const inst = bench.Op(op, 0, ChannelSet{}, {});
    inst->Io().stream = 2;
    ASSERT_EQ(bench.Emit(), SCError::None) << bench.compiler->LastFailure();
    ASSERT_EQ(bench.generator->Cf().size(), 1u);
    const SCWord word = bench.generator->Cf()[0];
    EXPECT_EQ(Get(bench, word, WordField::CfCode), grouped::FindCodeForMiddleOpcode(u16(ToUnderlying(op)))->code);
    EXPECT_EQ(Get(bench, word, WordField::CfFetchCount), 2u);
    EXPECT_EQ(Get(bench, word, WordField::CfBarrier), 1u);
  }
}

// ---- Fetch-word queries

TEST(ClassicQueries, SourceSelectsAndSingleChannelWrites) {
  Bench bench(6);
  SCInst* const r0 = bench.InRegister(0);
  SCInst* const add = bench.Op(IrOp::FAdd, 1, ChannelSet::Of(1u), {r0, r0});
  add->SetSwizzle(1, Swizzle(2, Swizzle::kUnused, 0, 1));
  EXPECT_EQ(SourceSelectorOf(*add, 1, 1), 2u) << "an unused entry takes the first used one";
  EXPECT_EQ(SourceSelectorOf(*add, 1, 3), 1u);
  SCInst* const rcp = bench.Op(IrOp::Rcp, 2, ChannelSet::Of(0u), {r0});
  rcp->SetSwizzle(1, PlaceFirstSelector(Swizzle(3, 3, 3, 3), 1));
  EXPECT_EQ(SourceSelectorOf(*rcp, 1, 0), 3u) << "a one-value operation reads at w";

  EXPECT_FALSE(IsSingleChannelFromX(*add)) << "writes y of a plain operation";
  EXPECT_TRUE(IsSingleChannelFromX(*rcp));
  SCInst* const two = bench.Op(IrOp::FAdd, 3, ChannelSet::Of(0u, 1u), {r0, r0});
  EXPECT_FALSE(IsSingleChannelFromX(*two));
  // A buffer read and a view read land the x of what they read in y where their result swizzles say so.
  for (const IrOp op : {IrOp::BufferLoad, IrOp::UavLoad}) {
    for (const bool fromX : {true, false}) {
      SCInst* const load = bench.Op(op, 4, ChannelSet::Of(1u), {r0, r0});
      const Swizzle result = fromX ? Swizzle(1, 0, 2, 3) : Swizzle::Identity();
      (op == IrOp::UavLoad ? load->Uav().resultSwizzle : load->Buffer().resultSwizzle) = result;
      EXPECT_EQ(IsSingleChannelFromX(*load), fromX) << InfoOf(op).name;
    }
  }
}

}  // namespace
}  // namespace qor::sc
