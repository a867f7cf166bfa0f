// The scratch slots of spilled values, numbered again once allocation is done.
#include "compiler/grouped/allocation/scratch_slots.h"
#include "tests/compiler/grouped/allocation_fixture.h"

namespace qor::sc {
namespace {

// Slots at 7, 3, 7 and 5, in the order the entry block declares them, become 0, 1, 0 and 2; a slot that spilling took
// away again takes no number, and the symbol shrinks to the three.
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
    EXPECT_EQ(SlotIndexOf(*a), 0u);
    EXPECT_EQ(SlotIndexOf(*b), 1u);
    EXPECT_EQ(SlotIndexOf(*c), 0u);
    EXPECT_EQ(SlotIndexOf(*d), 2u);
    EXPECT_EQ(slots.Entry(0, kX), a);
    EXPECT_EQ(slots.Entry(0, kY), c);
    EXPECT_EQ(slots.Entry(1, kW), b);
    EXPECT_EQ(slots.Entry(2, kZ), d);
    EXPECT_EQ(slots.Entry(7, kX), nullptr);
    EXPECT_TRUE(slots.IsFree(3) && !slots.IsFree(2));
    EXPECT_EQ(slots.CountInUse(), 3u);
    EXPECT_EQ(slots.Symbol()->SymbolDef().size, 3u);
    EXPECT_EQ(program.unit.classic.scratchSlotsInUse, 3u);
  }),
            SCError::None)
      << program.compiler->LastFailure();
}

}  // namespace
}  // namespace qor::sc
