// Indexed accesses with known indices, before numbering: selects on a known condition become moves, a read of the
// constant table becomes a literal, a constant register read through an index register reads its declaration, and a
// resource chosen by a known index is named in the access itself.
#include "compiler/middle/numbering/resource_index_folding.h"

#include "compiler/middle/numbering/scc_numbering.h"
#include "compiler/middle/numbering/simplify_context.h"
#include "tests/compiler/middle/random_program.h"
#include "tests/compiler/middle/unit_queries.h"

namespace qor::sc {
namespace {

using enum IrOp;

constexpr Swizzle kXYXY{kX, kY, kX, kY};
constexpr ChannelSet kChannelsXYW = ChannelSet::Of(kX, kY, kW);

ConstantVector Splat(u32 value, ChannelSet channels = kAllChannels) {
  ConstantVector values;
  for (const u32 channel : channels) values.Set(channel, value);
  return values;
}

testing::AssertionResult Folds(Program& p, SCInst* inst) {
  if (p.compiler->Try([&] {
        SCValueNumbering numbering(p.unit);
        FoldResourceIndexConstants(numbering, inst);
      }) != SCError::None) {
    return testing::AssertionFailure() << p.compiler->LastFailure();
  }
  const std::string fault = VerifyUnit(p.unit);
  if (!fault.empty()) return testing::AssertionFailure() << fault << "\n" << PrintUnit(p.unit);
  return testing::AssertionSuccess();
}

// The condition is read as a signed integer.
TEST(FoldResourceIndexConstants, SelectsOnAKnownConditionBecomeMovesOfTheChosenSource) {
  struct Case {
    IrOp op;
    u32 condition;
    u32 chosen;
  };
  constexpr Case kCases[] = {
      {Select, 0, 2},
      {Select, 5, 3},
      {ISelectGt, 0, 3},
      {ISelectGt, 1, 2},
      {ISelectGt, 0xFFFFFFFF, 3},
      {ISelectGe, 0, 2},
      {ISelectGe, 0xFFFFFFFF, 3},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << ToUnderlying(c.op) << " on " << c.condition);
    Program p;
    SCIlSymbol* const a = p.Input(0);
    SCIlSymbol* const b = p.Input(1);
    SCIlSymbol* const condition = p.Input(2);
    p.Emit(c.op, {p.R(3), kChannelsXY}, {{condition, kXXXX}, {a, kXXXX}, {b, kYYYY}});
    p.Output({p.R(3), kXYXY}, kChannelsXY);
    ASSERT_TRUE(p.RunMiddleEnd());
    SCInst* const select = FirstInst(p.unit, c.op);
    ASSERT_TRUE(select) << PrintUnit(p.unit);
    SetSrcConstants(select, 1, Splat(c.condition, select->GetSwizzle(1).UsedPositions()));
    const SCInstOperand expected = select->Operand(c.chosen);

    EXPECT_TRUE(KeepsResults(p.unit, [&] { EXPECT_TRUE(Folds(p, select)); }));
    EXPECT_TRUE(select->Is(Mov)) << PrintUnit(p.unit);
    EXPECT_EQ(select->GetSrcDef(1), expected.def);
    EXPECT_EQ(select->GetSwizzle(1), expected.swizzle);
  }
}

// A condition that is not one constant in every channel read, or that a modifier changes, leaves the select.
TEST(FoldResourceIndexConstants, LeavesSelectsWhoseConditionIsNotOneConstant) {
  for (const bool negated : {false, true}) {
    Program p;
    SCIlSymbol* const a = p.Input(0);
    SCIlSymbol* const condition = p.Input(2);
    p.Emit(Select, {p.R(3), kChannelsXY}, {{condition, kXYXY}, {a, kXXXX}, {a, kYYYY}});
    p.Output({p.R(3), kXYXY}, kChannelsXY);
    ASSERT_TRUE(p.RunMiddleEnd());
    SCInst* const select = FirstInst(p.unit, Select);
    ASSERT_TRUE(select);
    ConstantVector values = Splat(0, select->GetSwizzle(1).UsedPositions());
    if (!negated) values.Set(kY, 1);
    SetSrcConstants(select, 1, values);
    if (negated) select->Operand(1).neg = true;
    EXPECT_TRUE(Folds(p, select));
    EXPECT_TRUE(select->Is(Select)) << PrintUnit(p.unit);
  }
}

// The table holds six words: the second vector is half past its end, and positions before the start read zeros too.
TEST(FoldResourceIndexConstants, ReadsTheConstantTableAtAKnownPosition) {
  static constexpr std::array<u32, 6> kTable = {10, 11, 12, 13, 14, 15};
  struct Case {
    u32 position;
    std::array<u32, kNumChannels> expected;
  };
  constexpr Case kCases[] = {{0, {10, 11, 12, 13}}, {1, {14, 15, 0, 0}}, {7, {0, 0, 0, 0}}, {0xFFFFFFFF, {0, 0, 0, 0}}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.position);
    Program p;
    ASSERT_TRUE(p.RunMiddleEnd());
    SCInst* const table = SCCreateInst(p.unit, ConstantData);
    table->SetDstToOwnTemp();
    table->ConstantData() = {kTable.data(), u32(kTable.size())};
    p.unit.Entry()->AppendInst(table);
    p.unit.constantData = table;

    SCInst* const read = SCCreateInst(p.unit, LoadIndexedConstant);
    read->SetDstToOwnTemp();
    read->mask = kChannelsXYW;
    read->SetSrcLiteral(1, IntLiteral(c.position));
    read->SetSwizzle(1, kXXXX);
    read->InsertSrcBeforeExtra(table);
    p.unit.Exit()->AppendInst(read);

    ASSERT_TRUE(Folds(p, read));
    ASSERT_TRUE(read->Is(Mov)) << PrintUnit(p.unit);
    EXPECT_EQ(read->numSrcs, 1u);
    EXPECT_EQ(read->GetSwizzle(1)[kZ], Swizzle::kUnused);
    const std::optional<ConstantVector> values = read->GetSrcLiteralValues(1, kChannelsXYW);
    ASSERT_TRUE(values);
    for (const u32 channel : kChannelsXYW) EXPECT_EQ(values->values[channel], c.expected[channel]);
  }
}

// An index register that reads a constant index, and an instruction that reads a constant register through it.
struct IndexedConstantRead {
  SCInst* index;
  SCInst* reader;
};

IndexedConstantRead ReadThroughIndex(Program& p, u32 index, const SecondaryResultPayload& form, u32 base) {
  SCInst* const indexReg = SCCreateInst(p.unit, SecondaryResult);
  indexReg->Dst().regType = RegType::ConstIndexed;
  indexReg->mask = kChannelsX;
  indexReg->indexBase = base;
  indexReg->SecondaryResult() = form;
  indexReg->SetSrcLiteral(1, IntLiteral(index));
  indexReg->SetSwizzle(1, kXXXX);
  p.unit.Exit()->AppendInst(indexReg);

  SCInst* const reader = SCCreateInst(p.unit, IAdd);
  reader->SetDstToOwnTemp();
  reader->mask = kChannelsX;
  reader->SetSrcLiteral(1, IntLiteral(1));
  reader->SetSwizzle(1, kXXXX);
  reader->SetSrcDefCounted(2, indexReg);
  reader->Operand(2).regType = RegType::ConstIndexed;
  reader->SetSwizzle(2, kYYYY);
  p.unit.Exit()->AppendInst(reader);
  return {indexReg, reader};
}

TEST(FoldResourceIndexConstants, ReadsConstantRegistersThroughAKnownIndexDirectly) {
  struct Case {
    u32 index;  // Bits of an integer or a float.
    SecondaryResultPayload form;
    u32 base;
    i32 expected;
  };
  const Case kCases[] = {
      {3, {.isIntegerIndex = true}, 0, 3},
      {3, {.isIntegerIndex = true}, 4, 7},
      {FloatBits(2.5f), {}, 0, 2},
      {FloatBits(2.5f), {.roundsIndex = true}, 0, 3},
      {FloatBits(-0.75f), {.roundsIndex = true}, 1, 0},
      // At or past the last register, and before the first, register 0 is read.
      {u32(SCTarget::kMaxFloatConstants), {.isIntegerIndex = true}, 0, 0},
      {250, {.isIntegerIndex = true}, 6, 0},
      {0xFFFFFFFE, {.isIntegerIndex = true}, 0, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.index << " + " << c.base);
    Program p;
    ASSERT_TRUE(p.RunMiddleEnd());
    const auto [index, reader] = ReadThroughIndex(p, c.index, c.form, c.base);
    ASSERT_TRUE(Folds(p, reader));
    const SCInst* const decl = reader->GetSrcDef(2);
    ASSERT_TRUE(decl->Is(Literal)) << PrintUnit(p.unit);
    EXPECT_EQ(decl->Block(), p.unit.Entry());
    EXPECT_EQ(decl->DstType(), RegType::FloatConst);
    EXPECT_EQ(decl->Dst().regNum, c.expected);
    EXPECT_EQ(reader->Operand(2).regType, RegType::FloatConst);
    EXPECT_EQ(reader->Operand(2).regNum, c.expected);
    EXPECT_EQ(reader->GetSwizzle(2), (Swizzle{kY, Swizzle::kUnused, Swizzle::kUnused, Swizzle::kUnused}));
    EXPECT_FALSE(index->IsLive());
  }
}

TEST(FoldResourceIndexConstants, TwoReadsOfOneConstantRegisterShareItsDeclaration) {
  Program p;
  ASSERT_TRUE(p.RunMiddleEnd());
  const IndexedConstantRead first = ReadThroughIndex(p, 5, {.isIntegerIndex = true}, 0);
  const IndexedConstantRead second = ReadThroughIndex(p, 4, {.isIntegerIndex = true}, 1);
  ASSERT_TRUE(Folds(p, first.reader));
  ASSERT_TRUE(Folds(p, second.reader));
  EXPECT_EQ(first.reader->GetSrcDef(2), second.reader->GetSrcDef(2));
  EXPECT_EQ(first.reader->GetSrcDef(2)->GetUseCount(), 2u);
}

// An index that is not a constant leaves the read through the index register.
TEST(FoldResourceIndexConstants, LeavesReadsThroughAnUnknownIndex) {
  Program p;
  SCIlSymbol* const a = p.Input(0);
  p.Output({a, kXXXX}, kChannelsX);
  ASSERT_TRUE(p.RunMiddleEnd());
  const IndexedConstantRead read = ReadThroughIndex(p, 0, {.isIntegerIndex = true}, 0);
  read.index->SetSrcDefCounted(1, FirstInst(p.unit, RegisterInput));
  ASSERT_TRUE(Folds(p, read.reader));
  EXPECT_EQ(read.reader->GetSrcDef(2), read.index);
  EXPECT_TRUE(read.index->IsLive());
}

// An access of an image or buffer, chosen by index sources: the resource index, and for samples the sampler index after
// it. An index of kUnknown is read from a register input.
constexpr i32 kUnknown = -100;
constexpr i32 kResourceBase = 2;
constexpr u32 kSamplerBase = 1;

SCInst* IndexedAccess(Program& p, IrOp op, i32 resourceIndex, i32 samplerIndex, const LiteralVector& coordinates) {
  SCInst* const access = SCCreateInst(p.unit, op);
  access->SetDstToOwnTemp();
  access->mask = kAllChannels;
  access->SetSrcLiteral(1, coordinates);
  access->SetSwizzle(1, op == SampleLzIndexed ? Swizzle{kX, kY, kZ, Swizzle::kUnused} : Swizzle::Identity());
  // A reference value, gradients or an offset.
  for (u32 k = 2; k <= access->GetNumFixedSrcs(); ++k) {
    access->SetSrcLiteral(k, FloatLiteral(0.125f));
    access->SetSwizzle(k, kXXXX);
  }
  const auto bindIndex = [&](i32 k, i32 index) {
    if (k < 0) return;
    if (index == kUnknown) {
      access->SetSrcDefCounted(u32(k), FirstInst(p.unit, RegisterInput));
    } else {
      access->SetSrcLiteral(u32(k), IntLiteral(u32(index)));
    }
    access->SetSwizzle(u32(k), Swizzle{kX, kY, kY, kY});
  };
  bindIndex(access->GetResourceSrcIndex(), resourceIndex);
  bindIndex(access->GetSamplerSrcIndex(), samplerIndex);
  access->numSrcs = access->GetNumFixedSrcs();
  if (access->Has(OpTrait::TexResource)) {
    access->Image().resource = kResourceBase;
    access->Image().dimension = ResourceDimension::Tex2DArray;
    access->Image().samplerState->sampler = kSamplerBase;
  } else {
    access->Buffer().resource = kResourceBase;
  }
  p.unit.Exit()->AppendInst(access);
  return access;
}

TEST(FoldResourceIndexConstants, AResourceChosenByAKnownIndexIsNamedInTheAccess) {
  constexpr LiteralVector kCoordinates = {FloatLiteral(0.5f), FloatLiteral(0.25f), FloatLiteral(1), FloatLiteral(2)};
  struct Case {
    const char* name;
    IrOp op;
    i32 resourceIndex, samplerIndex;
    IrOp expected;  // None: the access stays as it is.
    InstFlag flag = {};
    // The resource is a view of the unordered-access table: its number is no slot of the static resource table, and
    // its index is left to the access.
    bool isView = false;
  };
  const Case kCases[] = {
      {"a sample", SampleIndexed, 3, 2, Sample},
      {"a sample of the first resource and sampler", SampleCIndexed, 0, 0, SampleC},
      {"a load", ImageLoadIndexed, 4, 0, ImageLoad},
      {"a buffer load", StructuredLoadIndexed, 1, 0, StructuredLoad},
      {"a size query", ResInfoIndexed, 1, 0, ResInfo},
      {"an unknown sampler", SampleIndexed, 3, kUnknown, None},
      {"an unknown resource", ImageLoadIndexed, kUnknown, 0, None},
      {"a negative index", SampleIndexed, -1, 0, None},
      {"past the last slot", SampleIndexed, i32(SCTarget::kNumResourceSlots) - kResourceBase, 0, None},
      {"descriptors in the index sources", SampleIndexed, 3, 2, None, InstFlag::DescriptorInOperand},
      {"a load of a view", ImageLoadIndexed, 4, 0, None, {}, true},
      {"a size query of a view", ResInfoIndexed, 1, 0, None, {}, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Program p;
    p.Output({p.Input(0), kXXXX}, kChannelsX);
    ASSERT_TRUE(p.RunMiddleEnd());
    SCInst* const access = IndexedAccess(p, c.op, c.resourceIndex, c.samplerIndex, kCoordinates);
    if (c.flag != InstFlag{}) access->Set(c.flag);
    if (c.isView) access->Image().isUav = true;
    SCInst* const index = access->GetSrcDef(u32(access->GetResourceSrcIndex()));
    // Both indices may read one literal.
    const u32 indexReads =
        1 + (access->GetSamplerSrcIndex() >= 0 && access->GetSrcDef(u32(access->GetSamplerSrcIndex())) == index);
    const u32 indexUses = index->GetUseCount();
    const SCSamplerState* const samplerState =
        access->Has(OpTrait::TexResource) ? access->Image().samplerState : nullptr;
    ASSERT_TRUE(Folds(p, access));

    if (c.expected == None) {
      EXPECT_TRUE(access->Is(c.op)) << PrintUnit(p.unit);
      EXPECT_EQ(access->GetSrcDef(u32(access->GetResourceSrcIndex())), index);
      continue;
    }
    ASSERT_TRUE(access->Is(c.expected)) << PrintUnit(p.unit);
    EXPECT_EQ(access->numSrcs, access->GetNumFixedSrcs());
    EXPECT_EQ(index->GetUseCount(), indexUses - indexReads);
    EXPECT_EQ(access->GetResourceSlot(), -1);
    const i32 slot = kResourceBase + c.resourceIndex;
    if (!access->Has(OpTrait::TexResource)) {
      EXPECT_EQ(access->Buffer().resource, slot);
      continue;
    }
    EXPECT_EQ(access->Image().resource, slot);
    EXPECT_EQ(p.unit.resourceSlots[u32(slot)].dimension, ResourceDimension::Tex2DArray);
    EXPECT_EQ(access->GetResourceDimension(), ResourceDimension::Tex2DArray);
    // Another access may share the sampler record: a moved sampler number is the access's own copy.
    EXPECT_EQ(access->Image().samplerState->sampler, kSamplerBase + u32(c.samplerIndex));
    EXPECT_EQ(samplerState->sampler, kSamplerBase);
  }
}

// The direct form reads the level from w of the coordinates: a channel that holds zero, or one that the coordinates'
// definition leaves to a zero written before it.
TEST(FoldResourceIndexConstants, ASampleAtLevelZeroReadsItsLevelFromAZeroInW) {
  {
    SCOPED_TRACE("a channel of zero");
    Program p;
    p.Output({p.Input(0), kXXXX}, kChannelsX);
    ASSERT_TRUE(p.RunMiddleEnd());
    SCInst* const access = IndexedAccess(p, SampleLzIndexed, 1, 1,
                                         {FloatLiteral(0.5f), FloatLiteral(-0.0f), FloatLiteral(1), FloatLiteral(2)});
    ASSERT_TRUE(Folds(p, access));
    ASSERT_TRUE(access->Is(SampleLz)) << PrintUnit(p.unit);
    EXPECT_EQ(access->GetSwizzle(1), (Swizzle{kX, kY, kZ, kY}));
  }
  {
    SCOPED_TRACE("a channel that the coordinates leave");
    Program p;
    p.Output({p.Input(0), kXXXX}, kChannelsX);
    ASSERT_TRUE(p.RunMiddleEnd());
    SCInst* const access = IndexedAccess(p, SampleLzIndexed, 1, 1,
                                         {FloatLiteral(0.5f), FloatLiteral(0.25f), FloatLiteral(1), FloatLiteral(2)});
    SCInst* const coordinates = SCCreateInst(p.unit, Mov);
    coordinates->SetDstToOwnTemp();
    coordinates->mask = ChannelSet::Of(kX, kY);
    coordinates->SetSrcDefCounted(1, FirstInst(p.unit, RegisterInput));
    coordinates->SetSwizzle(1, Swizzle{kX, kX, Swizzle::kUnused, Swizzle::kUnused});
    p.unit.Exit()->InsertBefore(access, coordinates);
    access->ReleaseSrc(1);
    access->SetSrcDefCounted(1, coordinates);
    access->SetSwizzle(1, Swizzle{kX, kY, Swizzle::kUnused, Swizzle::kUnused});
    ASSERT_TRUE(Folds(p, access));
    ASSERT_TRUE(access->Is(SampleLz)) << PrintUnit(p.unit);
    EXPECT_EQ(access->GetSwizzle(1)[kW], kZ);
    const SCInst* const zero = coordinates->GetExtraSrcDef();
    ASSERT_NE(zero, nullptr);
    EXPECT_EQ(zero->WrittenChannels(), ChannelSet::Of(kZ));
    // The zero writes the coordinates' register, whose earlier value it is.
    EXPECT_EQ(zero->DstType(), coordinates->DstType());
    EXPECT_EQ(zero->Dst().regNum, coordinates->Dst().regNum);
    const std::optional<ConstantVector> value = zero->GetSrcLiteralValues(1, ChannelSet::Of(kZ));
    ASSERT_TRUE(value) << PrintUnit(p.unit);
    EXPECT_EQ(value->values[kZ], 0u);
  }
  {
    // A zero made the coordinates' previous value would take the place of the one that keeps their z and w.
    SCOPED_TRACE("channels kept from a previous value");
    Program p;
    p.Output({p.Input(0), kXXXX}, kChannelsX);
    ASSERT_TRUE(p.RunMiddleEnd());
    SCInst* const access = IndexedAccess(p, SampleLzIndexed, 1, 1,
                                         {FloatLiteral(0.5f), FloatLiteral(0.25f), FloatLiteral(1), FloatLiteral(2)});
    SCInst* const previous = SCCreateInst(p.unit, Mov);
    previous->SetDstToOwnTemp();
    previous->SetSrcDefCounted(1, FirstInst(p.unit, RegisterInput));
    previous->SetSwizzle(1, kXXXX);
    p.unit.Exit()->InsertBefore(access, previous);
    SCInst* const coordinates = SCCreateInst(p.unit, Mov);
    coordinates->SetDstToOwnTemp();
    coordinates->mask = ChannelSet::Of(kX, kY);
    coordinates->SetSrcDefCounted(1, FirstInst(p.unit, RegisterInput));
    coordinates->SetSwizzle(1, Swizzle{kX, kX, Swizzle::kUnused, Swizzle::kUnused});
    coordinates->AddExtraSrc(previous);
    p.unit.Exit()->InsertBefore(access, coordinates);
    access->ReleaseSrc(1);
    access->SetSrcDefCounted(1, coordinates);
    access->SetSwizzle(1, Swizzle{kX, kY, Swizzle::kUnused, Swizzle::kUnused});
    ASSERT_TRUE(Folds(p, access));
    EXPECT_TRUE(access->Is(SampleLzIndexed)) << PrintUnit(p.unit);
    EXPECT_EQ(coordinates->GetExtraSrcDef(), previous);
  }
  {
    // The zero would go before the phi, where the phis that lead their block end: the walks over a block's phis stop
    // at the first other instruction.
    SCOPED_TRACE("a phi of the coordinates");
    Program p;
    for (const i32 number : {0, 1, 2}) p.Input(number);
    p.If(p.R(2), Condition::NonZero);
    p.Emit(FAdd, {p.R(3), kChannelsXY}, {p.R(0), FloatLiteral(1)});
    p.build.OpenElse();
    p.Emit(FMul, {p.R(3), kChannelsXY}, {p.R(1), p.R(0)});
    p.build.CloseIf();
    p.Output({p.R(3), kXXXX}, kChannelsX);
    ASSERT_TRUE(p.RunMiddleEnd());
    SCInst* const phi = FirstInst(p.unit, Phi);
    ASSERT_NE(phi, nullptr) << PrintUnit(p.unit);
    ASSERT_FALSE(phi->WrittenChannels().HasAll(kAllChannels)) << PrintUnit(p.unit);
    SCInst* const access = IndexedAccess(p, SampleLzIndexed, 1, 1,
                                         {FloatLiteral(0.5f), FloatLiteral(0.25f), FloatLiteral(1), FloatLiteral(2)});
    access->ReleaseSrc(1);
    access->SetSrcDefCounted(1, phi);
    access->SetSwizzle(1, Swizzle{kX, kX, Swizzle::kUnused, Swizzle::kUnused});
    ASSERT_TRUE(Folds(p, access));
    EXPECT_TRUE(access->Is(SampleLzIndexed)) << PrintUnit(p.unit);
    EXPECT_FALSE(phi->HasExtraSrc());
    EXPECT_TRUE(phi->Prev()->IsPhi() || phi->Prev()->IsMarker()) << PrintUnit(p.unit);
  }
  {
    SCOPED_TRACE("every channel written with something else");
    Program p;
    p.Output({p.Input(0), kXXXX}, kChannelsX);
    ASSERT_TRUE(p.RunMiddleEnd());
    SCInst* const access = IndexedAccess(p, SampleLzIndexed, 1, 1,
                                         {FloatLiteral(0.5f), FloatLiteral(0.25f), FloatLiteral(1), FloatLiteral(2)});
    ASSERT_TRUE(Folds(p, access));
    EXPECT_TRUE(access->Is(SampleLzIndexed)) << PrintUnit(p.unit);
  }
}

// Where no numbering walk ran, an access whose index sources read literals becomes direct all the same, and a sample at
// level zero finds its level in a channel that a literal holds zero in, or in one that its coordinates leave to the
// undefined value; an index that is not a literal keeps the access indexed.
TEST(FoldLiteralResourceIndex, AnAccessWithLiteralIndicesBecomesDirectWithoutAWalk) {
  constexpr LiteralVector kCoordinates = {FloatLiteral(0.5f), FloatLiteral(0.25f), FloatLiteral(1), FloatLiteral(2)};
  constexpr LiteralVector kZeroInY = {FloatLiteral(0.5f), FloatLiteral(-0.0f), FloatLiteral(1), FloatLiteral(2)};
  struct Case {
    const char* name;
    IrOp op;
    i32 resourceIndex, samplerIndex;
    LiteralVector coordinates;
    bool leavesUndefined;  // The coordinates are a move of x and y over the undefined value.
    IrOp expected;         // None: the access stays as it is.
    u32 levelChannel = 0;
  };
  const Case kCases[] = {
      {"a sample", SampleIndexed, 3, 2, kCoordinates, false, Sample},
      {"a buffer load", StructuredLoadIndexed, 4, 0, kCoordinates, false, StructuredLoad},
      {"an unknown sampler", SampleIndexed, 3, kUnknown, kCoordinates, false, None},
      {"a sample at level zero, a literal zero in y", SampleLzIndexed, 4, 0, kZeroInY, false, SampleLz, kY},
      {"a sample at level zero, z and w undefined", SampleLzIndexed, 4, 0, kCoordinates, true, SampleLz, kZ},
      {"a sample at level zero, no zero", SampleLzIndexed, 4, 0, kCoordinates, false, None},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    Program p;
    p.Output({p.Input(0), kXXXX}, kChannelsX);
    ASSERT_TRUE(p.RunMiddleEnd());
    SCInst* const access = IndexedAccess(p, c.op, c.resourceIndex, c.samplerIndex, c.coordinates);
    if (c.leavesUndefined) {
      SCInst* const undefined = SCCreateInst(p.unit, Undefined);
      undefined->SetDstToOwnTemp();
      p.unit.Exit()->InsertBefore(access, undefined);
      SCInst* const coordinates = SCCreateInst(p.unit, Mov);
      coordinates->SetDstToOwnTemp();
      coordinates->mask = ChannelSet::Of(kX, kY);
      coordinates->SetSrcDefCounted(1, FirstInst(p.unit, RegisterInput));
      coordinates->SetSwizzle(1, Swizzle{kX, kX, Swizzle::kUnused, Swizzle::kUnused});
      coordinates->AddExtraSrc(undefined);
      p.unit.Exit()->InsertBefore(access, coordinates);
      access->ReleaseSrc(1);
      access->SetSrcDefCounted(1, coordinates);
      access->SetSwizzle(1, Swizzle{kX, kY, Swizzle::kUnused, Swizzle::kUnused});
    }
    bool direct = false;
    ASSERT_EQ(p.compiler->Try([&] { direct = FoldLiteralResourceIndex(p.unit, access); }), SCError::None)
        << p.compiler->LastFailure();
    EXPECT_EQ(VerifyUnit(p.unit), "");
    EXPECT_EQ(direct, c.expected != None);
    if (c.expected == None) {
      EXPECT_TRUE(access->Is(c.op)) << PrintUnit(p.unit);
      continue;
    }
    ASSERT_TRUE(access->Is(c.expected)) << PrintUnit(p.unit);
    const i32 slot = kResourceBase + c.resourceIndex;
    EXPECT_EQ(access->Has(OpTrait::TexResource) ? access->Image().resource : access->Buffer().resource, slot);
    if (c.op != SampleLzIndexed) continue;
    EXPECT_EQ(access->GetSwizzle(1)[kW], c.levelChannel) << PrintUnit(p.unit);
    if (!c.leavesUndefined) continue;
    const SCInst* const zero = access->GetSrcDef(1)->GetExtraSrcDef();
    ASSERT_TRUE(zero && zero->Is(Mov)) << PrintUnit(p.unit);
    const std::optional<ConstantVector> value = zero->GetSrcLiteralValues(1, ChannelSet::Of(c.levelChannel));
    ASSERT_TRUE(value) << PrintUnit(p.unit);
    EXPECT_EQ(value->values[c.levelChannel], 0u);
  }
}

}  // namespace
}  // namespace qor::sc
