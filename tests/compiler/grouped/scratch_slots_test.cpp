// The scratch slots of spilled values, numbered again once allocation is done.
#include "compiler/grouped/allocation/scratch_slots.h"
#include "tests/compiler/grouped/allocation_fixture.h"

namespace qor::sc {
namespace {

// Each slot is declared at the start of the entry block, so the block declares the newest first: slots made at 7, 3,
// 7 and 5 stand there as 5, 7, 3 and 7 and become 0, 1, 2 and 1; a slot that spilling took away again takes no
// number, and the symbol shrinks to the three.
TEST(ScratchSlots, CompactionNumbersSlotsInTheOrderTheyAreDeclared) {
  Program program(SCStage::Compute, 14);
  program.Input(0);
  program.Emit(IrOp::IAdd, {program.R(4), kChannelsX}, {program.R(0), program.R(0)});
  program.Emit(IrOp::Xor, {program.R(5)}, {program.R(0), program.R(0)});
  program.Emit(IrOp::Or, {program.R(6), ChannelMask::Of(kY)}, {program.R(0), program.R(0)});
  program.Emit(IrOp::And, {program.R(7)}, {program.R(0), program.R(0)});
  program.Emit(IrOp::ISub, {program.R(8), kChannelsX}, {program.R(0), program.R(0)});
  for (const i32 number : {4, 5, 6, 7, 8}) program.Output(program.R(number));
  ASSERT_TRUE(program.RunMiddleEnd());
  std::map<IrOp, SCInst*> writers;
  for (SCBlock* const block : program.unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) writers[inst->Opcode()] = inst;
  }
  ASSERT_EQ(program.compiler->Try([&] {
    SCScratchSlots& slots = ScratchSlotsOf(program.unit);
    SCInst* const a = slots.Assign(*writers.at(IrOp::IAdd));
    SCInst* const b = slots.Assign(*writers.at(IrOp::Xor));
    SCInst* const c = slots.Assign(*writers.at(IrOp::Or));
    SCInst* const d = slots.Assign(*writers.at(IrOp::And));
    slots.Move(3, 5, kAllChannels);
    slots.Move(1, 3, kAllChannels);
    slots.Move(2, 7, kAllChannels);
    slots.Move(0, 7, kAllChannels);
    SCInst* const gone = slots.Assign(*writers.at(IrOp::ISub));
    ASSERT_EQ(SlotIndexOf(*gone), 0u);
    slots.Release(gone);
    gone->Remove();

    EXPECT_EQ(slots.Compact(), 3u);
    EXPECT_EQ(*program.unit.Entry()->Insts().begin(), d);
    EXPECT_EQ(SlotIndexOf(*a), 1u);
    EXPECT_EQ(SlotIndexOf(*b), 2u);
    EXPECT_EQ(SlotIndexOf(*c), 1u);
    EXPECT_EQ(SlotIndexOf(*d), 0u);
    EXPECT_EQ(slots.Entry(1, kX), a);
    EXPECT_EQ(slots.Entry(1, kY), c);
    EXPECT_EQ(slots.Entry(2, kW), b);
    EXPECT_EQ(slots.Entry(0, kZ), d);
    EXPECT_EQ(slots.Entry(7, kX), nullptr);
    EXPECT_TRUE(slots.IsFree(3) && !slots.IsFree(2));
    EXPECT_EQ(slots.CountInUse(), 3u);
    EXPECT_EQ(slots.Symbol()->SymbolDef().size, 3u);
    EXPECT_EQ(program.unit.classic.scratchSlotsInUse, 3u);
    for (const SCInst* const slot : {a, b, c, d}) EXPECT_EQ(u32(slot->Dst().regNum), SlotIndexOf(*slot));
  }),
            SCError::None)
      << program.compiler->LastFailure();
}

// The symbol is an array of scratch memory after those numbered before it, and each slot names its index as its
// register. A literal names the index of a slot, which is declared and taken but holds no channel; a value without a
// register of its own gets no slot.
TEST(ScratchSlots, SlotsAreDeclaredAtTheirIndexInTheSymbolsArray) {
  Program program(SCStage::Compute, 14);
  program.Input(0);
  program.Emit(IrOp::IAdd, {program.R(4)}, {program.R(0), program.R(0)});
  program.Emit(IrOp::Xor, {program.R(5)}, {program.R(4), program.R(0)});
  SCInst* const output = program.Output(program.R(4));
  const SCInst* const otherOutput = program.Output(program.R(5));
  ASSERT_TRUE(program.RunMiddleEnd());
  SCInst* const sum = output->GetSrcDef(1);
  SCInst* const other = otherOutput->GetSrcDef(1);
  ASSERT_TRUE(sum && sum->Is(IrOp::IAdd) && other && other->Is(IrOp::Xor));
  const auto literalOf = [&](u32 value) {
    const LiteralComponent component{LiteralKind::Integer, value};
    return program.unit.literals.FindOrCreate(std::span(&component, 1)).def;
  };
  ASSERT_EQ(program.compiler->Try([&] {
    SCScratchSlots& slots = ScratchSlotsOf(program.unit);
    const SCInst* const symbol = slots.Symbol();
    EXPECT_EQ(symbol->DstType(), RegType::Array);
    EXPECT_EQ(u32(symbol->Dst().regNum), symbol->SymbolDef().number);
    EXPECT_EQ(symbol->SymbolDef().base, program.unit.SumSymbolSizes(symbol->SymbolDef().number));

    const SCInst* const slot = slots.Assign(*sum);
    EXPECT_EQ(slot->DstType(), RegType::SpillSlot);
    EXPECT_EQ(slot->Dst().regNum, 0);
    EXPECT_EQ(slots.Entry(0, kW), slot);

    const SCInst* const named = slots.Assign(*literalOf(9));
    ASSERT_NE(named, nullptr);
    EXPECT_TRUE(named->Is(IrOp::SpillSlot));
    EXPECT_EQ(named->Dst().regNum, 9);
    EXPECT_EQ(SlotIndexOf(*named), 9u);
    EXPECT_FALSE(slots.IsFree(9));
    for (const u32 channel : kAllChannels) EXPECT_EQ(slots.Entry(9, channel), nullptr);
    EXPECT_EQ(symbol->SymbolDef().size, 1u);
    // The next slot takes the lowest free index, and the symbol grows to cover that one.
    const SCInst* const next = slots.Assign(*other);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(SlotIndexOf(*next), 1u);
    EXPECT_EQ(symbol->SymbolDef().size, 2u);

    EXPECT_EQ(slots.Assign(*output), nullptr);
  }),
            SCError::None)
      << program.compiler->LastFailure();
  EXPECT_EQ(program.compiler->Try([&] { ScratchSlotsOf(program.unit).Assign(*literalOf(SCScratchSlots::kMaxSlots)); }),
            SCError::OutOfSpillSlots);
}

// A slot of another array than the spilled values' takes the lowest free index of theirs and grows its array to cover
// it, but leaves the index free and holds no channel there; compaction and releasing leave it alone. A writer that has
// a slot keeps it, a literal of slot type names none, and once every index is taken the next writer fails the compile.
TEST(ScratchSlots, ASlotOfAnotherArrayLeavesTheSpilledValuesIndicesAlone) {
  Program program(SCStage::Compute, 14);
  program.Input(0);
  program.Emit(IrOp::IAdd, {program.R(4)}, {program.R(0), program.R(0)});
  program.Emit(IrOp::Xor, {program.R(5)}, {program.R(4), program.R(0)});
  const SCInst* const output = program.Output(program.R(4));
  const SCInst* const otherOutput = program.Output(program.R(5));
  ASSERT_TRUE(program.RunMiddleEnd());
  SCInst* const sum = output->GetSrcDef(1);
  SCInst* const other = otherOutput->GetSrcDef(1);
  ASSERT_TRUE(sum && other);
  SCShaderUnit& unit = program.unit;
  ASSERT_EQ(program.compiler->Try([&] {
    SCScratchSlots& slots = ScratchSlotsOf(unit);
    const u32 number = unit.AllocTempRegister();
    SCInst* const array = unit.DeclareArray(number, unit.SumSymbolSizes(number));
    ASSERT_NE(number, slots.Symbol()->SymbolDef().number);
    SCInst* const spilled = slots.Assign(*sum);
    ASSERT_EQ(SlotIndexOf(*spilled), 0u);

    SCInst* const slot = slots.Assign(*other, *array);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(SlotIndexOf(*slot), 1u);
    EXPECT_EQ(slot->Dst().regNum, 1);
    EXPECT_EQ(slot->SymbolDef().array, number);
    EXPECT_EQ(array->SymbolDef().size, 2u);
    EXPECT_EQ(unit.arrays[number].size, 2u);
    EXPECT_EQ(slots.Symbol()->SymbolDef().size, 1u);
    EXPECT_TRUE(slots.IsFree(1));
    for (const u32 channel : kAllChannels) EXPECT_EQ(slots.Entry(1, channel), nullptr);
    // The next slot of the array takes the same free index; the array covers it already.
    SCInst* const again = slots.Assign(*other, *array);
    EXPECT_NE(again, slot);
    EXPECT_EQ(SlotIndexOf(*again), 1u);
    EXPECT_EQ(array->SymbolDef().size, 2u);

    SCInst* const literal = SCCreateInst(unit, IrOp::Literal);
    literal->Literal().Set(kX, {LiteralKind::Integer, 6});
    SCInst* const named = slots.Assign(*literal, *array);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(SlotIndexOf(*named), 6u);
    EXPECT_EQ(named->SymbolDef().array, number);
    EXPECT_TRUE(slots.IsFree(6));
    literal->SetOperandReg(0, RegType::SpillSlot, 0);
    EXPECT_EQ(slots.Assign(*literal), nullptr);

    slots.Release(slot);
    EXPECT_TRUE(slots.IsFree(1));
    other->scratchSlot = slot;
    EXPECT_EQ(slots.Assign(*other), slot);
    EXPECT_EQ(slots.Assign(*other, *array), slot);
    other->scratchSlot = nullptr;

    EXPECT_EQ(slots.Compact(), 1u);
    EXPECT_EQ(SlotIndexOf(*spilled), 0u);
    EXPECT_EQ(SlotIndexOf(*slot), 1u);
    EXPECT_EQ(SlotIndexOf(*named), 6u);
  }),
            SCError::None)
      << program.compiler->LastFailure();

  SCScratchSlots& slots = ScratchSlotsOf(unit);
  EXPECT_EQ(program.compiler->Try([&] {
    for (u32 index = 1; index < SCScratchSlots::kMaxSlots; ++index) {
      if (SlotIndexOf(*slots.Assign(*other)) != index) FAIL() << index;
    }
  }),
            SCError::None)
      << program.compiler->LastFailure();
  EXPECT_EQ(slots.CountInUse(), SCScratchSlots::kMaxSlots);
  EXPECT_EQ(program.compiler->Try([&] { slots.Assign(*other); }), SCError::OutOfSpillSlots);
}

// Array numbers are taken from the lowest free one up, past any number taken out of turn, and their records' room of
// 32 doubles until a new number fits; taking a number starts its array empty again, and the arrays before a number sum
// to the base of its array.
TEST(ScratchSlots, ArrayNumbersAreTakenLowestFirstAndTheirSizesSummed) {
  Program program(SCStage::Compute, 14);
  SCShaderUnit& unit = program.unit;
  ASSERT_EQ(unit.arrays.capacity(), SCShaderUnit::kInitialArrayCapacity);
  const u32 first = unit.AllocTempRegister();
  for (u32 number = first; number < first + 32; ++number) unit.EnsureRegister(number);
  EXPECT_EQ(unit.arrays.capacity(), 32u);
  EXPECT_EQ(unit.AllocTempRegister(), first + 32) << "every number of the room is taken";
  EXPECT_EQ(unit.arrays.capacity(), 64u);
  unit.ReleaseTempRegister(first + 32);
  unit.EnsureRegister(first + 100);
  EXPECT_EQ(unit.arrays.capacity(), 128u);
  EXPECT_TRUE(unit.IsTempRegister(first + 100));
  EXPECT_FALSE(unit.IsTempRegister(first + 99));
  EXPECT_EQ(unit.AllocTempRegister(), first + 32);
  EXPECT_EQ(unit.AllocTempRegister(), first + 33);

  ASSERT_EQ(first, 0u) << "a new unit has no arrays";
  SCInst* const a = unit.DeclareArray(0, 0);
  SCInst* const b = unit.DeclareArray(1, 4);
  SCInst* const c = unit.DeclareArray(2, 4);
  unit.SetSymbolSize(a, 4);
  unit.SetSymbolSize(b, 0);
  unit.SetSymbolSize(c, 8);
  EXPECT_EQ(c->SymbolDef().allocatedSize, 8u);
  EXPECT_EQ(unit.SumSymbolSizes(0), 0u);
  EXPECT_EQ(unit.SumSymbolSizes(2), 4u);
  EXPECT_EQ(unit.SumSymbolSizes(3), 12u);
  unit.EnsureRegister(2);
  EXPECT_EQ(unit.arrays[2].size, 0u);
  EXPECT_EQ(unit.SumSymbolSizes(3), 4u);
}

// Claiming a number again empties its array and forgets its accesses, but an array kept in memory stays kept, and the
// placement in registers still passes it by.
TEST(ScratchSlots, ClaimingANumberAgainKeepsItsArrayInMemory) {
  Program program(SCStage::Compute, 14);
  SCShaderUnit& unit = program.unit;
  const u32 number = unit.AllocTempRegister();
  unit.SetSymbolSize(unit.DeclareArray(number, 0), 6);
  unit.arrays[number].keptInMemory = true;
  unit.arrays[number].isIndexed = true;
  unit.EnsureRegister(number);
  EXPECT_TRUE(unit.IsTempRegister(number));
  EXPECT_TRUE(unit.arrays[number].keptInMemory);
  EXPECT_EQ(unit.arrays[number].size, 0u);
  EXPECT_FALSE(unit.arrays[number].isIndexed);
}

}  // namespace
}  // namespace qor::sc
