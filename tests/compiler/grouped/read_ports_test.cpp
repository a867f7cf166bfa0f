// Read ports of the earlier generations' ALU groups: every group shape that reads several registers gets bank swizzles
// under which the executor, which checks the read ports by itself, runs it to the right values; known constants past
// the constant file's room are read as literals; and the codes that only the fifth slot runs are one column of the
// shared table, which the compiler's opcode table agrees with.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/grouped/read_cycles.h"
#include "compiler/grouped/groups/group_model.h"
#include "compiler/ir/target_ops.h"
#include "tests/compiler/grouped/emission_bench.h"

namespace qor::sc {
namespace {

namespace decode = grouped::test;
namespace exec = grouped::exec;
using grouped::AluSelector;

constexpr i32 kResultReg = 10;
constexpr u32 kRegisterCount = 16;

// What the lanes find in their registers: small integers, exact as floats.
u32 InputValue(u32 lane, u32 reg, u32 channel) { return FloatBits(float(lane * 64 + reg * 4 + channel + 1)); }
float In(u32 lane, u32 reg, u32 channel) { return std::bit_cast<float>(InputValue(lane, reg, channel)); }

struct Read {
  u32 reg, channel;
};

std::vector<exec::Vec4> RunToResult(Bench& bench, SCInst* result, exec::WaveInputs inputs = {}) {
  inputs.registers = InputValue;
  return bench.ExportAndRun(result, inputs, kRegisterCount);
}

// One channel of the result: `op` over the reads, placed in the slot of its channel or, when `fifth`, the fifth slot.
struct SlotOp {
  IrOp op;
  u32 channel;
  std::vector<Read> reads;
  bool fifth = false;
};

struct Shape {
  const char* name;
  std::vector<SlotOp> ops;
};

float Apply(IrOp op, const std::vector<float>& v) {
  switch (op) {
    case IrOp::FAdd: return v[0] + v[1];
    case IrOp::FMul: return v[0] * v[1];
    case IrOp::FMad: return v[0] * v[1] + v[2];
    case IrOp::Mov: return v[0];
    default: ADD_FAILURE() << "no model of the operation"; return 0;
  }
}

TEST(ClassicReadPorts, GroupsThatReadManyRegistersRunUnderTheirBankSwizzles) {
  const Shape shapes[] = {
      {"three registers in one bank, read by three slots",
       {{IrOp::FAdd, 0, {{0, 0}, {1, 0}}}, {IrOp::FAdd, 1, {{2, 0}, {0, 0}}}, {IrOp::FAdd, 2, {{1, 0}, {2, 0}}}}},
      {"one register of one bank shared by every slot",
       {{IrOp::FMul, 0, {{3, 1}, {3, 1}}},
        {IrOp::FAdd, 1, {{3, 1}, {4, 2}}},
        {IrOp::FAdd, 2, {{4, 2}, {3, 1}}},
        {IrOp::FAdd, 3, {{5, 3}, {3, 1}}}}},
      {"three-source words over three registers of one bank",
       {{IrOp::FMad, 0, {{0, 2}, {1, 2}, {2, 2}}}, {IrOp::FMad, 1, {{2, 2}, {0, 2}, {1, 2}}}}},
      {"the fifth slot beside three vector slots, all reading banks x and y",
       {{IrOp::FAdd, 0, {{0, 0}, {1, 0}}},
        {IrOp::FAdd, 1, {{2, 0}, {1, 1}}},
        {IrOp::FAdd, 2, {{0, 1}, {2, 1}}},
        {IrOp::FMul, 3, {{2, 0}, {0, 1}}, true}}},
  };
  for (const Shape& shape : shapes) {
    for (u32 generation : {1u, 6u}) {
      SCOPED_TRACE(testing::Message() << shape.name << ", generation " << generation);
      Bench bench(generation);
      std::array<SCInst*, kRegisterCount> regs{};
      for (u32 r = 0; r < 6; ++r) regs[r] = bench.InRegister(i32(r));
      SCInst* last = nullptr;
      for (size_t i = 0; i < shape.ops.size(); ++i) {
        const SlotOp& s = shape.ops[i];
        SCInst* const inst = bench.Op(s.op, kResultReg, ChannelSet::Of(s.channel), {}, i + 1 < shape.ops.size());
        for (u32 k = 0; k < s.reads.size(); ++k) {
          const u32 c = s.reads[k].channel;
          inst->SetSrcDef(k + 1, regs[s.reads[k].reg]);
          inst->SetSwizzle(k + 1, Swizzle(c, c, c, c));
        }
        if (s.fifth) inst->Set(InstFlag::TransPlaced);
        last = inst;
      }
      SCInst* const result = last;
      const std::vector<exec::Vec4> lanes = RunToResult(bench, result);
      ASSERT_EQ(lanes.size(), 16u);
      for (u32 lane = 0; lane < lanes.size(); ++lane) {
        for (const SlotOp& s : shape.ops) {
          std::vector<float> v;
          for (const Read& r : s.reads) v.push_back(In(lane, r.reg, r.channel));
          EXPECT_EQ(lanes[lane][s.channel], FloatBits(Apply(s.op, v))) << "lane " << lane << " channel " << s.channel;
        }
      }
      // Every word that reads registers carries a swizzle that the executor accepted; at least one is not the plain
      // one.
      u32 nonZero = 0;
      for (const decode::DecodedCf& cf : bench.Decode(kRegisterCount).cf) {
        for (const decode::DecodedGroup& group : cf.groups) {
          for (const decode::DecodedAluWord& word : group.words) nonZero += word.bankSwizzle != 0;
        }
      }
      if (std::string_view(shape.name).starts_with("three")) {
        EXPECT_GT(nonZero, 0u);
      }
    }
  }
}

// A fourth register read in one bank has no read cycle: the group goes out as two, one member after the others, and
// computes what it would have. Where each member reads a register channel that the other writes, neither may follow
// the other, nor may a member follow one that sets the predicate, and the compile fails rather than emit a group
// that reads wrong.
TEST(ClassicReadPorts, FourRegistersInOneBankSplitTheGroup) {
  {
    Bench bench(6);
    std::array<SCInst*, 4> regs{};
    for (u32 r = 0; r < 4; ++r) regs[r] = bench.InRegister(i32(r));
    bench.Op(IrOp::FAdd, kResultReg, ChannelSet::Of(0u), {regs[0], regs[1]}, true);
    SCInst* const second = bench.Op(IrOp::FAdd, kResultReg, ChannelSet::Of(1u), {regs[2], regs[3]});
    second->SetSwizzle(1, Swizzle(0, 0, 0, 0));
    second->SetSwizzle(2, Swizzle(0, 0, 0, 0));
    const std::vector<exec::Vec4> lanes = RunToResult(bench, second);
    ASSERT_EQ(lanes.size(), 16u);
    for (u32 lane = 0; lane < lanes.size(); ++lane) {
      EXPECT_EQ(lanes[lane][0], FloatBits(In(lane, 0, 0) + In(lane, 1, 0))) << "lane " << lane;
      EXPECT_EQ(lanes[lane][1], FloatBits(In(lane, 2, 0) + In(lane, 3, 0))) << "lane " << lane;
    }
  }
  Bench bench(6);
  std::array<SCInst*, 4> regs{};
  for (u32 r = 0; r < 4; ++r) regs[r] = bench.InRegister(i32(r));
  SCInst* const result = bench.InRegister(kResultReg);
  SCInst* const first = bench.Op(IrOp::FMad, kResultReg, ChannelSet::Of(0u), {regs[0], regs[1], result}, true);
  first->SetSwizzle(3, Swizzle(1, 1, 1, 1));
  SCInst* const second = bench.Op(IrOp::FMad, kResultReg, ChannelSet::Of(1u), {regs[2], regs[3], result});
  for (const u32 k : {1u, 2u, 3u}) second->SetSwizzle(k, Swizzle(0, 0, 0, 0));
  EXPECT_EQ(bench.Emit(), SCError::Internal);
  EXPECT_NE(std::string(bench.compiler->LastFailure()).find("four registers in one channel"), std::string::npos)
      << bench.compiler->LastFailure();

  Bench predicated(6);
  for (u32 r = 0; r < 4; ++r) regs[r] = predicated.InRegister(i32(r));
  predicated.Op(IrOp::Op87, kResultReg, ChannelSet::Of(0u), {regs[0], regs[1]}, true);
  SCInst* const after = predicated.Op(IrOp::FAdd, kResultReg, ChannelSet::Of(1u), {regs[2], regs[3]});
  after->SetSwizzle(1, Swizzle(0, 0, 0, 0));
  after->SetSwizzle(2, Swizzle(0, 0, 0, 0));
  EXPECT_EQ(predicated.Emit(), SCError::Internal) << predicated.compiler->LastFailure();
}

// A register read through an index holds a read cycle of its own, apart from the plain reads of that register: with
// it, four keys meet in one channel and the group fails; read plainly, the two reads share a cycle.
TEST(ClassicReadPorts, ARelativeReadTakesACycleApartFromThePlainRegister) {
  for (const bool relative : {false, true}) {
    SCOPED_TRACE(relative ? "relative" : "plain");
    Bench bench(6);
    TestGenerator& gen = *bench.generator;
    constexpr u32 kRegs[] = {3, 3, 4, 5};
    for (u32 slot = 0; slot < 4; ++slot) {
      SCWord& word = gen.slotWords_[slot];
      word = gen.fields_.PresetAluWord(slot);
      gen.fields_.Set(word, WordField::AluSrc0Select, kRegs[slot]);
      gen.fields_.Set(word, WordField::AluSrc0Chan, 0);
      gen.fields_.Set(word, WordField::AluSrc1Select, u32(AluSelector::Zero));
      if (slot == 1) gen.fields_.Set(word, WordField::AluSrc0Rel, relative);
    }
    gen.slotMask_ = 0xF;
    const char* refusal = nullptr;
    ASSERT_EQ(bench.compiler->Try([&] { refusal = gen.AssignReadSwizzles(); }), SCError::None);
    EXPECT_EQ(refusal != nullptr, relative);
  }
}

// A read of a constant that the group carries as a literal reads the first plain literal of that value, by its index
// in the channel field; a relative read of a constant is left as it is.
TEST(ClassicReadPorts, AConstantCarriedAsALiteralIsReadFromItsLiteralSlot) {
  constexpr u32 kFirst = u32(AluSelector::ConstantFile) + 5, kSecond = u32(AluSelector::ConstantFile) + 6;
  Bench bench(6);
  TestGenerator& gen = *bench.generator;
  SCWord& word = gen.slotWords_[0];
  word = gen.fields_.PresetAluWord(0);
  gen.fields_.Set(word, WordField::AluSrc0Select, kFirst);
  gen.fields_.Set(word, WordField::AluSrc0Chan, 1);
  gen.fields_.Set(word, WordField::AluSrc1Select, kSecond);
  gen.fields_.Set(word, WordField::AluSrc1Chan, 0);
  gen.fields_.Set(word, WordField::AluSrc1Rel, 1);
  gen.slotMask_ = 1;
  gen.constReads_[0] = {.selector = kFirst, .channel = 1, .value = 7, .becameLiteral = true};
  gen.constReads_[1] = {.selector = kSecond, .channel = 0, .value = 9, .becameLiteral = true};
  gen.constReadCount_ = 2;
  gen.literals_[0] = {.value = 7, .relocatable = true};
  gen.literals_[1] = {.value = 3};
  gen.literals_[2] = {.value = 7};
  gen.literals_[3] = {.value = 9};
  gen.literalCount_ = 4;
  ASSERT_EQ(bench.compiler->Try([&] { gen.RedirectLiteralConstantReads(); }), SCError::None);
  EXPECT_EQ(gen.fields_.Get(word, WordField::AluSrc0Select), u32(AluSelector::Literal));
  EXPECT_EQ(gen.fields_.Get(word, WordField::AluSrc0Chan), 2u);
  EXPECT_EQ(gen.fields_.Get(word, WordField::AluSrc1Select), kSecond);
  EXPECT_EQ(gen.fields_.Get(word, WordField::AluSrc1Chan), 0u);
}

// A client constant whose value is known stays a constant-file read while the group's file reads have room; past that
// the group carries the value as a literal, and the reads of it read that literal.
TEST(ClassicReadPorts, KnownConstantsPastTheFilesRoomAreReadAsLiterals) {
  for (u32 generation : {1u, 6u}) {
    SCOPED_TRACE(testing::Message() << "generation " << generation);
    Bench bench(generation);
    SCInst* const r0 = bench.InRegister(0);
    exec::WaveInputs inputs;
    constexpr u32 kConstants = 6;
    std::array<SCInst*, kConstants> adds{};
    for (u32 i = 0; i < kConstants; ++i) {
      SCInst* const constant = SCCreateInst(*bench.unit, IrOp::Literal);
      constant->SetDstReg(RegType::FloatConst, i32(20 + i));
      constant->Literal().Set(0, FloatLiteral(3.0f + float(i)));
      bench.unit->Entry()->AppendInst(constant);
      inputs.constantFile[20 + i][0] = FloatBits(3.0f + float(i));
      SCInst* const add =
          bench.Op(IrOp::FAdd, i32(kResultReg + i / 4), ChannelSet::Of(i % 4), {r0, constant}, i + 1 < kConstants);
      add->SetSwizzle(1, Swizzle(0, 0, 0, 0));
      add->SetSwizzle(2, Swizzle(0, 0, 0, 0));
      if (i >= 4) add->Set(InstFlag::TransPlaced);
      adds[i] = add;
    }
    // Six constants do not fit one group's slots; the sixth goes to a group of its own.
    adds[4]->Set(InstFlag::JoinNext, false);

    SCInst* const merged = bench.Op(IrOp::Mov, 12, kAllChannels, {});
    merged->SetSrcDef(1, bench.InRegister(kResultReg));
    merged->SetSwizzle(1, Swizzle::Identity());
    const std::vector<exec::Vec4> lanes = RunToResult(bench, merged, inputs);
    ASSERT_EQ(lanes.size(), 16u);
    for (u32 lane = 0; lane < lanes.size(); ++lane) {
      for (u32 c = 0; c < 4; ++c) EXPECT_EQ(lanes[lane][c], FloatBits(In(lane, 0, 0) + 3.0f + float(c))) << c;
    }
    // The first group reads five known constants: the file serves four, or fewer where reads pair, and the rest are
    // literals.
    const grouped::test::DecodedProgram program = bench.Decode(kRegisterCount + 4);
    ASSERT_TRUE(program.Ok()) << program.FaultText();
    const grouped::test::DecodedGroup& first = program.cf[0].groups[0];
    u32 fileReads = 0, literalReads = 0;
    for (const auto& word : first.words) {
      fileReads += word.sources[1].selector >= u32(AluSelector::ConstantFile);
      literalReads += word.sources[1].selector == u32(AluSelector::Literal);
    }
    EXPECT_EQ(fileReads + literalReads, 5u);
    EXPECT_GE(literalReads, 1u);
    EXPECT_EQ(first.literals.size(), (literalReads + 1) / 2 * 2);
  }
}

// An operation that computes one value reads its first source at w, wherever it writes.
TEST(ClassicReadPorts, AScalarOperationReadsItsSourceAtItsOwnPosition) {
  for (u32 generation : {1u, 6u}) {
    Bench bench(generation);
    SCInst* const r2 = bench.InRegister(2);
    SCInst* const rcp = bench.Op(IrOp::Rcp, kResultReg, ChannelSet::Of(1u), {r2});
    rcp->SetSwizzle(1, PlaceFirstSelector(Swizzle(2, 2, 2, 2), 1));
    const std::vector<exec::Vec4> lanes = RunToResult(bench, rcp);
    ASSERT_EQ(lanes.size(), 16u);
    for (u32 lane = 0; lane < lanes.size(); ++lane) {
      EXPECT_EQ(lanes[lane][1], FloatBits(1.0f / In(lane, 2, 2))) << "lane " << lane;
    }
  }
}

// The fifth slot reads a data-share queue as the scheduler's group model does: outside the banks, in the queue's own
// cycle, and not as one of its constants. The bank swizzle it is given is the one the model finds for the same reads,
// and a read the model cannot place, the x queue in source 1, fails the compile.
TEST(ClassicReadPorts, TheFifthSlotReadsADataShareQueueAsTheGroupModelPlacesIt) {
  using grouped::kFifthSlotReadCycles;
  constexpr i32 kNone = SCReadPorts::kNoPort;
  const struct {
    const char* name;
    AluSelector source0, source1;
    std::array<i32, SCReadPorts::kSources> modelPorts;
    i32 queueSource;  // -1 when the model finds no swizzle
  } cases[] = {
      {"the other queue in source 0",
       AluSelector::LdsQueueOther,
       AluSelector::Zero,
       {SCReadPorts::kLdsQueueOther, kNone, kNone},
       0},
      {"its alternate form",
       AluSelector::LdsQueueOtherAlternate,
       AluSelector::Zero,
       {SCReadPorts::kLdsQueueOther, kNone, kNone},
       0},
      {"the x queue in source 1",
       AluSelector::Zero,
       AluSelector::LdsQueueX,
       {kNone, SCReadPorts::kLdsQueueX, kNone},
       -1},
  };
  for (const u32 generation : {1u, 6u}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "generation " << generation << ", " << c.name);
      SCReadPorts ports;
      ports.trans = c.modelPorts;
      ports.transConstants = 1;  // the inline zero
      const std::optional<SCBankSwizzles> model = SCTargetModel::FindBankSwizzles(ports);
      ASSERT_EQ(model.has_value(), c.queueSource >= 0);

      Bench bench(generation);
      TestGenerator& generator = *bench.generator;
      SCWord word{};
      generator.fields_.Set(word, WordField::AluSrc0Select, u32(c.source0));
      generator.fields_.Set(word, WordField::AluSrc1Select, u32(c.source1));
      generator.slotMask_ = 1u << kFifthSlot;
      generator.slotWords_[kFifthSlot] = word;
      const char* refusal = nullptr;
      ASSERT_EQ(bench.compiler->Try([&] { refusal = generator.AssignReadSwizzles(); }), SCError::None);
      if (!model) {
        EXPECT_NE(refusal, nullptr);
        continue;
      }
      ASSERT_EQ(refusal, nullptr) << refusal;
      const u32 swizzle = generator.fields_.Get(generator.slotWords_[kFifthSlot], WordField::AluBankSwizzle);
      EXPECT_EQ(swizzle, u32(model->trans));
      EXPECT_EQ(kFifthSlotReadCycles[swizzle][u32(c.queueSource)], 1u);
    }
  }
}

// The codes that only the fifth slot runs are exactly those whose middle-IR opcodes compute one value.
TEST(ClassicReadPorts, TheFifthSlotOnlyCodesAreTheOperationsThatComputeOneValue) {
  for (const grouped::CodeRow& row : grouped::CodeRows()) {
    if (row.unit != grouped::CodeUnit::Alu && row.unit != grouped::CodeUnit::AluThreeSource) continue;
    if (!row.HasMiddleOpcode()) continue;
    EXPECT_EQ(row.IsFifthSlotOnly(), TargetInfoOf(IrOp(row.middleOpcode)).Has(TargetOpFlag::ScalarLayout)) << row.name;
  }
}

}  // namespace
}  // namespace qor::sc
