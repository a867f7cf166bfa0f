#include <random>
#include <utility>

#include "compiler/grouped/rewrites/opcode_rewrites.h"
#include "compiler/ir/literal_pool.h"
#include "compiler/ir/opcode_groups.h"
#include "compiler/ir/target_rules.h"
#include "compiler/machine/ir/opcodes.h"
#include "compiler/middle/dead_insts.h"
#include "tests/compiler/ir/unit_fixture.h"

namespace qor::sc {
namespace {

using enum IrOp;
constexpr u32 kUnused = Swizzle::kUnused;

TEST(Swizzle, UnusedAndConstantSelectorsReadNothing) {
  const Swizzle swizzle = ComposeSwizzle({kW, kZ, kY, kX}, {kY, kUnused, Swizzle::kOne, kY});
  EXPECT_EQ(swizzle, Swizzle(kZ, kUnused, Swizzle::kOne, kZ));
  EXPECT_EQ(swizzle.ChannelsRead(), ChannelSet::Of(kZ));
  EXPECT_EQ(swizzle.UniformSelector(), -1);
  EXPECT_EQ(swizzle.RestrictedTo(kChannelsXY).UniformSelector(), i32(kZ));
}

TEST(Swizzle, TheAllUnusedSwizzleIsUniformAndIdentityButHasNoSelector) {
  const Swizzle none = Swizzle::Unused();
  EXPECT_TRUE(none.IsUniform());
  EXPECT_TRUE(none.IsIdentity());
  EXPECT_EQ(none.UniformSelector(), -1);
  EXPECT_EQ(none.FirstUsedSelector(), -1);
  EXPECT_TRUE(none.ChannelsRead().Empty());
  EXPECT_EQ(none.WithUnusedFilled(), none);
  EXPECT_EQ(ComposeSwizzle({kW, kZ, kY, kX}, none), none);
  EXPECT_EQ(Swizzle(2, 2, kUnused, 2).UniformSelector(), 2);
  EXPECT_EQ(Swizzle(2, kUnused, 3, kUnused).UniformSelector(), -1);
  EXPECT_EQ(Swizzle(kUnused, 2, kUnused, 0).WithUnusedFilled(), Swizzle(2, 2, 2, 0));
  EXPECT_TRUE(Swizzle(0, kUnused, 2, 3).IsCompatibleWith({0, 1, kUnused, 3}));
  EXPECT_FALSE(Swizzle(0, kUnused, 2, 3).Covers({0, 1, kUnused, 3}));
  EXPECT_TRUE(Swizzle().Covers({kUnused, 1, kUnused, kUnused}));
}

TEST(Swizzle, TheFirstSelectorGoesToThePlaceNamed) {
  struct Case {
    Swizzle from;
    u32 place;
    Swizzle expected;
  };
  const Case cases[] = {
      {{kUnused, 2, 1, kUnused}, 1, {kUnused, kUnused, kUnused, 2}},
      {{kUnused, 2, 1, kUnused}, 2, {2, kUnused, kUnused, kUnused}},
      {{kUnused, 2, 1, kUnused}, 3, {kUnused, 2, kUnused, kUnused}},
      {{kUnused, 2, 1, kUnused}, 0, Swizzle::Unused()},
      {{kUnused, 2, 1, kUnused}, 4, Swizzle::Unused()},
      {Swizzle::Unused(), 2, {kNoSelector, kUnused, kUnused, kUnused}},
  };
  for (const Case& c : cases) EXPECT_EQ(PlaceFirstSelector(c.from, c.place), c.expected) << c.place;
}

TEST(ChannelMask, ConstantChannelsCountAsWrittenButNotAsTheSingleChannel) {
  ChannelMask mask = ChannelSet::Of(kZ);
  EXPECT_EQ(mask.SingleChannel(), i32(kZ));
  mask.Set(kZ, ChannelWrite::Zero);
  EXPECT_EQ(mask.SingleChannel(), -1);
  EXPECT_EQ(mask.Written(), ChannelSet::Of(kZ));
  ChannelMask a = ChannelSet::Of(kX, kY);
  a.Set(kW, ChannelWrite::Zero);
  ChannelMask b = ChannelSet::Of(kX);
  b.Set(kW, ChannelWrite::Zero);
  ChannelMask expected = ChannelSet::Of(kY);
  expected.Set(kW, ChannelWrite::Zero);
  EXPECT_EQ(a.Minus(b), expected);
  EXPECT_EQ(Swizzle::IdentityOn(a.Computed()), Swizzle(0, 1, kUnused, kUnused));
}

class Inst : public UnitFixture {
 protected:
  Inst() { EnterSsaForm(); }
  void TearDown() override { EXPECT_EQ(VerifyUnit(unit), "") << PrintUnit(unit); }
};

TEST_F(Inst, TheExtraSourceStaysLast) {
  SCInst *const a = AddValue(), *const previous = AddValue(), *const order = AddValue();
  SCInst* const inst = Add(FMad, {a, a, a});
  inst->AddExtraSrc(previous);
  EXPECT_EQ(inst->InsertSrcBeforeExtra(order), 4u);
  EXPECT_EQ(inst->GetExtraSrcDef(), previous);
  inst->RemoveSurplusSrc(order);
  EXPECT_EQ(inst->GetSrcDef(4), previous);
  inst->ReduceToMoveOfSrc(2);
  EXPECT_TRUE(inst->Is(Mov));
  EXPECT_EQ(inst->numSrcs, 2u);
  EXPECT_EQ(inst->GetExtraSrcDef(), previous);
  EXPECT_EQ(a->GetUseCount(), 1u);
}

// Only a descriptor's declaration has the three sources of its own: its index, its table and the third.
TEST_F(Inst, OnlyADescriptorDeclarationNamesItsIndexAndTableSources) {
  SCInst* const value = AddValue();
  const SCInst* const decl = Add(DescriptorDecl, {value});
  const SCInst* const sum = Add(FAdd, {value, value});
  EXPECT_EQ(std::tuple(decl->GetExtraSrcIndexA(), decl->GetExtraSrcIndexB(), decl->GetExtraSrcIndexC()),
            std::tuple(1, 2, 3));
  EXPECT_EQ(std::tuple(sum->GetExtraSrcIndexA(), sum->GetExtraSrcIndexB(), sum->GetExtraSrcIndexC()),
            std::tuple(-1, -1, -1));
}

// An instruction that reads a value twice is its user twice, and dropping one of the reads leaves the other.
TEST_F(Inst, DroppingOneOfTwoReadsKeepsTheOther) {
  SCInst *const d = AddValue(), *const other = AddValue();
  SCInst* const sum = Add(FAdd, {d, d});
  sum->SetSrcDef(1, other);
  EXPECT_EQ(d->users.size(), 1u);
  EXPECT_EQ(d->GetUseCount(), 1u);

  SCInst* const partial = Add(Mov, {d});
  partial->AddExtraSrc(d);
  EXPECT_EQ(d->GetUseCount(), 3u);
  partial->RemoveExtraSrc();
  EXPECT_EQ(partial->numSrcs, 1u);
  EXPECT_EQ(d->users.size(), 2u);
  EXPECT_EQ(d->GetUseCount(), 2u);
}

// A released read leaves its definition's users and count once, however the operand is rewritten after.
TEST_F(Inst, AReleasedReadIsNoLongerAUse) {
  SCInst *const d = AddValue(), *const other = AddValue();
  SCInst* const sum = Add(FAdd, {d, d});
  EXPECT_TRUE(sum->AllSrcsHaveDefs());
  EXPECT_TRUE(sum->AllSrcsSameDef());
  sum->ReleaseOperand(1);
  EXPECT_EQ(sum->GetSrcDef(1), nullptr);
  EXPECT_FALSE(sum->AllSrcsHaveDefs());
  EXPECT_FALSE(sum->AllSrcsSameDef());
  EXPECT_TRUE(d->AllSrcsHaveDefs());
  EXPECT_TRUE(d->AllSrcsSameDef());
  EXPECT_EQ(d->users.size(), 1u);
  EXPECT_EQ(d->GetUseCount(), 1u);
  sum->SetSrcDef(1, other);
  EXPECT_FALSE(sum->AllSrcsSameDef());
  EXPECT_EQ(d->GetUseCount(), 1u);
  EXPECT_EQ(VerifyUnit(unit), "");

  sum->ReleaseOperand(2);
  sum->SetSrcLiteralF32(2, 1.0f, 1.0f, 1.0f, 1.0f);
  EXPECT_TRUE(d->users.empty());
  EXPECT_FALSE(d->HasUses());

  // Without lists only the count goes down.
  unit.flags.Clear(UnitFlag::KeepsUses);
  SCInst* const move = Add(Mov);
  move->SetSrcDefCounted(1, d);
  move->ReleaseOperand(1);
  EXPECT_FALSE(d->HasUses());
  unit.flags.Set(UnitFlag::KeepsUses);
  move->Remove();
}

// A removed copy stands for what it copied where the two share a register; otherwise its second source goes on.
TEST_F(Inst, ASourceSetPastRemovedInstructionsReadsTheLiveValue) {
  SCInst *const value = AddValue(), *const other = AddValue();
  value->Dst().regNum = 7;
  SCInst* const sameRegister = Add(Mov, {value});
  sameRegister->Dst().regNum = 7;
  SCInst* const elsewhere = Add(FAdd, {other, sameRegister});
  sameRegister->Remove();
  elsewhere->Remove();

  SCInst* const user = Add(Mov);
  user->SetSrcDefSkippingDead(1, elsewhere);
  EXPECT_EQ(user->GetSrcDef(1), value);
  user->SetSrcDefSkippingDead(1, other);
  EXPECT_EQ(user->GetSrcDef(1), other);
  EXPECT_FALSE(value->HasUses());
  EXPECT_EQ(other->users.size(), 1u);

  SCInst* const orphan = Add(Mov);
  orphan->Remove();
  EXPECT_EQ(compiler->Try([&] { user->SetSrcDefSkippingDead(1, orphan); }), SCError::Internal);
}

TEST_F(Inst, FixedKindsAreThoseOfTheDefinitionOrTheOperand) {
  SCInst* const constant = AddValue();
  constant->SetOperandReg(0, RegType::IntConst, 0);
  SCInst* const move = Add(Mov, {constant});
  EXPECT_TRUE(move->IsSrcFixedKind(1));
  move->SetSrcDef(1, AddValue());
  EXPECT_FALSE(move->IsSrcFixedKind(1));
  move->SetSrcDef(1, nullptr);
  move->SetOperandReg(1, RegType::BoolConst, 0);
  EXPECT_TRUE(move->IsSrcFixedKind(1));
  move->Remove();
}

// A move that copy propagation may see through: identity, unmodified, neither writing nor reading a shared register.
TEST_F(Inst, OnlyAPlainIdentityMoveOfPrivateRegistersIsForwardable) {
  enum class Change { None, Swizzle, Negate, ExtraSource, PinnedDst, SharedDst, SharedSource, SharedIndexedSource };
  const std::pair<Change, bool> cases[] = {
      {Change::None, true},          {Change::Swizzle, false},
      {Change::Negate, false},       {Change::ExtraSource, false},
      {Change::PinnedDst, false},    {Change::SharedDst, false},
      {Change::SharedSource, false}, {Change::SharedIndexedSource, false},
  };
  for (const auto& [change, forwardable] : cases) {
    SCInst *const value = AddValue(), *const previous = AddValue();
    SCInst* const move = Add(Mov, {value});
    switch (change) {
      case Change::None: break;
      case Change::Swizzle: move->SetSwizzle(1, Swizzle(kY, kX, kZ, kW)); break;
      case Change::Negate: move->Operand(1).neg = true; break;
      case Change::ExtraSource: move->AddExtraSrc(previous); break;
      case Change::PinnedDst: move->flags.Set(InstFlag::PinnedDst); break;
      case Change::SharedDst: move->SetOperandReg(0, RegType::Shared, 0); break;
      case Change::SharedSource: value->SetOperandReg(0, RegType::Shared, 0); break;
      case Change::SharedIndexedSource: value->SetOperandReg(0, RegType::SharedIndexed, 0); break;
    }
    EXPECT_EQ(move->IsForwardableIdentityMove(), forwardable) << ToUnderlying(change);
  }
}

TEST_F(Inst, ABlockOfItsMarkersAloneHasNoBody) {
  SCBlock* const block = AddBlock();
  EXPECT_FALSE(block->HasBodyInsts());
  SCInst* const inst = SCCreateInst(unit, Undefined);
  inst->SetDstToOwnTemp();
  block->AppendInst(inst);
  EXPECT_TRUE(block->HasBodyInsts());
}

// A constant register is entered once and then checked against what the program says it holds; a search for floats
// points each position at a channel that holds its value, bit for bit: a zero of the other sign is another value (a
// counted loop takes its count from such a register as an integer).
TEST_F(Inst, ConstantRegistersAreCheckedAndFoundByTheirValues) {
  const std::array<LiteralComponent, 2> components = {FloatLiteral(1.0f), FloatLiteral(-0.0f)};
  SCInst* const literal = unit.literals.FindOrCreate(components).def;
  const u32 one = FloatBits(1.0f), zero = FloatBits(0.0f);
  EXPECT_FALSE(unit.literals.AddOrCheckConflict(literal, std::array{one, FloatBits(-0.0f)}));
  EXPECT_FALSE(unit.literals.AddOrCheckConflict(literal, std::array{one, FloatBits(-0.0f)}));
  EXPECT_TRUE(unit.literals.AddOrCheckConflict(literal, std::array{FloatBits(2.0f), FloatBits(-0.0f)}));
  EXPECT_FALSE(unit.literals.AddOrCheckConflict(literal, std::array{one}));

  Swizzle swizzle(kX, kY, kUnused, kUnused);
  EXPECT_EQ(unit.literals.FindWithValues({zero, one, 0, 0}, swizzle), nullptr);
  EXPECT_EQ(unit.literals.FindWithValues({FloatBits(-0.0f), one, 0, 0}, swizzle), literal);
  EXPECT_EQ(swizzle, Swizzle(kY, kX, kUnused, kUnused));
  EXPECT_EQ(literal->mask, ChannelMask::All());
  swizzle = Swizzle(kX, kUnused, kUnused, kUnused);
  EXPECT_EQ(unit.literals.FindWithValues({FloatBits(3.0f), 0, 0, 0}, swizzle), nullptr);
}

// A literal taken out of the pool is found by none of its values again. What counts are its components from x up to
// the first it leaves undefined: past such a gap it is still found.
TEST_F(Inst, ALiteralTakenOutOfThePoolIsNoLongerShared) {
  const auto find = [&](std::initializer_list<float> values) {
    std::vector<LiteralComponent> components;
    for (const float value : values) components.push_back(FloatLiteral(value));
    return unit.literals.FindOrCreate(components).def;
  };
  SCInst* const literal = find({1, 2, 3});
  EXPECT_EQ(find({3, 1}), literal);
  unit.literals.RemoveDecl(literal);
  for (const std::initializer_list<float> values : {std::initializer_list<float>{1}, {2, 1}, {3}, {1, 2, 3}})
    EXPECT_NE(find(values), literal) << *values.begin();

  SCInst* const gap = find({4, 5, 6});
  gap->Literal().defined.Clear(kY);
  unit.literals.RemoveDecl(gap);
  EXPECT_NE(find({4}), gap);
  EXPECT_EQ(find({6}), gap);
}

// A literal is shared with any later need of some of its values, in any order and with repeats; a value the driver
// supplies matches only the same supplied value, never a plain number of the same bits; a literal that has gone is
// not shared.
TEST_F(Inst, LiteralsAreSharedByTheirValues) {
  const LiteralVector held = {FloatLiteral(2.0f), FloatLiteral(3.0f), FloatLiteral(1.0f), FloatLiteral(4.0f)};
  SCInst* const literal = unit.literals.FindOrCreate(held).def;

  const std::array<LiteralComponent, 2> ones = {FloatLiteral(1.0f), FloatLiteral(1.0f)};
  const PooledLiteral pair = unit.literals.FindOrCreate(ones);
  EXPECT_EQ(pair.def, literal);
  EXPECT_EQ(pair.swizzle, Swizzle(kZ, kZ, kUnused, kUnused));
  const std::array<LiteralComponent, 3> reordered = {FloatLiteral(4.0f), FloatLiteral(2.0f), FloatLiteral(4.0f)};
  const PooledLiteral three = unit.literals.FindOrCreate(reordered);
  EXPECT_EQ(three.def, literal);
  EXPECT_EQ(three.swizzle, Swizzle(kW, kX, kW, kUnused));

  const LiteralComponent supplied = ReferenceLiteral(3, 1);
  const std::array<LiteralComponent, 1> reference = {supplied};
  SCInst* const referenceLiteral = unit.literals.FindOrCreate(reference).def;
  EXPECT_NE(referenceLiteral, literal);
  EXPECT_EQ(unit.literals.FindOrCreate(reference).def, referenceLiteral);
  const std::array<LiteralComponent, 1> sameBits = {IntLiteral(supplied.value)};
  SCInst* const plain = unit.literals.FindOrCreate(sameBits).def;
  EXPECT_NE(plain, referenceLiteral);
  const std::array<LiteralComponent, 1> otherHalf = {ReferenceLiteral(3, 2)};
  EXPECT_NE(unit.literals.FindOrCreate(otherHalf).def, referenceLiteral);

  plain->Clear(InstFlag::Live);
  SCInst* const fresh = unit.literals.FindOrCreate(sameBits).def;
  EXPECT_NE(fresh, plain);
  plain->Set(InstFlag::Live);
}

// Literal values hash by their sum, folded: an even sum loses its run of trailing zero bits, whose length is mixed in.
// One value is looked for in x alone and several in any channels; a value matches the same bits whatever their kind,
// while a supplied value matches only itself.
TEST_F(Inst, LiteralValuesHashByTheirFoldedSumAndMatchByTheirBits) {
  const std::pair<u32, u32> folds[] = {
      {0, 0}, {7, 7}, {8, 1 ^ 3}, {12, 3 ^ 2}, {0x10000, 1 ^ 16}, {0x80000000, 1 ^ 31}};
  for (const auto& [sum, hash] : folds) EXPECT_EQ(FoldLiteralHash(sum), hash) << sum;
  const std::array<LiteralComponent, 2> pair = {IntLiteral(5), IntLiteral(7)};
  EXPECT_EQ(HashLiteralValues(pair), FoldLiteralHash(12));

  SCInst* const literal = SCCreateInst(unit, Literal);
  literal->SetDstReg(RegType::Literal, -40);
  literal->Set(InstFlag::Live);
  for (const u32 channel : kAllChannels) {
    literal->Literal().Set(channel, std::array{FloatLiteral(2.0f), FloatLiteral(3.0f), FloatLiteral(1.0f),
                                               ReferenceLiteral(3, 1)}[channel]);
  }
  const std::array<LiteralComponent, 2> ones = {FloatLiteral(1.0f), FloatLiteral(1.0f)};
  EXPECT_EQ(MatchLiteralValues(*literal, ones), Swizzle(kZ, kZ, kUnused, kUnused));
  const std::array<LiteralComponent, 1> one = {FloatLiteral(1.0f)};
  EXPECT_EQ(MatchLiteralValues(*literal, one), std::nullopt) << "a single value is looked for in x";
  const std::array<LiteralComponent, 1> two = {IntLiteral(FloatBits(2.0f))};
  EXPECT_EQ(MatchLiteralValues(*literal, two), Swizzle(kX, kUnused, kUnused, kUnused));
  EXPECT_TRUE(LiteralComponentsEqual(*literal, kW, ReferenceLiteral(3, 1)));
  EXPECT_FALSE(LiteralComponentsEqual(*literal, kW, IntLiteral(ReferenceLiteral(3, 1).value)));
  EXPECT_FALSE(LiteralComponentsEqual(*literal, kX, ReferenceLiteral(0, 0x4000)));
  literal->Clear(InstFlag::Live);
  EXPECT_EQ(MatchLiteralValues(*literal, ones), std::nullopt);
}

// The pool finds a literal by its first values in any order, and by their bits whatever kind they are asked as.
TEST_F(Inst, APooledLiteralIsFoundByItsFirstValuesWhateverTheirKind) {
  const std::array<LiteralComponent, 3> held = {FloatLiteral(6.0f), FloatLiteral(-1.0f), IntLiteral(9)};
  SCInst* const literal = unit.literals.FindOrCreate(held).def;
  const std::array<LiteralComponent, 2> swapped = {FloatLiteral(-1.0f), FloatLiteral(6.0f)};
  const PooledLiteral found = unit.literals.FindOrCreate(swapped);
  EXPECT_EQ(found.def, literal);
  EXPECT_EQ(found.swizzle, Swizzle(kY, kX, kUnused, kUnused));
  const std::array<LiteralComponent, 1> asInteger = {IntLiteral(FloatBits(6.0f))};
  const PooledLiteral integer = unit.literals.FindOrCreate(asInteger);
  EXPECT_EQ(integer.def, literal);
  EXPECT_EQ(integer.swizzle, Swizzle(kX, kUnused, kUnused, kUnused));
}

// After colouring a destination names its hardware register; an instruction that writes nothing has none and maps to
// 0, except a literal, whose register is the constant's own.
TEST_F(Inst, DestinationsMapToTheirRegisterOrNoneWhenNothingIsWritten) {
  struct Case {
    IrOp op;
    RegType type;
    ChannelMask mask;
    i32 expected;
  };
  const Case cases[] = {
      {Mov, RegType::Temp, kChannelsXY, 7},      {Mov, RegType::Temp, ChannelMask::None(), 0},
      {Undefined, RegType::Temp, kChannelsX, 0}, {Literal, RegType::Literal, ChannelMask::None(), 7},
      {Mov, RegType::Color, kChannelsX, 7},
  };
  for (const Case& c : cases) {
    SCInst* const inst = SCCreateInst(unit, c.op);
    inst->SetDstReg(c.type, 7);
    inst->mask = c.mask;
    EXPECT_EQ(SCShaderUnit::MapDestRegister(inst), c.expected) << ToUnderlying(c.op) << " " << ToUnderlying(c.type);
  }
}

// While destinations name virtual registers, the assignment tables give their hardware registers and classes; the
// second map mode goes through the root of each register's class of coalesced registers.
TEST_F(Inst, MappedDestinationsTakeTheirAssignedRegisters) {
  const std::array<i32, 7> registers = {10, 11, 12, 13, 14, 15, 16}, classes = {0, 1, 2, 1, 0, 2, 0},
                           chain = {0, 1, 2, 1, 4, 3, 6};  // 5 -> 3 -> 1
  unit.assignedRegisters.assign(registers);
  unit.registerClasses.assign(classes);
  unit.registerParents.assign(chain);
  const auto write = [&](RegType type, i32 reg, bool fixed = false) {
    SCInst* const inst = SCCreateInst(unit, Mov);
    inst->SetOperandReg(0, type, reg);
    inst->Set(InstFlag::DstIsSymbol);
    inst->mask = kChannelsX;
    if (fixed) inst->Set(InstFlag::TargetDstReg);
    return inst;
  };
  struct Case {
    RegisterMapMode mode;
    bool mapped;
    bool fixed;
    i32 expected;
  };
  const Case cases[] = {
      {RegisterMapMode::Plain, false, false, 5}, {RegisterMapMode::Plain, false, true, 5},
      {RegisterMapMode::Plain, true, true, 15},  {RegisterMapMode::ByRoot, false, false, 15},
      {RegisterMapMode::ByRoot, false, true, 5}, {RegisterMapMode::ByRoot, true, false, 11},
  };
  for (const Case& c : cases) {
    unit.Compiler().registerMapMode = c.mode;
    unit.flags.Set(UnitFlag::RegistersMapped, c.mapped);
    EXPECT_EQ(SCShaderUnit::MapDestRegister(write(RegType::Temp, 5, c.fixed)), c.expected)
        << ToUnderlying(c.mode) << " " << c.mapped << " " << c.fixed;
    // Literals, the Vx inputs and what is no ordinary value keep their numbers; what writes nothing has none.
    EXPECT_EQ(SCShaderUnit::MapDestRegister(write(RegType::Literal, 5)), 5);
    EXPECT_EQ(SCShaderUnit::MapDestRegister(write(RegType::Vx, 5)), 5);
    EXPECT_EQ(SCShaderUnit::MapDestRegister(write(RegType::Color, 5)), 5);
    SCInst* const empty = write(RegType::Temp, 5);
    empty->mask = ChannelMask::None();
    EXPECT_EQ(SCShaderUnit::MapDestRegister(empty), 0);
  }
  unit.registerParents.assign(chain);
  unit.Compiler().registerMapMode = RegisterMapMode::Plain;
  EXPECT_EQ(SCShaderUnit::GetRegisterClass(write(RegType::Temp, 5)), 2);
  EXPECT_EQ(unit.registerParents[5], 3);
  unit.Compiler().registerMapMode = RegisterMapMode::ByRoot;
  EXPECT_EQ(SCShaderUnit::GetRegisterClass(write(RegType::Temp, 5)), 1);
  EXPECT_EQ(unit.registerParents[5], 1);
  EXPECT_EQ(unit.Compiler().Try([&] { SCShaderUnit::GetRegisterClass(write(RegType::Temp, 9)); }), SCError::Internal);
  unit.Compiler().registerMapMode = RegisterMapMode::Plain;
  unit.flags.Clear(UnitFlag::RegistersMapped);
}

TEST_F(Inst, GroupDHoldsTheSamplesAtAnExplicitLevel) {
  for (const IrOp op :
       {SampleLOld, SampleL, SampleCLPacked, SampleLOffset, SampleCLOffset, SampleLExtra, SampleCLExtra, SampleLIndexed,
        SampleCLPackedIndexed, SampleLOffsetIndexed, SampleCLOffsetIndexed, SampleCL, SampleCLIndexed}) {
    EXPECT_TRUE(InOpcodeGroupD(*SCCreateInst(unit, op))) << ToUnderlying(op);
  }
  for (const IrOp op : {Sample, SampleLz, SampleD, SampleOffset, SampleCLz}) {
    EXPECT_FALSE(InOpcodeGroupD(*SCCreateInst(unit, op))) << ToUnderlying(op);
  }
}

// A sample at a level whose last coordinate is zero takes the form at level zero; the depth-compared forms at a level
// keep their level in z, which moves to w.
TEST(OpcodeGroups, ASampleAtALevelNamesItsFormAtLevelZero) {
  const std::pair<u32, u32> reduced[] = {{283, 281}, {313, 314}, {317, 316}, {328, 329}, {332, 331},
                                         {568, 569}, {570, 571}, {166, 280}, {279, 280}, {17, 280}};
  for (const auto& [op, form] : reduced) EXPECT_EQ(ToUnderlying(GetReducedOpcode(IrOp(op))), form) << op;
  for (const u32 op : {283, 292, 317, 332, 341, 568, 570}) EXPECT_TRUE(DropsThirdChannel(IrOp(op))) << op;
  for (const u32 op : {279, 289, 313, 328, 338}) EXPECT_FALSE(DropsThirdChannel(IrOp(op))) << op;
}

// Opcode numbers, by ranges.
std::vector<u32> Numbers(std::initializer_list<std::pair<u32, u32>> ranges) {
  std::vector<u32> numbers;
  for (const auto& [first, last] : ranges) {
    for (u32 number = first; number <= last; ++number) numbers.push_back(number);
  }
  return numbers;
}

// Whether `numbers` holds `number`, and only once: a number listed twice is a slip of the list.
bool Lists(const std::vector<u32>& numbers, u32 number) { return std::ranges::count(numbers, number) == 1; }

// The fixed number of sources of each opcode whose number does not hang on the instruction. A GDS read takes its
// address alone.
TEST_F(Inst, EachOpcodeHasItsFixedNumberOfSources) {
  const std::pair<u32, std::vector<u32>> counts[] = {
      {0,
       Numbers(
           {{93, 93}, {138, 139}, {394, 394}, {586, 588}, {604, 604}, {736, 741}, {779, 779}, {814, 814}, {847, 847}})},
      {1, Numbers({{20, 21},   {23, 23},   {25, 25},   {42, 42},   {47, 48},   {53, 57},   {65, 73},   {80, 86},
                   {91, 91},   {94, 95},   {97, 97},   {103, 106}, {132, 132}, {135, 135}, {141, 142}, {161, 161},
                   {176, 176}, {178, 178}, {186, 187}, {189, 190}, {194, 194}, {227, 230}, {235, 235}, {240, 244},
                   {252, 253}, {257, 261}, {271, 271}, {301, 301}, {303, 304}, {350, 350}, {358, 358}, {361, 362},
                   {364, 364}, {372, 372}, {390, 393}, {395, 397}, {434, 434}, {443, 446}, {455, 461}, {466, 466},
                   {471, 471}, {474, 475}, {506, 509}, {518, 521}, {543, 550}, {605, 605}, {636, 636}, {670, 673},
                   {682, 685}, {690, 693}, {696, 697}, {699, 699}, {704, 706}, {709, 716}, {748, 748}, {765, 765},
                   {768, 771}, {774, 775}, {780, 782}, {811, 813}, {819, 820}, {823, 823}, {848, 849}})},
      {2, Numbers({{17, 18},   {22, 22},   {24, 24},   {26, 28},   {30, 34},   {38, 41},   {43, 46},   {50, 52},
                   {58, 64},   {74, 79},   {96, 96},   {99, 102},  {140, 140}, {168, 171}, {173, 174}, {179, 185},
                   {191, 193}, {195, 226}, {231, 232}, {237, 239}, {245, 251}, {275, 275}, {351, 351}, {359, 360},
                   {363, 363}, {365, 367}, {369, 371}, {389, 389}, {398, 399}, {402, 413}, {416, 427}, {429, 429},
                   {432, 433}, {437, 437}, {439, 441}, {462, 465}, {516, 516}, {522, 542}, {560, 561}, {600, 600},
                   {606, 618}, {621, 632}, {634, 634}, {675, 675}, {677, 677}, {686, 689}, {698, 698}, {700, 703},
                   {708, 708}, {717, 733}, {743, 745}, {747, 747}, {749, 752}, {766, 767}, {772, 773}, {776, 777},
                   {786, 788}, {790, 791}, {793, 794}, {796, 797}, {815, 816}, {821, 822}, {850, 859}, {892, 903}})},
      {3, Numbers({{19, 19},   {29, 29},   {35, 37},   {154, 154}, {159, 159}, {162, 165}, {233, 234}, {236, 236},
                   {254, 256}, {262, 268}, {368, 368}, {400, 401}, {414, 415}, {428, 428}, {430, 431}, {438, 438},
                   {442, 442}, {447, 454}, {469, 470}, {512, 512}, {517, 517}, {551, 559}, {589, 589}, {594, 594},
                   {596, 597}, {599, 599}, {601, 603}, {619, 620}, {633, 633}, {635, 635}, {667, 669}, {674, 674},
                   {676, 676}, {678, 681}, {694, 695}, {707, 707}, {734, 735}, {742, 742}, {746, 746}, {789, 789},
                   {792, 792}, {795, 795}, {798, 798}, {828, 846}})},
      {4, Numbers({{513, 513}, {595, 595}, {598, 598}, {778, 778}, {817, 818}, {825, 826}, {860, 869}, {872, 878}})},
      {6, Numbers({{827, 827}, {870, 871}})},
      {8, Numbers({{269, 270}})},
  };
  for (const auto& [count, numbers] : counts) {
    for (const u32 number : numbers) {
      EXPECT_EQ(SCCreateInst(unit, IrOp(number))->GetNumFixedSrcs(), count) << number;
    }
  }
  for (const u32 number : Numbers({{13, 16},
                                   {98, 98},
                                   {124, 131},
                                   {133, 133},
                                   {136, 137},
                                   {144, 153},
                                   {160, 160},
                                   {172, 172},
                                   {175, 175},
                                   {177, 177},
                                   {188, 188},
                                   {272, 272},
                                   {274, 274},
                                   {302, 302},
                                   {307, 307},
                                   {309, 309},
                                   {590, 593}})) {
    EXPECT_TRUE(InfoOf(IrOp(number)).Has(OpTrait::VariableSrcs)) << number;
  }
}

// A new instruction starts with the fixed number of sources of its opcode, but for a few opcodes; and the data-share
// accesses of the earlier generations take their address with the data, in one source.
TEST(InstLayouts, ANewInstructionStartsWithTheSourcesOfItsLayout) {
  struct Case {
    IrOp op;
    u32 scalarVector, earlier, fixed;
  };
  const Case cases[] = {
      {IrOp::Op99, 1, 1, 2},
      {IrOp::Op100, 1, 1, 2},
      {IrOp::Op102, 1, 1, 2},
      {IrOp::Lds401, 2, 2, 3},
      {IrOp::SampleLzIndexed, 4, 4, 3},
      {IrOp::GdsWrite, 2, 1, 2},
      {IrOp::GdsMaskOr, 3, 1, 3},
      {IrOp::GdsMaskOrReturn, 3, 1, 3},
      {IrOp::GdsAtomic491, 2, 1, 2},
      {IrOp::GdsReadI8, 1, 1, 1},
      {IrOp::FAdd, 2, 2, 2},
      {IrOp::FMadLegacy, 3, 3, 3},
  };
  for (const u32 generation : {15u, 6u}) {
    test::TestCompiler compiler(generation, SCStage::Vertex);
    CreateShaderUnit(compiler);
    SCShaderUnit& unit = *compiler->shader.unit;
    for (const Case& c : cases) {
      const SCInst* const inst = SCCreateInst(unit, c.op);
      EXPECT_EQ(inst->numSrcs, generation == 15 ? c.scalarVector : c.earlier)
          << ToUnderlying(c.op) << " " << generation;
      EXPECT_EQ(inst->GetNumFixedSrcs(), c.fixed) << ToUnderlying(c.op);
    }
    // Sources given at creation fill the operands, but the count stays that of the layout.
    SCIlSymbol *const dst = unit.NewTempSymbol(), *const a = unit.NewTempSymbol(), *const b = unit.NewTempSymbol();
    const SCInst* const given = SCCreateInst(unit, IrOp::Op99, {dst}, {a, {b, kXXXX}});
    EXPECT_EQ(given->numSrcs, 1u);
    EXPECT_EQ(given->GetOperandSymbol(2), b);
    EXPECT_EQ(given->GetSwizzle(2), kXXXX);
  }
}

// The first derivative of a compile gives the derivatives their quad rule, and the first array load asks the target
// whether it widens such loads into fetches of their own. The answer marks the compile's descriptor, which every later
// load of the compile shares; the next compile starts again from the opcode's row.
TEST(InstLayouts, TheFirstInstructionAdjustsTheDescriptorOfItsCompile) {
  struct Case {
    u32 generation;
    bool widens;
  };
  for (const Case c : {Case{15, true}, Case{6, true}, Case{2, false}}) {
    test::TestCompiler compiler(c.generation, SCStage::Pixel);
    CreateShaderUnit(compiler);
    SCShaderUnit& unit = *compiler->shader.unit;
    ASSERT_TRUE(compiler->HasTarget()) << c.generation;
    const SCOpcodeInfo& load = *unit.descriptors.Get(IrOp::LoadArray);
    const SCOpcodeInfo& derivative = *unit.descriptors.Get(IrOp::DerivY);
    for (const OpTrait trait : {OpTrait::Trait27, OpTrait::Trait65, OpTrait::WidenedLoad, OpTrait::Trait74}) {
      EXPECT_FALSE(load.Has(trait)) << c.generation;
    }
    EXPECT_FALSE(derivative.Has(OpTrait::ImplicitDerivatives));

    const SCInst* const first = SCCreateInst(unit, IrOp::LoadArray);
    const SCInst* const second = SCCreateInst(unit, IrOp::LoadArray);
    EXPECT_EQ(&first->Info(), &load);
    EXPECT_EQ(&second->Info(), &load);
    for (const OpTrait trait : {OpTrait::Trait27, OpTrait::Trait65, OpTrait::WidenedLoad}) {
      EXPECT_EQ(load.Has(trait), c.widens) << c.generation;
    }
    EXPECT_EQ(load.Has(OpTrait::Trait74), !c.widens) << c.generation;
    EXPECT_TRUE(load.Has(OpTrait::MemAccess));

    EXPECT_TRUE(SCCreateInst(unit, IrOp::DerivY)->Has(OpTrait::ImplicitDerivatives));
    EXPECT_FALSE(InfoOf(IrOp::DerivY).Has(OpTrait::ImplicitDerivatives));
    EXPECT_FALSE(InfoOf(IrOp::LoadArray).Has(OpTrait::Trait27));
  }
  // An instruction that takes another opcode takes that opcode's descriptor of the compile with it.
  test::TestCompiler compiler(15, SCStage::Pixel);
  CreateShaderUnit(compiler);
  SCShaderUnit& unit = *compiler->shader.unit;
  SCInst* const inst = SCCreateInst(unit, IrOp::FAdd);
  SCCreateInst(unit, IrOp::LoadArray);
  inst->SetOpcode(IrOp::LoadArray);
  EXPECT_TRUE(inst->Has(OpTrait::WidenedLoad));
  EXPECT_EQ(unit.descriptors.Get(IrOp(348)), nullptr);
}

// What a new instruction of each opcode starts out as: whether its destination names a symbol, whether it is held in
// place, a root, or a declaration without a slot. Memory writes are roots only where a debugger may look.
TEST_F(Inst, EachOpcodeStartsOutWithItsLayout) {
  const std::vector<u32> noSymbol = Numbers({{13, 16},
                                             {47, 47},
                                             {98, 98},
                                             {105, 105},
                                             {126, 128},
                                             {130, 131},
                                             {138, 142},
                                             {144, 147},
                                             {152, 153},
                                             {178, 178},
                                             {188, 188},
                                             {272, 272},
                                             {302, 302},
                                             {471, 471},
                                             {586, 586},
                                             {812, 814}});
  const std::vector<u32> held = Numbers({{13, 14},
                                         {122, 122},
                                         {132, 132},
                                         {140, 142},
                                         {178, 178},
                                         {272, 272},
                                         {274, 274},
                                         {302, 302},
                                         {373, 373},
                                         {394, 394},
                                         {471, 471},
                                         {590, 593}});
  const std::vector<u32> declarations = Numbers({{13, 14},
                                                 {124, 125},
                                                 {129, 129},
                                                 {132, 136},
                                                 {138, 139},
                                                 {142, 143},
                                                 {148, 151},
                                                 {160, 160},
                                                 {177, 177},
                                                 {272, 272},
                                                 {274, 274},
                                                 {302, 302},
                                                 {307, 307},
                                                 {309, 309}});
  const std::vector<u32> roots =
      Numbers({{13, 14},   {31, 34},   {47, 47},   {82, 86},   {105, 105}, {132, 132}, {140, 142}, {178, 178},
               {209, 212}, {219, 220}, {272, 274}, {302, 302}, {372, 373}, {375, 387}, {392, 393}, {395, 395},
               {471, 471}, {474, 474}, {476, 505}, {510, 511}, {514, 515}, {590, 593}, {637, 666}, {674, 677},
               {743, 743}, {783, 785}, {799, 810}, {812, 814}, {879, 891}});
  // The unit keeps the accesses with a buffer's payload, and counts the phis.
  const std::vector<u32> bufferAccesses = Numbers({{107, 107}, {295, 300}, {308, 308}, {354, 355}});
  for (u32 number = 0; number < kNumIrOps; ++number) {
    if (!HasDescriptor(IrOp(number))) continue;
    const std::size_t buffersBefore = unit.bufferAccesses.size();
    const u32 phisBefore = unit.phisMade;
    const SCInst* const inst = SCCreateInst(unit, IrOp(number));
    EXPECT_EQ(unit.bufferAccesses.size() - buffersBefore, Lists(bufferAccesses, number) ? 1u : 0u) << number;
    EXPECT_EQ(unit.phisMade - phisBefore, number == ToUnderlying(IrOp::Phi) ? 1u : 0u) << number;
    EXPECT_EQ(inst->Has(InstFlag::DstIsSymbol), !Lists(noSymbol, number)) << number;
    EXPECT_EQ(inst->Has(InstFlag::Held), Lists(held, number)) << number;
    EXPECT_EQ(inst->Has(InstFlag::Slotless), Lists(declarations, number)) << number;
    EXPECT_EQ(inst->Has(InstFlag::Root), Lists(roots, number)) << number;
  }
}

// The traits that the rest of the compiler reads by name, each held by exactly its opcodes.
TEST(OpcodeGroups, EachNamedTraitIsHeldByItsOpcodes) {
  const std::pair<OpTrait, std::vector<u32>> traits[] = {
      {OpTrait::TexResource, Numbers({{108, 123},
                                      {155, 158},
                                      {166, 167},
                                      {276, 294},
                                      {305, 306},
                                      {310, 347},
                                      {352, 353},
                                      {356, 357},
                                      {467, 468},
                                      {562, 585},
                                      {753, 764}})},
      {OpTrait::BufResource, Numbers({{107, 107}, {295, 300}, {308, 308}, {354, 355}})},
      {OpTrait::MemAccess,
       Numbers({{107, 123}, {155, 158}, {166, 167}, {173, 174}, {275, 300}, {305, 306}, {308, 308}, {310, 347},
                {352, 357}, {371, 372}, {374, 374}, {389, 389}, {392, 393}, {395, 395}, {467, 468}, {475, 511},
                {562, 585}, {636, 666}, {676, 677}, {743, 743}, {753, 764}, {799, 810}, {880, 891}})},
      {OpTrait::AluClass,
       Numbers({{17, 97},   {99, 106},  {141, 141}, {154, 154}, {159, 159}, {161, 165}, {168, 172}, {176, 176},
                {179, 187}, {189, 271}, {301, 301}, {303, 304}, {350, 351}, {358, 370}, {390, 391}, {396, 434},
                {437, 466}, {469, 470}, {512, 513}, {516, 561}, {586, 589}, {594, 635}, {667, 675}, {678, 742},
                {744, 752}, {765, 782}, {786, 798}, {811, 811}, {815, 822}, {825, 878}, {892, 903}})},
      {OpTrait::MoveLike, Numbers({{48, 48}, {106, 106}})},
      {OpTrait::ResourceUse, Numbers({{108, 111},
                                      {113, 113},
                                      {120, 123},
                                      {166, 167},
                                      {276, 294},
                                      {310, 347},
                                      {356, 357},
                                      {562, 585},
                                      {753, 764}})},
      {OpTrait::FloatModeSensitive,
       Numbers({{17, 25},   {27, 30},   {38, 41},   {43, 46},   {49, 81},   {87, 90},   {92, 93},   {99, 102},
                {159, 159}, {162, 162}, {179, 181}, {186, 187}, {213, 218}, {221, 226}, {238, 239}, {243, 244},
                {261, 264}, {268, 270}, {358, 364}, {368, 370}, {432, 433}, {456, 461}, {512, 513}, {542, 542},
                {544, 544}, {546, 546}, {549, 559}, {670, 673}, {678, 681}, {684, 685}, {705, 705}, {709, 710},
                {742, 742}, {772, 773}, {817, 818}, {828, 830}})},
  };
  for (const auto& [trait, numbers] : traits) {
    for (u32 number = 0; number < kNumIrOps; ++number) {
      if (!HasDescriptor(IrOp(number))) continue;
      EXPECT_EQ(InfoOf(IrOp(number)).Has(trait), Lists(numbers, number))
          << InfoOf(IrOp(number)).name << " " << ToUnderlying(trait);
    }
  }
}

// The opcodes that compute one value read source 1 in w and sources 2 and 3 in x until they are told otherwise.
TEST_F(Inst, ScalarLayoutOpcodesStartReadingWThenX) {
  const std::vector<u32> scalar = Numbers({{53, 53},
                                           {56, 57},
                                           {65, 73},
                                           {80, 81},
                                           {162, 165},
                                           {189, 189},
                                           {240, 240},
                                           {243, 244},
                                           {248, 253},
                                           {268, 268},
                                           {304, 304},
                                           {709, 710},
                                           {749, 752}});
  for (u32 number = 0; number < kNumIrOps; ++number) {
    const IrOp op{u16(number)};
    if (!HasDescriptor(op)) continue;
    const bool isScalar = Lists(scalar, number);
    EXPECT_EQ(TargetInfoOf(op).Has(TargetOpFlag::ScalarLayout), isScalar) << number;
    const SCInst* const inst = SCCreateInst(unit, op);
    EXPECT_EQ(inst->GetSwizzle(1), isScalar ? kWWWW : Swizzle::Identity()) << number;
    for (const u32 k : {2u, 3u}) EXPECT_EQ(inst->GetSwizzle(k), isScalar ? kXXXX : Swizzle::Identity()) << number;
  }
}

// An opcode beyond the table is of the plain class and has no machine opcode.
TEST(TargetOps, AnOpcodeBeyondTheTableHasNoMachineOpcode) {
  for (const u32 number : {kNumIrOps, kNumIrOps + 1, u32(UINT16_MAX)}) {
    const TargetOpInfo& info = TargetInfoOf(IrOp{u16(number)});
    EXPECT_EQ(info.selectionClass, SelectionClass::Plain) << number;
    EXPECT_EQ(info.machineOp, MachineOp::None) << number;
    EXPECT_EQ(info.alternativeOp, MachineOp::None) << number;
    EXPECT_TRUE(info.flags.Empty()) << number;
  }
}

// The category of every opcode: which channels of its sources an instruction reads for the channels it writes.
TEST(OpcodeGroups, EachOpcodeHasItsCategory) {
  const std::pair<u32, std::vector<u32>> categories[] = {
      {0, Numbers({{15, 25},   {30, 48},   {50, 63},   {65, 106},  {119, 119}, {124, 131}, {135, 141}, {143, 154},
                   {160, 165}, {167, 171}, {176, 177}, {179, 237}, {240, 256}, {258, 261}, {263, 268}, {271, 271},
                   {301, 301}, {303, 304}, {307, 307}, {309, 309}, {350, 351}, {437, 451}, {453, 454}, {469, 470},
                   {472, 473}, {512, 513}, {516, 517}, {524, 525}, {542, 544}, {551, 560}, {589, 589}, {594, 599},
                   {601, 601}, {670, 673}, {678, 681}, {698, 698}, {700, 705}, {707, 710}, {726, 731}, {744, 746},
                   {748, 752}, {765, 767}, {774, 775}, {778, 778}, {811, 811}, {828, 846}})},
      {2, Numbers({{49, 49}})},
      {3, Numbers({{29, 29}, {262, 262}})},
      {4, Numbers({{27, 27}, {239, 239}, {773, 773}, {818, 818}})},
      {5, Numbers({{28, 28}, {238, 238}, {269, 270}, {452, 452}, {455, 455}, {772, 772}, {817, 817}})},
      {6, Numbers({{273, 273}})},
      {7, Numbers({{159, 159}})},
      {8, Numbers({{122, 122}})},
      {9, Numbers({{108, 113},
                   {115, 118},
                   {120, 121},
                   {123, 123},
                   {166, 166},
                   {276, 294},
                   {305, 306},
                   {310, 347},
                   {352, 353},
                   {356, 357},
                   {467, 468},
                   {562, 585},
                   {753, 764}})},
      {10, Numbers({{114, 114}})},
      {11, Numbers({{107, 107}, {295, 300}, {308, 308}, {354, 355}})},
      {13, Numbers({{173, 173}, {275, 275}})},
      {14, Numbers({{174, 174}})},
      {15, Numbers({{155, 158}})},
      {16, Numbers({{64, 64}, {358, 370}, {456, 466}, {545, 550}, {561, 561}, {682, 685}, {742, 742}})},
      {17, Numbers({{371, 371}})},
      {18, Numbers({{372, 372}})},
      {19, Numbers({{373, 373}, {590, 593}})},
      {20, Numbers({{374, 374}})},
      {21, Numbers({{375, 388}, {474, 474}, {514, 515}, {783, 785}, {879, 879}})},
      {22, Numbers({{389, 389}})},
      {23, Numbers({{390, 391}})},
      {24, Numbers({{526, 529}, {532, 537}, {539, 541}, {602, 603}, {667, 669}, {780, 782}})},
      {26, Numbers({{530, 531}, {538, 538}, {600, 600}})},
      {27, Numbers({{392, 393}, {395, 395}, {475, 511}, {676, 677}, {743, 743}, {799, 804}, {880, 882}, {886, 888}})},
      {28, Numbers({{396, 431}, {518, 523}, {674, 675}, {787, 792}, {848, 849}, {892, 894}, {898, 900}})},
      {29, Numbers({{636, 666}, {805, 810}, {883, 885}, {889, 891}})},
      {30, Numbers({{605, 635}, {793, 798}, {895, 897}, {901, 903}})},
      {31, Numbers({{257, 257},
                    {686, 697},
                    {699, 699},
                    {706, 706},
                    {711, 716},
                    {747, 747},
                    {768, 771},
                    {776, 776},
                    {786, 786},
                    {819, 822},
                    {825, 827},
                    {868, 869},
                    {877, 878}})},
      {32, Numbers({{717, 725}, {732, 735}, {815, 816}, {850, 867}, {870, 876}})},
      {33, Numbers({{13, 14},   {26, 26},   {132, 134}, {142, 142}, {172, 172}, {175, 175}, {178, 178},
                    {272, 272}, {274, 274}, {302, 302}, {394, 394}, {432, 436}, {471, 471}, {586, 588},
                    {604, 604}, {736, 741}, {777, 777}, {779, 779}, {812, 814}, {823, 824}, {847, 847}})},
  };
  std::array<std::optional<u32>, kNumIrOps> expected{};
  for (const auto& [category, numbers] : categories) {
    for (const u32 number : numbers) {
      ASSERT_FALSE(expected[number]) << number << " is listed twice";
      expected[number] = category;
    }
  }
  for (u32 number = 0; number < kNumIrOps; ++number) {
    const IrOp op{u16(number)};
    EXPECT_EQ(HasDescriptor(op), expected[number].has_value()) << number;
    if (!HasDescriptor(op) || !expected[number]) continue;
    EXPECT_EQ(u32(InfoOf(op).category), *expected[number]) << number;
  }
}

// The coordinate channels that a resource access reads beyond those of its resource's dimension, and the two groups
// of compares.
TEST(OpcodeGroups, ExtraCoordinatesCompareGroupsAndGroup42AreThoseOfTheirOpcodes) {
  std::array<ChannelSet, kNumIrOps> extra{};
  for (const u32 number : Numbers({{111, 111},
                                   {113, 113},
                                   {276, 279},
                                   {281, 281},
                                   {284, 284},
                                   {313, 313},
                                   {315, 316},
                                   {318, 318},
                                   {323, 324},
                                   {328, 328},
                                   {330, 331},
                                   {333, 333},
                                   {346, 347},
                                   {753, 764}})) {
    extra[number] = ChannelSet::Of(kW);
  }
  for (const u32 number : {283, 285, 317, 319, 332, 334}) extra[number] = kChannelsZW;
  for (const u32 number : {120, 121, 166, 311, 326}) extra[number] = ChannelSet::Of(kX, kY, kW);
  const std::vector<u32> groupA = Numbers({{182, 185}, {203, 208}, {560, 561}});
  const std::vector<u32> groupB = Numbers({{38, 41}, {95, 98}});
  for (u32 number = 0; number < kNumIrOps; ++number) {
    const IrOp op{u16(number)};
    if (!HasDescriptor(op)) continue;
    EXPECT_EQ(InfoOf(op).ExtraCoordChannels(), extra[number]) << number;
    EXPECT_EQ(IsCompareGroupA(op), Lists(groupA, number)) << number;
    EXPECT_EQ(IsCompareGroupB(op), Lists(groupB, number)) << number;
    EXPECT_EQ(IsGroup42Op(op), number == 42 || number == 103) << number;
  }
}

// Where an access finds its resource and its sampler among its sources: the last two where it takes both, the last
// where it takes a resource alone, and a typed UAV access's third source once the access is indexed.
TEST_F(Inst, ResourceAndSamplerOperandsAreTheLastSourcesOfTheirAccesses) {
  const std::vector<u32> withSampler = Numbers({{325, 347},
                                                {357, 357},
                                                {563, 563},
                                                {565, 565},
                                                {567, 567},
                                                {570, 571},
                                                {573, 573},
                                                {575, 575},
                                                {577, 577},
                                                {579, 579},
                                                {581, 581},
                                                {583, 583},
                                                {585, 585},
                                                {759, 764}});
  const std::vector<u32> resourceOnly = {277, 296, 298, 300, 306, 353, 355, 468};
  const std::vector<u32> uavAccesses = Numbers({{374, 388}, {514, 515}, {783, 785}, {879, 879}});
  for (u32 number = 0; number < kNumIrOps; ++number) {
    if (!HasDescriptor(IrOp(number))) continue;
    SCInst* const inst = SCCreateInst(unit, IrOp(number));
    const i32 count = i32(inst->GetNumFixedSrcs());
    i32 resource = -1, sampler = -1;
    if (Lists(withSampler, number)) {
      resource = count - 1;
      sampler = count;
    } else if (Lists(resourceOnly, number)) {
      resource = count;
    }
    EXPECT_EQ(inst->GetResourceSrcIndex(), resource) << number;
    EXPECT_EQ(inst->GetSamplerSrcIndex(), sampler) << number;
    if (!Lists(uavAccesses, number)) continue;
    inst->Uav().isIndexed = true;
    EXPECT_EQ(inst->GetResourceSrcIndex(), 3) << number;
    EXPECT_EQ(inst->GetSamplerSrcIndex(), -1) << number;
  }
  EXPECT_EQ(SCCreateInst(unit, IrOp(325))->GetResourceSrcIndex(), 2);
  EXPECT_EQ(SCCreateInst(unit, IrOp(277))->GetResourceSrcIndex(), 2);
  EXPECT_EQ(SCCreateInst(unit, IrOp(355))->GetResourceSrcIndex(), 1);
}

// Every indexed resource access, by number, and the access that names its resource instead. An indexed sample at
// level zero stays one at level zero (280), not a sample at a level (279) that would lack its level.
TEST(OpcodeGroups, AnIndexedAccessNamesItsDirectForm) {
  const std::pair<u32, u32> forms[] = {
      {327, 282}, {337, 288}, {357, 356}, {326, 121}, {336, 287}, {325, 108}, {335, 286}, {344, 320}, {345, 322},
      {346, 323}, {347, 324}, {328, 279}, {338, 289}, {277, 276}, {330, 278}, {339, 290}, {331, 281}, {340, 291},
      {332, 283}, {341, 292}, {333, 284}, {342, 293}, {334, 285}, {343, 294}, {468, 467}, {759, 753}, {760, 754},
      {761, 755}, {762, 756}, {763, 757}, {764, 758}, {296, 295}, {298, 297}, {300, 299}, {306, 305}, {563, 562},
      {565, 564}, {567, 566}, {573, 572}, {575, 574}, {577, 576}, {579, 578}, {581, 580}, {583, 582}, {585, 584},
      {570, 568}, {571, 569}, {355, 354}, {353, 352}, {329, 280}, {1, 0},     {108, 0},   {282, 0},
  };
  for (const auto& [indexed, direct] : forms) {
    EXPECT_EQ(ToUnderlying(GetStaticIndexOpcode(IrOp(indexed))), direct) << indexed;
  }
}

TEST_F(Inst, ChangingTheOpcodeMovesTheExtraSourceAlong) {
  SCInst *const a = AddValue(), *const previous = AddValue();
  SCInst* const inst = Add(Mov, {a});
  inst->AddExtraSrc(previous);
  inst->AddExtraSrc(previous);
  EXPECT_EQ(inst->numSrcs, 2u);
  EXPECT_EQ(inst->GetSwizzle(2), Swizzle::Unused());

  inst->ChangeOpcode(FAdd);
  inst->SetSrcDef(2, a);
  EXPECT_EQ(inst->numSrcs, 3u);
  EXPECT_EQ(inst->GetExtraSrcDef(), previous);
  EXPECT_EQ(inst->GetSwizzle(3), Swizzle::Unused());
  EXPECT_EQ(previous->users.size(), 1u);
  EXPECT_EQ(previous->GetUseCount(), 1u);
  EXPECT_EQ(a->GetUseCount(), 2u);

  // Past the inline operands, the records between are made unset.
  SCInst* const wide = Add(FMad, {a, a, a});
  wide->Operand(6).def = nullptr;
  EXPECT_EQ(wide->GetSwizzle(5), Swizzle::Identity());
  EXPECT_EQ(wide->GetSrcDef(4), nullptr);
}

// Fewer fixed sources reset the ones past them and bring the extra source down; trimming drops it as well. Either
// way each dropped read leaves its definition once.
TEST_F(Inst, FewerSourcesDropTheirReadsAndAUnitRegisterOfAConstantLoadIsALiteral) {
  SCInst *const a = AddValue(), *const b = AddValue(), *const c = AddValue(), *const previous = AddValue();
  SCInst* const mad = Add(FMad, {a, b, c});
  mad->AddExtraSrc(previous);
  mad->ChangeOpcode(Mov);
  EXPECT_EQ(mad->numSrcs, 2u);
  EXPECT_EQ(mad->GetSrcDef(1), a);
  EXPECT_EQ(mad->GetExtraSrcDef(), previous);
  EXPECT_EQ(mad->GetSwizzle(2), Swizzle::Unused());
  EXPECT_FALSE(b->HasUses() || c->HasUses());
  EXPECT_TRUE(b->users.empty() && c->users.empty());

  SCInst* const sum = Add(FAdd, {a, b});
  sum->AddExtraSrc(previous);
  sum->SetOpcodeTrimSrcs(Mov);
  EXPECT_EQ(sum->numSrcs, 1u);
  EXPECT_FALSE(sum->HasExtraSrc());
  EXPECT_FALSE(b->HasUses());
  EXPECT_EQ(previous->GetUseCount(), 1u);

  // A surplus read without a definition is found by asking for none.
  SCInst* const move = Add(Mov, {a});
  move->AddExtraSrc(previous);
  EXPECT_EQ(move->InsertSrcBeforeExtra(b), 2u);
  EXPECT_EQ(move->InsertSrcBeforeExtra(nullptr), 3u);
  EXPECT_EQ(move->RemoveSurplusSrc(nullptr), 3u);
  EXPECT_EQ(move->RemoveSurplusSrc(c), 0u);
  EXPECT_EQ(move->numSrcs, 3u);
  EXPECT_EQ(move->GetSrcDef(2), b);
  EXPECT_EQ(move->GetExtraSrcDef(), previous);

  SCInst* const load = Add(LoadConstant, {a});
  load->SetSrcRegister(2, RegType::Temp, 9);
  EXPECT_EQ(load->GetSwizzle(2), kXXXX);
  EXPECT_EQ(load->GetSrcLiteral(2, kAllChannels).value().value, 9u);
}

TEST_F(Inst, ACloneSharesNothingWithItsOriginal) {
  SCInst *const a = AddValue(), *const b = AddValue();
  SCInst* const original = Add(FMad, {a, a, a});
  original->AddExtraSrc(a);
  Add(Mov, {original});
  SCInst* const clone = original->Clone();
  body->AppendInst(clone);
  clone->AddSrcUses();
  clone->SetSrcDef(3, b);
  EXPECT_TRUE(clone->users.empty());
  EXPECT_EQ(original->GetSrcDef(3), a);
}

// A copy takes every field but the id and the use count: the scratch slot chosen for the value and the predication
// that the code generator chose as well.
TEST_F(Inst, ACopyTakesTheScratchSlotAndThePredication) {
  SCInst* const slot = Add(SpillSlot);
  SCInst* const original = Add(FAdd, {AddValue(), AddValue()});
  original->scratchSlot = slot;
  original->predication = 2;
  SCInst* const copy = SCCreateInst(unit, Mov);
  const u32 id = copy->Id();
  copy->CopyFrom(original);
  EXPECT_EQ(copy->scratchSlot, slot);
  EXPECT_EQ(copy->predication, 2);
  EXPECT_EQ(copy->Id(), id);
  EXPECT_EQ(original->Clone()->scratchSlot, slot);
}

// A copy of what stays whatever its uses stays as well: it joins the root set, and dead-instruction elimination,
// which starts from that set, keeps it.
TEST_F(Inst, ACloneOfARootIsARoot) {
  SCInst* const root = Add(FAdd, {AddValue(), AddValue()});
  unit.FindOrAddInst(root);
  SCInst* const plain = Add(FAdd, {AddValue(), AddValue()});
  SCInst* const rootClone = root->Clone();
  SCInst* const plainClone = plain->Clone();
  for (SCInst* const clone : {rootClone, plainClone}) {
    body->AppendInst(clone);
    clone->AddSrcUses();
  }
  EXPECT_TRUE(rootClone->Has(InstFlag::Root));
  EXPECT_FALSE(plainClone->Has(InstFlag::Root));
  EXPECT_NE(std::ranges::find(unit.Roots(), rootClone), unit.Roots().end());
  EliminateDeadInsts(unit);
  EXPECT_TRUE(rootClone->IsLive());
  EXPECT_FALSE(plainClone->IsLive());
}

TEST_F(Inst, UserListsSurviveRandomRemovalAndRewiring) {
  SCInst* const values[] = {AddValue(), AddValue()};
  std::vector<SCInst*> users;
  for (u32 i = 0; i < 300; ++i) users.push_back(Add(IAdd, {values[0], values[i % 2]}));
  std::mt19937 random(1);
  std::shuffle(users.begin(), users.end(), random);
  for (SCInst* const user : users) {
    user->SetSrcDef(1 + random() % 2, values[random() % 2]);
    user->Remove();
    ASSERT_EQ(VerifyUnit(unit), "");
  }
  EXPECT_FALSE(values[0]->HasUses() || values[1]->HasUses());
}

TEST_F(Inst, MoveChainsComposeTheirModifiers) {
  const struct {
    bool innerNeg, outerAbs, outerNeg, neg;
  } cases[] = {
      {true, false, false, true}, {true, false, true, false}, {true, true, false, false}, {true, true, true, true}};
  for (const auto& [innerNeg, outerAbs, outerNeg, neg] : cases) {
    SCInst* const value = Add(FAdd, {AddValue(), AddValue()});
    SCInst* const inner = Add(Mov, {value});
    SCInst* const outer = Add(Mov, {inner});
    inner->SetSwizzle(1, {kW, kZ, kY, kX});
    inner->Operand(1).neg = innerNeg;
    outer->SetSwizzle(1, kYYYY);
    outer->Operand(1).abs = outerAbs;
    outer->Operand(1).neg = outerNeg;
    const TracedValue traced = outer->TraceMoveChain(kXXXX, true);
    EXPECT_EQ(std::tuple(traced.def, traced.swizzle, traced.abs, traced.neg), std::tuple(value, kZZZZ, outerAbs, neg));
  }
}

// The logarithm of one channel is found along a chain of single-channel logarithms, unless one on the way negates or
// clamps its source, or takes an exact logarithm where the shader needs exact floats; relaxed maths approximates even a
// precise one.
TEST_F(Inst, ALogarithmOfAChannelIsFoundAlongItsPartialWrites) {
  enum class Change { None, Negate, Clamp, NotALogarithm, Exact, ExactButRelaxed, PreciseButRelaxed, Precise };
  const std::pair<Change, bool> cases[] = {{Change::None, true},
                                           {Change::Negate, false},
                                           {Change::Clamp, false},
                                           {Change::NotALogarithm, false},
                                           {Change::Exact, false},
                                           {Change::ExactButRelaxed, true},
                                           {Change::PreciseButRelaxed, true},
                                           {Change::Precise, false}};
  for (const auto& [change, found] : cases) {
    compiler->Options().Clear(Option::NonIeeeMath);
    SCInst* const y = Add(Log2Clamp, {AddValue()});
    y->mask = ChannelMask::Of(kY);
    SCInst* const x = Add(change == Change::NotALogarithm ? Exp2 : Log2Clamp, {AddValue()});
    x->mask = ChannelMask::Of(kX);
    x->AddExtraSrc(y);
    switch (change) {
      case Change::None:
      case Change::NotALogarithm: break;
      case Change::Negate: x->Operand(1).neg = true; break;
      case Change::Clamp: x->Set(InstFlag::Clamp); break;
      case Change::PreciseButRelaxed: compiler->Options().Set(Option::NonIeeeMath); [[fallthrough]];
      case Change::Precise: x->Set(InstFlag::Precise); [[fallthrough]];
      case Change::ExactButRelaxed:
        if (change == Change::ExactButRelaxed) compiler->Options().Set(Option::NonIeeeMath);
        [[fallthrough]];
      case Change::Exact: x->SetOpcode(Log2); break;
    }
    EXPECT_EQ(x->FindLogarithmOfChannel(kY), found ? y : nullptr) << ToUnderlying(change);
    EXPECT_EQ(x->FindLogarithmOfChannel(kZ), nullptr) << ToUnderlying(change);
  }
}

// A phi carries no modifiers, whatever its operands hold; an instruction dominates itself and what its block's
// dominators' instructions reach.
TEST_F(Inst, PhisIgnoreModifiersAndInstructionsDominateThemselves) {
  SCInst* const value = AddValue();
  SCInst* const move = Add(Mov, {value});
  move->Operand(1).abs = true;
  EXPECT_FALSE(move->IsPlainMove());
  SCInst* const phi = SCCreateInst(unit, Phi);
  phi->SetDstToOwnTemp();
  phi->numSrcs = 1;
  phi->Operand(1).abs = phi->Operand(1).neg = true;
  EXPECT_FALSE(phi->HasSrcModifier(1));
  EXPECT_TRUE(phi->IsPlainMove());

  EXPECT_TRUE(value->Dominates(value));
  EXPECT_TRUE(value->Dominates(move));
  EXPECT_FALSE(move->Dominates(value));
  SCBlock* const later = AddBlock();
  SCInst* const below = SCCreateInst(unit, Undefined);
  below->SetDstToOwnTemp();
  later->AppendInst(below);
  later->idom = body;
  EXPECT_TRUE(move->Dominates(below));
  EXPECT_FALSE(below->Dominates(move));
}

TEST_F(Inst, ChannelsReadFollowTheMaskExceptInReductions) {
  for (const auto& [op, read] : {std::pair{FAdd, ChannelSet::Of(kZ)},
                                 {Dot3Legacy, ChannelSet::Of(kY, kZ, kW)},
                                 {Lit, ChannelSet::Of(kX, kZ, kW)}}) {
    SCInst* const value = AddValue();
    SCInst* const inst = Add(op);
    for (const u32 k : inst->Srcs()) inst->SetSrcDef(k, value);
    inst->mask = ChannelMask::Of(kY);
    inst->SetSwizzle(1, {kW, kZ, kY, kX});
    EXPECT_EQ(inst->GetSrcRegChannelsRead(1), read);
  }
}

// A global data share access with one source carries its data in the channels after the address.
TEST_F(Inst, ADataShareAccessWithOneSourceReadsItsDataChannelsToo) {
  struct Case {
    IrOp op;
    ChannelSet oneSource;
  };
  const Case cases[] = {
      {GdsRead, kChannelsX},         {GdsWrite, kChannelsXY},
      {GdsMaskOr, kChannelsXYZ},     {GdsCompareExchange, kChannelsXYZ},
      {GdsExchange64, kAllChannels}, {GdsAtomic652, kChannelsXY},
      {GdsAppend, kChannelsX},
  };
  for (const Case& c : cases) {
    SCInst *const a = AddValue(), *const b = AddValue(), *const d = AddValue();
    SCInst* const inst = InfoOf(c.op).numSrcs == 1   ? Add(c.op, {a})
                         : InfoOf(c.op).numSrcs == 2 ? Add(c.op, {a, b})
                                                     : Add(c.op, {a, b, d});
    if (inst->GetNumFixedSrcs() > 1) {
      EXPECT_EQ(inst->GetSrcChannelUsage(1), inst->Is(GdsExchange64, GdsAtomic652) ? kChannelsXY : kChannelsX)
          << ToUnderlying(c.op);
    }
    const u32 numSrcs = std::exchange(inst->numSrcs, 1);
    EXPECT_EQ(inst->GetSrcChannelUsage(1), c.oneSource) << ToUnderlying(c.op);
    inst->numSrcs = numSrcs;
  }
}

// A view write reads its data in the channels it writes to memory: a typed store of the whole element in every channel,
// any other store in the positions its data swizzle uses, a compare-exchange a value and its comparand, every other
// atomic one value, each twice as wide for 64-bit data.
TEST_F(Inst, AViewWriteReadsTheDataChannelsThatReachMemory) {
  const Swizzle xAndZ(kY, kUnused, kX, kUnused);
  struct Case {
    IrOp op;
    ResourceKind kind;
    bool givenChannels, wide;
    ChannelSet data;
  };
  const Case cases[] = {
      {UavStore, ResourceKind::Typed, false, false, kAllChannels},
      {UavStore, ResourceKind::Typed, true, false, ChannelSet::Of(kX, kZ)},
      {UavStore, ResourceKind::Raw, false, false, ChannelSet::Of(kX, kZ)},
      {UavStore, ResourceKind::Structured, false, false, ChannelSet::Of(kX, kZ)},
      {UavCompareExchange, ResourceKind::Raw, false, false, kChannelsXY},
      {UavCompareExchange, ResourceKind::Raw, false, true, kAllChannels},
      {UavFCompareExchange, ResourceKind::Typed, false, false, kChannelsXY},
      {UavAtomic376, ResourceKind::Raw, false, false, kChannelsX},
      {UavAtomic376, ResourceKind::Raw, false, true, kChannelsXY},
  };
  unit.uavs.resize(1);
  for (const Case& c : cases) {
    for (const bool carriesView : {false, true}) {
      SCInst* const write = Add(c.op, {AddValue(), AddValue()});
      write->SetSwizzle(1, xAndZ);
      UavPayload& uav = write->Uav();
      uav.resource = 0;
      uav.storesGivenChannels = c.givenChannels;
      uav.isWide = c.wide;
      // The view's kind comes from the instruction when it carries the view, else from the unit's record of it.
      uav.isIndexed = carriesView;
      uav.description.kind = carriesView ? c.kind : ResourceKind::Undeclared;
      unit.uavs[0].kind = carriesView ? ResourceKind::Undeclared : c.kind;
      EXPECT_EQ(write->HasInlineResource(), carriesView);
      EXPECT_EQ(write->GetSrcChannelUsage(1), c.data) << InfoOf(c.op).name << " carrying the view " << carriesView;
      uav.isIndexed = false;  // This write has no source that chooses the view.
    }
  }
}

// A store's data that names a constant zero or one in a position writes that position to memory, but reads no channel
// of the data register there: of the register, only the channels that the swizzle selects are read. A typed store
// writes the whole element, whatever the swizzle.
TEST_F(Inst, AStoreReadsOnlyTheDataChannelsItsSwizzleSelects) {
  unit.uavs.resize(1);
  unit.uavs[0].kind = ResourceKind::Raw;
  SCInst* const write = Add(UavStore, {AddValue(), AddValue()});
  write->Uav().resource = 0;
  write->SetSwizzle(1, Swizzle(kY, Swizzle::kZero, kX, Swizzle::kOne));
  EXPECT_EQ(write->GetSrcChannelUsage(1), kAllChannels);
  EXPECT_EQ(write->GetSrcRegChannelsRead(1), kChannelsXY);
  write->SetSwizzle(1, Swizzle(kY, Swizzle::kZero, Swizzle::kUnused, Swizzle::kUnused));
  EXPECT_EQ(write->GetSrcChannelUsage(1), kChannelsXY);
  EXPECT_EQ(write->GetSrcRegChannelsRead(1), ChannelSet::Of(kY));
  unit.uavs[0].kind = ResourceKind::Typed;
  EXPECT_EQ(write->GetSrcChannelUsage(1), kAllChannels);
}

// A memory address or an array store's index may come from anything. Other memory operands, what a view write stores
// and what an output writes must be held in registers of values; the modifiers are float operations, which neither an
// output nor an integer instruction takes.
TEST_F(Inst, SourcesTakeOnlyTheOperandKindsThatTheirInstructionsEncode) {
  SCInst* const literal = Add(Mov, {AddValue()});
  literal->SetOperandReg(0, RegType::Literal, 0);
  SCInst* const value = AddValue();
  struct Row {
    IrOp op;
    u32 k;
    const SCInst* def;
    bool abs, neg;
    bool legal;
  };
  const Row rows[] = {
      {LoadArray, 2, literal, false, false, true},  {LoadArray, 1, literal, false, false, false},
      {StoreArray, 2, literal, false, false, true}, {UavStore, 2, literal, false, false, false},
      {UavLoad, 2, literal, false, false, true},    {Export, 1, literal, false, false, false},
      {Export, 1, value, false, false, true},       {Export, 1, value, false, true, false},
      {FAdd, 1, literal, true, true, true},         {IAdd, 1, value, false, true, false},
      {IAdd, 1, literal, false, false, true},
  };
  for (const Row& row : rows) {
    const SCInst* const inst = SCCreateInst(unit, row.op);  // Placed nowhere.
    EXPECT_EQ(SCTargetRules::IsSrcLegal(inst, row.k, row.def, row.abs, row.neg), row.legal)
        << InfoOf(row.op).name << " source " << row.k;
  }
}

class EarlyChipInst : public UnitFixture {
 protected:
  EarlyChipInst() : UnitFixture(SCStage::Compute, SCCompiler::kLastClassicGeneration) { EnterSsaForm(); }
};

TEST_F(EarlyChipInst, ACounterOfTheEarlierChipsReadsItsAddressInY) {
  for (const IrOp op : {GdsAppend, GdsConsume})
    EXPECT_EQ(Add(op, {AddValue()})->GetSrcChannelUsage(1), ChannelSet::Of(kY));
}

// Few distinct values, so that literals are shared in every arrangement.
TEST_F(Inst, PooledLiteralsReadBackExactly) {
  const float floats[] = {0.0f, -0.0f, 1, -1, 0.5f, 1.5f, 3};
  std::mt19937 random(2);
  std::vector<std::pair<SCInst*, LiteralVector>> moves;
  for (u32 i = 0; i < 2000; ++i) {
    std::array<float, kNumChannels> v;
    LiteralVector components;
    for (const u32 channel : kAllChannels) {
      v[channel] = floats[random() % std::size(floats)];
      components[channel] = IntLiteral(FloatBits(v[channel]));
    }
    SCInst* const move = Add(Mov);
    if (i % 2 == 0) {
      move->SetSrcLiteral(1, components);
    } else {
      move->SetSrcLiteralF32(1, v[kX], v[kY], v[kZ], v[kW]);
    }
    moves.emplace_back(move, components);
  }
  for (const auto& [move, components] : moves) {
    for (const u32 channel : kAllChannels) {
      ASSERT_EQ(move->GetSrcLiteral(1, ChannelSet::Of(channel)).value().value, components[channel].value)
          << PrintInst(move);
    }
  }
  EXPECT_LT(unit.literalDefs.size(), moves.size());
}

TEST_F(Inst, LiteralsHoldEachValueOnceAndAreShared) {
  const auto readsOf = [&](u32 x, u32 y, u32 z, u32 w) {
    SCInst* const move = Add(Mov);
    move->SetSrcLiteralInt(1, x, y, z, w);
    return move;
  };
  const auto valueAt = [](const SCInst* reader, u32 channel) {
    return reader->GetSrcLiteral(1, ChannelSet::Of(channel)).value().value;
  };
  const SCInst* const first = readsOf(5, 5, 7, 5);
  const SCInst* const literal = first->GetSrcDef(1);
  EXPECT_EQ(literal->Literal().defined.Count(), 2u);
  for (const u32 channel : kAllChannels) EXPECT_EQ(valueAt(first, channel), channel == kZ ? 7u : 5u);
  for (const SCInst* const other : {readsOf(5, 7, 7, 7), readsOf(7, 5, 5, 5)}) {
    EXPECT_EQ(other->GetSrcDef(1), literal);
    EXPECT_EQ(valueAt(other, kX) + valueAt(other, kY), 12u);
  }

  const SCInst* const triple = readsOf(9, 8, 3, 3);
  const SCInst* const eight = readsOf(8, 8, 8, 8);
  EXPECT_EQ(eight->GetSrcDef(1), triple->GetSrcDef(1));
  EXPECT_EQ(valueAt(eight, kW), 8u);

  // The two zeros differ in their bits, so they are not one value.
  SCInst* const zeros = Add(Mov);
  zeros->SetSrcLiteralF32(1, 0.0f, -0.0f, 0.0f, 0.0f);
  EXPECT_EQ(zeros->GetSrcLiteral(1, kChannelsXY), std::nullopt);
  EXPECT_EQ(zeros->GetSrcLiteral(1, ChannelSet::Of(kX, kZ)).value().value, 0u);

  // A negated double flips the sign in the high word of each pair.
  SCInst* const doubles = readsOf(1, 2, 3, 4);
  doubles->Operand(1).neg = true;
  const ConstantVector negated = doubles->GetSrcLiteralValues(1, kAllChannels, 8, false).value();
  constexpr u32 kSign = 1u << 31;
  EXPECT_EQ(negated.values, (decltype(negated.values){1, 2 | kSign, 3, 4 | kSign}));
}

// A literal of mixed kinds holds its values in descending order, integers before floats, and a NaN, which has no
// order, stays where it came between its neighbours. Compared as stored, a value matches bit for bit; as a
// non-negative float, both zeros pass.
TEST_F(Inst, LiteralValuesAreOrderedAndComparedAsStored) {
  const u32 nan = FloatBits(std::numeric_limits<float>::quiet_NaN());
  SCInst* const mixed = Add(Mov);
  mixed->SetSrcLiteral(
      1, {FloatLiteral(1.0f), LiteralComponent{LiteralKind::Float, nan}, FloatLiteral(0.5f), IntLiteral(3)});
  const LiteralVector expected = {IntLiteral(3), FloatLiteral(1.0f), LiteralComponent{LiteralKind::Float, nan},
                                  FloatLiteral(0.5f)};
  EXPECT_EQ(mixed->GetSrcDef(1)->Literal().components, expected);
  EXPECT_EQ(mixed->GetSwizzle(1), Swizzle(kY, kZ, kW, kX));

  ConstantVector wanted;
  wanted.Set(kX, FloatBits(1.0f));
  wanted.Set(kW, 3);
  EXPECT_TRUE(mixed->SrcLiteralEquals(1, ChannelSet::Of(kX, kW), wanted));
  EXPECT_FALSE(mixed->SrcLiteralEquals(1, ChannelSet::Of(kX, kY, kW), wanted));  // y is not asked for.
  wanted.Set(kX, FloatBits(-1.0f));
  EXPECT_FALSE(mixed->SrcLiteralEquals(1, ChannelSet::Of(kX, kW), wanted));

  struct Case {
    std::array<float, kNumChannels> values;
    bool nonNegative;
  };
  const Case cases[] = {{{0.0f, -0.0f, 2, 2}, true}, {{1, -1, 1, 1}, false}, {{0.5f, 0.5f, 0.5f, 0.5f}, true}};
  for (const Case& c : cases) {
    SCInst* const move = Add(Mov);
    move->SetSrcLiteralF32(1, c.values[0], c.values[1], c.values[2], c.values[3]);
    EXPECT_EQ(move->Src1IsNonNegativeFloatLiteral(), c.nonNegative) << c.values[1];
  }
  SCInst* const integers = Add(Mov);
  integers->SetSrcLiteralInt(1, 1, 1, 1, 1);
  EXPECT_FALSE(integers->Src1IsNonNegativeFloatLiteral());
}

// Where the target numbers the pool's literals, each new one whose values the driver supplies takes a register of its
// own from it; one that holds any value of the program, and a float literal the target classes itself, keep the
// compiler's own count.
TEST_F(Inst, TheTargetMayNumberThePoolsLiterals) {
  const auto literalOf = [&](LiteralComponent component) {
    SCInst* const move = Add(Mov);
    move->SetSrcLiteral(1, component);
    return move->GetSrcDef(1);
  };
  const i32 counted = literalOf(IntLiteral(1))->Dst().regNum;
  EXPECT_LT(counted, 0);
  EXPECT_LT(literalOf(ReferenceLiteral(7))->Dst().regNum, counted);
  unit.flags.Set(UnitFlag::TargetNumbersLiterals);
  const i32 first = literalOf(ReferenceLiteral(8))->Dst().regNum, second = literalOf(ReferenceLiteral(9))->Dst().regNum;
  EXPECT_GE(first, 0);
  EXPECT_GE(second, 0);
  EXPECT_NE(first, second);
  EXPECT_EQ(literalOf(ReferenceLiteral(8))->Dst().regNum, first);

  SCInst* const mixed = Add(Mov);
  mixed->SetSrcLiteral(1, {ReferenceLiteral(10), IntLiteral(2), ReferenceLiteral(10), IntLiteral(2)});
  EXPECT_LT(mixed->GetSrcDef(1)->Dst().regNum, counted);
  EXPECT_LT(literalOf(IntLiteral(3))->Dst().regNum, counted);
  SCInst* const move = Add(Mov);
  move->SetSrcLiteralF32(1, 1.0f, 1.0f, 1.0f, 1.0f);
  ASSERT_EQ(move->GetSrcDef(1)->DstType(), RegType::FloatLiteral);
  EXPECT_LT(move->GetSrcDef(1)->Dst().regNum, counted);
}

TEST_F(Inst, EveryOpcodeCanBeMadeAndPrinted) {
  for (u32 number = 0; number < kNumIrOps; ++number) {
    const IrOp op{u16(number)};
    if (!HasDescriptor(op)) continue;
    EXPECT_NE(PrintInst(SCCreateInst(unit, op)).find(InfoOf(op).name), std::string::npos);
  }
}

// Of the two opcodes that load from a memory source, only the array load is a plain one.
TEST_F(Inst, OnlyArrayLoadsArePlainMemoryLoads) {
  for (u32 number = 0; number < kNumIrOps; ++number) {
    const IrOp op{u16(number)};
    if (!HasDescriptor(op)) continue;
    EXPECT_EQ(SCCreateInst(unit, op)->IsPlainMemoryLoad(), op == IrOp::LoadArray) << InfoOf(op).name;
  }
}

TEST_F(Inst, NarrowIntegersAreProvedNarrow) {
  const auto withLiteral = [&](IrOp op, SCInst* value, u32 k, u32 literal) {
    SCInst* const inst = value ? Add(op, {value}) : Add(op);
    inst->SetSrcLiteralInt(k, literal, literal, literal, literal);
    return inst;
  };
  const auto sum = [&](u32 a, u32 b) { return withLiteral(IAdd, withLiteral(Mov, nullptr, 1, a), 2, b); };
  EXPECT_TRUE(sum(0x3FFFFF, 0x3FFFFF)->ChannelFitsSigned(kX, 24));
  EXPECT_TRUE(sum(u32(-0x400000), 0x3FFFFF)->ChannelFitsSigned(kY, 24));
  EXPECT_FALSE(sum(0x3FFFFF, 0x400000)->ChannelFitsSigned(kX, 24));
  EXPECT_TRUE(sum(0x7FFFFF, 0x7FFFFF)->ChannelFitsUnsigned(kZ, 24));
  EXPECT_FALSE(sum(0x7FFFFF, 0x800000)->ChannelFitsUnsigned(kZ, 24));

  SCInst* const unknown = AddValue();
  SCInst* const masked = withLiteral(And, unknown, 2, 0xFF);
  EXPECT_TRUE(masked->ChannelFitsUnsigned(kW, 8));
  EXPECT_FALSE(masked->ChannelFitsUnsigned(kW, 7));
  EXPECT_TRUE(masked->ChannelFitsSigned(kW, 9));
  EXPECT_FALSE(masked->ChannelFitsSigned(kW, 8));
  EXPECT_TRUE(withLiteral(UShr, unknown, 2, 24)->ChannelFitsUnsigned(kX, 8));
  EXPECT_FALSE(withLiteral(UShr, unknown, 2, 23)->ChannelFitsUnsigned(kX, 8));
  EXPECT_TRUE(withLiteral(IShr, unknown, 2, 24)->ChannelFitsSigned(kX, 8));
  EXPECT_FALSE(unknown->ChannelFitsSigned(kX, 24));

  // An unsigned field is narrow by its width alone: -1 fits in 24 bits, its low 31 bits do not.
  const auto field = [&](SCInst* value, u32 width) {
    SCInst* const offset = AddValue();
    SCInst* const extract = withLiteral(UBitExtract, value, 3, width);
    extract->SetSrcDef(2, offset);
    return extract;
  };
  SCInst* const minusOne = withLiteral(Mov, nullptr, 1, u32(-1));
  ASSERT_TRUE(minusOne->ChannelFitsSigned(kX, 24));
  EXPECT_FALSE(field(minusOne, 31)->ChannelFitsSigned(kX, 24));
  EXPECT_TRUE(field(unknown, 23)->ChannelFitsSigned(kX, 24));
  EXPECT_FALSE(field(unknown, 24)->ChannelFitsSigned(kX, 24));
  EXPECT_TRUE(field(unknown, 24)->ChannelFitsUnsigned(kX, 24));

  // A comparison's mask is narrow as a signed value only; a class test is not taken as one.
  for (const IrOp compare : {FEq, FNe, IEq, UGe, INe}) {
    EXPECT_TRUE(Add(compare, {unknown, unknown})->ChannelFitsSigned(kX, 1)) << InfoOf(compare).name;
    EXPECT_FALSE(Add(compare, {unknown, unknown})->ChannelFitsUnsigned(kX, 24)) << InfoOf(compare).name;
  }
  EXPECT_FALSE(Add(FClass, {unknown, unknown})->ChannelFitsSigned(kX, 24));
  EXPECT_FALSE(Add(DClass, {unknown, unknown})->ChannelFitsSigned(kX, 24));

  // A negated source may be anything.
  SCInst* const negated = Add(Mov, {masked});
  negated->Operand(1).neg = true;
  EXPECT_FALSE(negated->ChannelFitsUnsigned(kX, 8));
}

// A channel written as a constant holds it whatever the opcode computes: 0 fits, 1.0's bits do not, even where the
// opcode's own rule would say its result fits.
TEST_F(Inst, AConstantChannelIsNarrowByItsConstant) {
  SCInst* const unknown = AddValue();
  SCInst* const compare = Add(FEq, {unknown, unknown});
  compare->mask.Set(kX, ChannelWrite::One);
  compare->mask.Set(kY, ChannelWrite::Zero);
  EXPECT_FALSE(compare->ChannelFitsSigned(kX, 24));
  EXPECT_TRUE(compare->ChannelFitsSigned(kY, 1));
  EXPECT_TRUE(compare->ChannelFitsSigned(kZ, 1));
}

// The dimension of an access's resource: an indexed access carries its own, any other reads it from the resource's
// slot, or from the view's record when the resource is a view; a number out of range, or no resource, has none.
TEST_F(Inst, AnAccessTakesItsResourceDimensionFromItselfItsSlotOrItsView) {
  std::array<SCResourceSlotRecord, 2> slots{
      {{.dimension = ResourceDimension::Tex2DArray}, {.dimension = ResourceDimension::Tex3D}}};
  unit.resourceSlots = slots;
  unit.uavs.resize(2);
  unit.uavs[0].dimension = ResourceDimension::Tex1D;
  unit.uavs[1].dimension = ResourceDimension::Tex1DArray;
  struct Case {
    IrOp op;
    i32 resource;
    bool isUav;
    ResourceDimension expected;
  };
  const Case cases[] = {
      {Sample, 1, false, ResourceDimension::Tex3D},
      {Sample, 1, true, ResourceDimension::Tex1DArray},
      {Sample, -1, false, ResourceDimension::Unknown},
      {Sample, 2, false, ResourceDimension::Unknown},
      {BufferLoad, 0, false, ResourceDimension::Tex2DArray},
      {BufferLoad, 0, true, ResourceDimension::Tex1D},
      {UavLoad, 1, false, ResourceDimension::Tex1DArray},
      {ImageLoadIndexed, 0, false, ResourceDimension::CubeArray},
      {BufferLoadIndexed, 0, false, ResourceDimension::Buffer},
      {IAdd, 0, false, ResourceDimension::Unknown},
  };
  for (const Case& c : cases) {
    SCInst* const inst = SCCreateInst(unit, c.op);
    if (inst->Has(OpTrait::TexResource)) {
      inst->Image().resource = c.resource;
      inst->Image().isUav = c.isUav;
      inst->Image().dimension = ResourceDimension::CubeArray;
    } else if (inst->Has(OpTrait::BufResource)) {
      inst->Buffer().resource = c.resource;
      inst->Buffer().isUav = c.isUav;
    } else if (inst->IsUavAccess()) {
      inst->Uav().resource = c.resource;
    }
    EXPECT_EQ(inst->GetResourceDimension(), c.expected) << InfoOf(c.op).name << " " << c.resource;
  }
}

// Values may be shared many times over: a proof over a chain of shared values, with 2^64 paths through it here, visits
// each value once and ends with the answer that following every path would give, narrow or not.
TEST_F(Inst, AProofOverSharedValuesEndsWithItsAnswer) {
  const auto chain = [&](u32 literal) {
    SCInst* value = Add(Mov);
    value->SetSrcLiteralInt(1, literal, literal, literal, literal);
    for (u32 i = 0; i < 64; ++i) value = Add(Or, {value, value});
    return value;
  };
  EXPECT_TRUE(chain(1)->ChannelFitsUnsigned(kX, 24));
  EXPECT_TRUE(chain(u32(-1))->ChannelFitsSigned(kY, 24));
  EXPECT_FALSE(chain(1u << 24)->ChannelFitsUnsigned(kX, 24));
  EXPECT_FALSE(chain(1u << 23)->ChannelFitsSigned(kZ, 24));
}

// A literal source proves a bound only where it holds a value for every channel that the instruction writes: a mask
// of 0xFF in x with nothing defined in y bounds neither channel of an AND that writes both.
TEST_F(Inst, ALiteralBoundsAResultOnlyWhereItIsDefinedOnEveryWrittenChannel) {
  SCInst* const unknown = AddValue();
  SCInst* const both = Add(And, {unknown});
  both->SetSrcLiteralInt(2, 0xFF, 0x7F, 0x3F, 0x1F);
  both->mask = ChannelMask(kChannelsXY);
  SCInst* const literal = both->GetSrcDef(2);
  literal->Literal().defined.Clear(both->GetSwizzle(2)[kY]);
  EXPECT_FALSE(both->ChannelFitsUnsigned(kX, 8));
  EXPECT_FALSE(both->ChannelFitsUnsigned(kY, 8));

  SCInst* const alone = Add(And, {unknown, literal});
  alone->SetSwizzle(2, both->GetSwizzle(2));
  alone->mask = ChannelMask(kChannelsX);
  EXPECT_TRUE(alone->ChannelFitsUnsigned(kX, 8));
  EXPECT_FALSE(alone->ChannelFitsUnsigned(kX, 7));
}

// A compute program's thread id and group id are narrow in the components that the hardware loads, each below 65536;
// its w, which the hardware does not load, and any other register are not.
TEST_F(Inst, ComputeIdsAreNarrowInTheComponentsThatTheHardwareLoads) {
  const auto input = [&](i32 number, bool placed = true) {
    SCInst* const inst = Add(SystemInput);
    inst->Dst().regNum = number;
    inst->Set(InstFlag::TargetDstReg, placed);
    return inst;
  };
  for (const i32 number : {SCTargetRules::GetSpecialRegNumber(RegType::ThreadIdInGroup),
                           SCTargetRules::GetSpecialRegNumber(RegType::GroupId)}) {
    SCOPED_TRACE(number);
    SCInst* const id = input(number);
    for (const u32 c : kChannelsXYZ) {
      EXPECT_TRUE(id->ChannelFitsUnsigned(c, 16)) << c;
      EXPECT_TRUE(id->ChannelFitsSigned(c, 17)) << c;
      EXPECT_FALSE(id->ChannelFitsUnsigned(c, 15)) << c;
    }
    EXPECT_FALSE(id->ChannelFitsUnsigned(kW, 24));
    EXPECT_FALSE(id->ChannelFitsSigned(kW, 24));
    EXPECT_FALSE(input(number, false)->ChannelFitsUnsigned(kX, 24));
  }
  EXPECT_FALSE(input(2)->ChannelFitsUnsigned(kX, 24));
}

class VertexInst : public UnitFixture {
 protected:
  VertexInst() : UnitFixture(SCStage::Vertex) { EnterSsaForm(); }
};

// A vertex program's first register holds its vertex id, which may be any unsigned value.
TEST_F(VertexInst, OnlyAComputeProgramHasNarrowIdsInItsFirstRegisters) {
  SCInst* const vertexId = Add(SystemInput);
  vertexId->Dst().regNum = SCTargetRules::GetSpecialRegNumber(RegType::ThreadIdInGroup);
  vertexId->Set(InstFlag::TargetDstReg);
  EXPECT_FALSE(vertexId->ChannelFitsUnsigned(kX, 24));
  EXPECT_FALSE(vertexId->ChannelFitsSigned(kX, 24));
}

TEST_F(Inst, RemovalMendsGroupsAndTheDeclarationCursor) {
  SCInst *const first = AddValue(), *const middle = AddValue(), *const last = AddValue();
  first->Set(InstFlag::JoinNext);
  middle->Set(InstFlag::JoinNext);
  middle->Remove();
  EXPECT_TRUE(first->Has(InstFlag::JoinNext));
  last->Remove();
  EXPECT_FALSE(first->Has(InstFlag::JoinNext));

  SCEntryBlock* const entry = unit.Entry();
  SCInst *const early = SCCreateInst(unit, Undefined), *const late = SCCreateInst(unit, Undefined);
  entry->PlaceInst(early);
  entry->PlaceInst(late);
  EXPECT_EQ(late->Remove(), early);
  EXPECT_EQ(entry->lastDeclaration, early);

  // The float literals stay where the pool hands them out.
  SCInst* const move = Add(Mov);
  move->SetSrcLiteralF32(1, 2.0f, 2.0f, 2.0f, 2.0f);
  SCInst* const literal = move->GetSrcDef(1);
  ASSERT_EQ(literal->DstType(), RegType::FloatLiteral);
  literal->Remove();
  EXPECT_TRUE(literal->IsLive() && literal->IsLinked());

  // Any other literal leaves the pool with its block.
  const LiteralComponent three = IntLiteral(3);
  SCInst* const pooled = unit.literals.FindOrCreate({&three, 1}).def;
  pooled->Remove();
  EXPECT_FALSE(pooled->IsLive());
  SCInst* const again = unit.literals.FindOrCreate({&three, 1}).def;
  EXPECT_NE(again, pooled);
  EXPECT_TRUE(again->IsLive());
}

// The read of an atomic's old value is asked about before it leaves the atomic's users: an atomic that only gives its
// value goes only where that use was not counted, and another atomic is told to return nothing.
TEST_F(Inst, RemovingTheReadOfAnAtomicsResultReleasesTheAtomic) {
  EnterSsaForm();
  const auto atomicWithRead = [&](IrOp op) {
    SCInst* const atomic = Add(op);
    atomic->SetOperandReg(0, RegType::Uav, 0);
    atomic->Uav().returnsValue = true;
    SCInst* const read = Add(SecondaryResult, {atomic});
    read->SetOperandReg(0, RegType::ReturnBuffer, 0);
    return std::pair{atomic, read};
  };

  const auto [counted, countedRead] = atomicWithRead(Uav388);
  countedRead->Remove();
  EXPECT_TRUE(counted->IsLive());
  EXPECT_TRUE(counted->Uav().returnsValue);

  const auto [cached, cachedRead] = atomicWithRead(Uav388);
  cached->Uav().isCached = true;
  cachedRead->Remove();
  EXPECT_TRUE(cached->IsLive());
  EXPECT_FALSE(cached->Uav().returnsValue);

  const auto [exchange, exchangeRead] = atomicWithRead(UavExchange);
  exchangeRead->Remove();
  EXPECT_TRUE(exchange->Uav().returnsValue);

  const auto [add, addRead] = atomicWithRead(UavAtomic380);
  addRead->Remove();
  EXPECT_FALSE(add->Uav().returnsValue);

  unit.flags.Clear(UnitFlag::KeepsUses);
  const auto [uncounted, uncountedRead] = atomicWithRead(Uav388);
  unit.ResetUseCounts();
  uncountedRead->Remove();
  EXPECT_FALSE(uncounted->IsLive());

  unit.flags.Clear(UnitFlag::SsaForm);
  const auto [symbolic, symbolicRead] = atomicWithRead(UavAtomic380);
  symbolicRead->Remove();
  EXPECT_TRUE(symbolic->Uav().returnsValue);
}

TEST_F(Inst, UsesCountFromTheEpochAndOnlyUnusedNonRootsAreDeleted) {
  unit.flags.Clear(UnitFlag::KeepsUses);
  SCInst *const value = AddValue(), *const root = AddValue();
  value->SetUseCount(7);
  unit.ResetUseCounts();
  EXPECT_FALSE(value->HasUses());
  value->CountUse();
  EXPECT_EQ(value->GetUseCount(), 1u);
  EXPECT_FALSE(value->DeleteIfUnused());

  root->SetDstReg(RegType::Temp, 3);
  EXPECT_FALSE(root->DeleteIfUnused());
  EXPECT_TRUE(root->IsLive());

  SCInst* const user = Add(Mov);
  user->SetSrcDefCounted(1, value);
  EXPECT_EQ(value->GetUseCount(), 2u);
  EXPECT_TRUE(user->DeleteIfUnused());
  EXPECT_FALSE(user->IsLive());
  EXPECT_EQ(value->GetUseCount(), 1u);
}

// Partial writes that supply none of the channels read are passed over; one that supplies only some ends the walk.
TEST_F(Inst, ChannelSourcesAreFoundBehindPartialWrites) {
  SCInst* const a = AddValue();
  SCInst* const whole = Add(FAdd, {a, a});
  const auto partial = [&](u32 channel, SCInst* previous) {
    SCInst* const write = Add(Mov, {a});
    write->mask = ChannelMask::Of(channel);
    write->AddExtraSrc(previous);
    return write;
  };
  SCInst* const x = partial(kX, whole);
  SCInst* const y = partial(kY, x);
  EXPECT_EQ(y->FindChannelSource(kZZZZ, false).def, whole);
  EXPECT_EQ(y->FindChannelSource(kXXXX, false).def, a);
  EXPECT_EQ(y->FindChannelSource({kX, kY, kUnused, kUnused}, false).def, y);
  EXPECT_EQ(y->FindChannelSource({kX, kZ, kUnused, kUnused}, false).def, y);
}

// An add or subtract of constants hands its carry or borrow to the instruction behind it that reads it.
TEST_F(Inst, FoldingWithACarryMakesItsReaderAConstant) {
  const struct {
    IrOp op;
    u32 a, b, result, carry;
  } cases[] = {{IAdd, 0xFFFFFFFF, 1, 0, 1}, {IAdd, 1, 2, 3, 0}, {ISub, 0, 1, 0xFFFFFFFF, 1}, {ISub, 5, 3, 2, 0}};
  for (const auto& [op, a, b, result, carry] : cases) {
    SCInst* const arithmetic = Add(op, {AddValue(), AddValue()});
    SCInst* const reader = Add(SecondaryResult, {arithmetic});
    EXPECT_EQ(arithmetic->FoldWithCarry(a, b), result);
    ASSERT_TRUE(reader->Is(Mov)) << PrintInst(reader);
    EXPECT_EQ(reader->GetSrcLiteral(1, kAllChannels).value().value, carry);
    EXPECT_FALSE(arithmetic->HasUses());
  }
}

TEST_F(Inst, NumbersWithoutADescriptorAreInternalErrors) {
  for (const u16 number : {0, 12, 348, 349, 904, 0xFFFF}) {
    const IrOp op{number};
    EXPECT_EQ(compiler->Try([&] { SCCreateInst(unit, op); }), SCError::Internal) << number;
    SCInst* const move = SCCreateInst(unit, Mov);
    EXPECT_EQ(compiler->Try([&] { move->SetOpcode(op); }), SCError::Internal) << number;
    EXPECT_TRUE(move->Is(Mov));
  }
}

// An attempt whose reader builds machine instructions itself still gets blocks with their markers, but the first
// middle-IR instruction ends it, and the retry makes middle IR.
TEST(InstCreation, AnAttemptWithoutMiddleIrMakesBlocksButNoInstructions) {
  test::TestCompiler compiler;
  compiler.Enable(Option::DirectMachineIr);
  compiler.Restart(SCStage::Compute);
  ASSERT_TRUE(compiler->Attempt().directMachineIr);
  CreateShaderUnit(compiler);
  SCShaderUnit& unit = *compiler->shader.unit;
  SCBlock* block = nullptr;
  EXPECT_EQ(compiler->Try([&] { block = unit.NewBlock(); }), SCError::None);
  ASSERT_NE(block, nullptr);
  EXPECT_TRUE(block->BeginMarker()->Is(BlockBegin) && block->EndMarker()->Is(BlockEnd));
  const u32 made = compiler->counters.inst;
  EXPECT_EQ(compiler->Try([&] { SCCreateInst(unit, Mov); }), SCError::NeedsMiddleIr);
  EXPECT_EQ(compiler->counters.inst, made) << "nothing was made";
  ASSERT_TRUE(compiler->Retry().PrepareRetry(SCError::NeedsMiddleIr));
  EXPECT_FALSE(compiler->Attempt().directMachineIr);
}

using BlockKinds = UnitFixture;

TEST_F(BlockKinds, EachSubroutineKindAnswersOneKindTestAndCopiesWhatItMust) {
  auto* const entry = unit.NewBlock<SCSubrEntryBlock>(3);
  auto* const exit = unit.NewBlock<SCSubrExitBlock>(entry);
  auto* const call = unit.NewBlock<SCCallBlock>(3);
  auto* const end = unit.NewBlock<SCInlineFuncEndBlock>(2);
  auto* const table = unit.NewBlock<SCJumpTableBlock>(nullptr);
  auto* const footer = unit.NewBlock<SCJumpTableFooterBlock>(table);
  using Test = bool (SCBlock::*)() const;
  const struct {
    SCBlock* block;
    const char* name;
    Test kindTest;
  } rows[] = {
      {call, "CALL_BLOCK", &SCBlock::IsCallBlock},         {entry, "SUBR_ENTRY", &SCBlock::IsSubrEntry},
      {exit, "SUBR_EXIT", &SCBlock::IsSubrExit},           {footer, "JUMP_TABLE_FOOTER", &SCBlock::IsJumpTableFooter},
      {end, "INLINE_FUNC_END", &SCBlock::IsInlineFuncEnd},
  };
  for (const auto& row : rows) {
    EXPECT_STREQ(row.block->GetKindName(), row.name);
    for (const auto& other : rows) EXPECT_EQ((row.block->*other.kindTest)(), &row == &other) << row.name;
    EXPECT_EQ(row.block->As<SCInlineFuncEndBlock>(), row.block == end ? end : nullptr) << row.name;
  }
  EXPECT_EQ(call->callee, nullptr);
  EXPECT_EQ(call->label, 3u);
  EXPECT_EQ(call->callWordIndex, -1);

  // Only the entry and a subroutine entry keep an instruction count.
  EXPECT_EQ(entry->GetInstCount(), 0u);
  entry->SetInstCount(9);
  EXPECT_EQ(entry->GetInstCount(), 9u);
  call->SetInstCount(9);
  EXPECT_EQ(call->GetInstCount(), 0u);

  call->callee = entry;
  const auto* const callCopy = call->Clone()->As<SCCallBlock>();
  ASSERT_NE(callCopy, nullptr);
  EXPECT_EQ(callCopy->callee, entry);
  EXPECT_EQ(callCopy->label, 3u);
  EXPECT_EQ(end->Clone()->As<SCInlineFuncEndBlock>()->functionId, 2u);
  EXPECT_EQ(footer->Clone()->As<SCJumpTableFooterBlock>()->header, nullptr);
  EXPECT_TRUE(entry->Clone()->IsSimple());
  EXPECT_TRUE(exit->Clone()->IsSimple());
}

class Verifier : public UnitFixture {
 protected:
  Verifier() { EnterSsaForm(); }
  void ExpectFault(const char* fault) {
    EXPECT_NE(VerifyUnit(unit).find(fault), std::string::npos) << VerifyUnit(unit);
  }
};

TEST_F(Verifier, FindsBrokenDefsAndUses) {
  SCInst *const a = AddValue(), *const b = AddValue();
  SCInst* const move = Add(Mov, {a});
  move->SetOperandDef(1, b);
  ExpectFault("user list");
  move->SetOperandDef(1, a);
  body->InsertAfter(move, a);
  ExpectFault("dominate");
  a->Remove();
  ExpectFault("removed");
  body->succs.clear();
  ExpectFault("successor");
}

// Once the groups are scheduled, a member reads only what earlier groups computed, and the value that it extends.
TEST_F(Verifier, AMemberOfAGroupReadsNoResultOfItsGroup) {
  SCInst* const a = AddValue();
  SCInst* const sum = Add(FAdd, {a, a});
  SCInst* const product = Add(FMulLegacy, {sum, a});
  SCInst* const partial = Add(FAdd, {a, a});
  partial->AddExtraSrc(product);
  unit.flags.Set(UnitFlag::BundlesScheduled);
  sum->Set(InstFlag::JoinNext);
  ExpectFault("reads the result of another member");
  sum->Clear(InstFlag::JoinNext);
  product->Set(InstFlag::JoinNext);
  EXPECT_EQ(VerifyUnit(unit), "") << "a partial write extends a value of its group";
}

// Each damage is mended before the next.
TEST_F(Verifier, FindsBrokenEdgesAndConstructs) {
  body->succs.push_back(unit.Exit());
  unit.Exit()->preds.push_back(body);
  ExpectFault("recorded twice");
  body->succs.pop_back();
  unit.Exit()->preds.pop_back();

  body->AddEdge(unit.Entry());
  ExpectFault("entry block has a predecessor");
  body->RemoveEdge(unit.Entry());

  auto* const table = unit.NewBlock<SCJumpTableBlock>(nullptr);
  unit.InsertBlockAfter(body, table);
  body->SplitEdge(unit.Exit(), table);
  ExpectFault("case value");
  table->caseValues.push_back(7);

  auto* const call = unit.NewBlock<SCCallBlock>(1);
  auto* const subroutine = unit.NewBlock<SCSubrEntryBlock>(1);
  subroutine->exit = unit.NewBlock<SCSubrExitBlock>(subroutine);
  unit.InsertBlockAfter(table, call);
  table->SplitEdge(unit.Exit(), call);
  unit.AppendBlock(subroutine);
  unit.AppendBlock(subroutine->exit);
  subroutine->AddEdge(subroutine->exit);
  call->callee = subroutine;
  ExpectFault("does not know the call");
  subroutine->callers.push_back(call);
  EXPECT_EQ(VerifyUnit(unit), "");

  call->Unlink();
  ExpectFault("removed");
}

TEST_F(Verifier, AValueOfOneArmReachesTheJoinOnlyThroughAPhi) {
  SCBlock *const arm = AddBlock(), *const join = AddBlock();
  body->RemoveEdge(unit.Exit());
  for (const auto& [from, to] : {std::pair{body, arm}, {body, join}, {arm, join}, {join, unit.Exit()}})
    from->AddEdge(to);
  SCInst *const outer = AddValue(), *const inner = AddValue();
  arm->AppendInst(inner);
  SCInst* const phi = Add(Phi, {outer, inner});
  phi->numSrcs = 2;
  join->AppendInst(phi);
  EXPECT_EQ(VerifyUnit(unit), "");

  SCInst* const move = Add(Mov, {inner});
  join->InsertAfterPhis(move);
  EXPECT_EQ(phi->Next(), move);
  EXPECT_EQ(unit.GetPostOrder()[1], join);
  ExpectFault("dominate");
}

}  // namespace
}  // namespace qor::sc
