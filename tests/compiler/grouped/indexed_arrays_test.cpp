#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

#include "compiler/core/compiler.h"
#include "compiler/grouped/allocation/indexed_arrays.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/printer.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/pipeline/hand_over.h"
#include "tests/support/test_compiler.h"

namespace qor::sc {
namespace {

constexpr u32 kRegisterPool = 128;

// A compute unit of one block between its entry and exit, whose registers below `used` are taken, with arrays of
// the given sizes.
struct ArrayBench {
  ArrayBench(std::vector<u32> sizes, u32 used) : compiler(6, SCStage::Compute) {
    compiler.clientState[u32(SCClientStateWord::RegisterPool)] = kRegisterPool;
    compiler.Restart(SCStage::Compute);
    CreateShaderUnit(compiler);
    unit().compute.groupSize = {64, 1, 1};
    block = unit().NewBlock();
    unit().InsertBlockBefore(unit().Exit(), block);
    unit().Entry()->AddEdge(block);
    block->AddEdge(unit().Exit());
    for (const u32 size : sizes) unit().arrays.push_back({.size = size, .isAllocated = true});
    for (u32 reg = 0; reg < used; ++reg) unit().freeRegisters.Clear(reg);
    value = Value();
  }

  SCShaderUnit& unit() { return *compiler->shader.unit; }
  // Source k of `inst` reads a literal index through its definition, as in SSA form.
  static void SetIndex(SCInst* inst, u32 index) {
    inst->SetSrcLiteral(2, LiteralComponent{LiteralKind::Integer, index});
    inst->SetSrcDef(2, inst->GetOperandSymbol(2)->GetFirstDef());
  }
  u32 Limit() { return compiler->ClassicTarget().GetMaxTempRegisters(); }

  SCInst* Value() {
    SCInst* const inst = SCCreateInst(unit(), IrOp::FAdd);
    inst->SetDstToOwnTemp();
    inst->Set(InstFlag::Root);
    block->AppendInst(inst);
    return inst;
  }
  // A write of channels x and y of an element, at `index` or at the value's channel x.
  SCInst* Write(u32 array, std::optional<u32> index) {
    SCInst* const write = SCCreateInst(unit(), IrOp::StoreArray);
    write->SetOperandReg(0, RegType::Array, i32(array));
    write->mask = kChannelsXY;
    write->SetSrcDef(1, value);
    if (index) {
      SetIndex(write, *index);
    } else {
      write->SetSrcDef(2, value);
    }
    write->SetSwizzle(2, kXXXX);
    write->numSrcs = 2;
    write->Set(InstFlag::Root);
    block->AppendInst(write);
    return write;
  }
  SCInst* Read(SCInst* state, std::optional<u32> index) {
    SCInst* const read = SCCreateInst(unit(), IrOp::LoadArray);
    read->SetDstToOwnTemp();
    read->SetSrcDef(1, state);
    if (index) {
      SetIndex(read, *index);
    } else {
      read->SetSrcDef(2, value);
    }
    read->SetSwizzle(2, kXXXX);
    read->numSrcs = 2;
    read->Memory().resultSwizzle = Swizzle();
    read->Set(InstFlag::Root);
    block->AppendInst(read);
    return read;
  }
  bool Place() {
    bool placed = false;
    EXPECT_EQ(compiler->Try([&] { placed = PlaceIndexedArrays(unit()); }), SCError::None) << compiler->LastFailure();
    return placed;
  }

  test::TestCompiler compiler;
  SCBlock* block = nullptr;
  SCInst* value = nullptr;
};

// An array fits when its registers past those in use leave four of the thread's temporaries free; one register more
// keeps it in memory, and an array that fits is placed past the one that did not.
TEST(IndexedArrays, AnArrayFitsWhenItLeavesFourTemporariesFree) {
  for (const u32 extra : {0u, 1u}) {
    SCOPED_TRACE(extra);
    constexpr u32 kUsed = 10;
    ArrayBench bench({0, 0}, kUsed);
    bench.unit().arrays[0].size = bench.Limit() - 4 - kUsed + extra;
    SCInst* const write = bench.Write(0, 1);
    EXPECT_EQ(bench.Place(), extra == 0) << PrintUnit(bench.unit());
    EXPECT_EQ(write->Is(IrOp::Mov), extra == 0) << PrintUnit(bench.unit());
    if (extra == 0) {
      EXPECT_EQ(write->Dst().regNum, i32(kUsed + 1));
    }
  }
}

// Arrays take adjacent blocks in array order. An element at a constant index is its register: a write of element 3
// of an array at 12 is a move into register 15, and a read of it moves from that register.
TEST(IndexedArrays, ConstantIndicesBecomeMovesOfTheElementsRegisters) {
  ArrayBench bench({5, 4}, 7);
  SCInst* const first = bench.Write(0, 3);
  SCInst* const second = bench.Write(1, 3);
  SCInst* const read = bench.Read(second, 3);
  ASSERT_TRUE(bench.Place()) << PrintUnit(bench.unit());
  for (const auto& [inst, reg] : {std::pair{first, 10}, std::pair{second, 15}}) {
    EXPECT_TRUE(inst->Is(IrOp::Mov) && inst->Has(InstFlag::TargetDstReg)) << PrintInst(inst);
    EXPECT_EQ(inst->DstType(), RegType::Temp);
    EXPECT_EQ(inst->Dst().regNum, reg);
    EXPECT_EQ(inst->GetSrcDef(1), bench.value);
    EXPECT_FALSE(inst->HasExtraSrc());
  }
  ASSERT_TRUE(read->Is(IrOp::Mov)) << PrintUnit(bench.unit());
  EXPECT_EQ(read->GetSrcDef(1)->Dst().regNum, 15) << PrintUnit(bench.unit());
  EXPECT_TRUE(first->Has(InstFlag::RelativeRegsAttached) && read->Has(InstFlag::RelativeRegsAttached));
  for (u32 reg = 7; reg < 16; ++reg) {
    EXPECT_FALSE(bench.unit().freeRegisters.Test(reg)) << reg;
    EXPECT_FALSE(bench.unit().availableRegisters.Test(reg)) << reg;
  }
  EXPECT_TRUE(bench.unit().availableRegisters.Test(16));
  EXPECT_TRUE(bench.unit().flags.Has(UnitFlag::InputRegistersAssigned));
  EXPECT_EQ(bench.unit().classic.arrayRegistersBegin, 7u);
  EXPECT_EQ(bench.unit().classic.arrayRegistersEnd, 16u);
  EXPECT_EQ(bench.unit().SumSymbolSizes(2), 0u) << "placed arrays take no scratch";
}

// An array kept in memory is never placed, whatever its size, and the next one takes the registers. The block starts
// past every register in use, holes included: registers 0 to 2 and 8 in use place an array of six at 9, not at 4,
// where it would overwrite register 8.
TEST(IndexedArrays, ArraysStartPastEveryRegisterInUseUnlessKeptInMemory) {
  ArrayBench bench({1, 6}, 3);
  bench.unit().freeRegisters.Clear(8);
  bench.unit().arrays[0].keptInMemory = true;
  SCInst* const kept = bench.Write(0, 0);
  SCInst* const placed = bench.Write(1, 0);
  ASSERT_TRUE(bench.Place()) << PrintUnit(bench.unit());
  EXPECT_TRUE(kept->Is(IrOp::StoreArray)) << PrintUnit(bench.unit());
  ASSERT_TRUE(placed->Is(IrOp::Mov)) << PrintUnit(bench.unit());
  EXPECT_EQ(placed->Dst().regNum, 9);
  EXPECT_EQ(bench.unit().classic.arrayRegistersBegin, 9u);
}

// A computed index is loaded into the index register in a group of its own, which opens a clause, and each written
// channel moves through it alone; a read moves through it too, and the clause that it opened opens at the load.
TEST(IndexedArrays, ComputedIndicesMoveThroughTheIndexRegister) {
  ArrayBench bench({6}, 3);
  SCInst* const write = bench.Write(0, std::nullopt);
  SCInst* const read = bench.Read(write, std::nullopt);
  read->Set(InstFlag::GroupStart);
  ASSERT_TRUE(bench.Place()) << PrintUnit(bench.unit());
  EXPECT_FALSE(write->IsLive());
  std::vector<const SCInst*> moves;
  for (const SCInst* inst : bench.block->Insts()) {
    if (inst->DstType() == RegType::OutputIndexed) moves.push_back(inst);
  }
  ASSERT_EQ(moves.size(), 2u) << PrintUnit(bench.unit());
  for (u32 c = 0; c < moves.size(); ++c) {
    const SCInst& move = *moves[c];
    EXPECT_EQ(move.WrittenChannels(), ChannelSet::Of(c));
    EXPECT_EQ(move.indexBase, 3u);
    const SCInst* const declaration = move.GetSrcDef(2);
    ASSERT_TRUE(declaration && declaration->DstType() == RegType::InputIndexed) << PrintInst(&move);
    EXPECT_EQ(declaration->indexBase, 3u);
    const SCInst* const load = declaration->GetSrcDef(1);
    ASSERT_NE(load, nullptr);
    EXPECT_EQ(load->Opcode(), bench.compiler->ClassicTarget().GetOutputOpcode());
    EXPECT_EQ(load->GetSrcDef(1), bench.value);
    EXPECT_TRUE(load->Has(InstFlag::JoinNext) && !declaration->Has(InstFlag::JoinNext)) << "a group of its own";
    EXPECT_TRUE(load->Has(InstFlag::GroupStart)) << "that opens a clause";
    EXPECT_EQ(load->Has(InstFlag::TransPlaced), TargetInfoOf(load->Opcode()).Has(TargetOpFlag::ScalarLayout));
    EXPECT_FALSE(move.Has(InstFlag::JoinNext)) << "each channel moves alone";
  }
  EXPECT_FALSE(moves[0]->Has(InstFlag::RelativeRegsAttached)) << "what reads relatively is attached later";
  ASSERT_TRUE(read->Is(IrOp::Mov)) << PrintUnit(bench.unit());
  EXPECT_EQ(read->GetSrcDef(1)->DstType(), RegType::InputIndexed);
  EXPECT_FALSE(read->Has(InstFlag::GroupStart));
}

// The index register loads the channel that the access took its index from, and each element channel moves the
// value's channel that the write stored there: an index in y and a value written swapped, x from y and y from x.
TEST(IndexedArrays, ComputedAccessesReadTheChannelsThatTheAccessSelected) {
  ArrayBench bench({6}, 3);
  SCInst* const write = bench.Write(0, std::nullopt);
  write->SetSwizzle(1, Swizzle(kY, kX, Swizzle::kUnused, Swizzle::kUnused));
  write->SetSwizzle(2, Swizzle::Replicate(kY));
  ASSERT_TRUE(bench.Place()) << PrintUnit(bench.unit());
  const SCInst* load = nullptr;
  std::vector<const SCInst*> moves;
  for (const SCInst* inst : bench.block->Insts()) {
    if (inst->IsLive() && inst->DstType() == RegType::A) load = inst;
    if (inst->IsLive() && inst->DstType() == RegType::OutputIndexed) moves.push_back(inst);
  }
  ASSERT_NE(load, nullptr) << PrintUnit(bench.unit());
  EXPECT_EQ(load->GetSwizzle(1)[kX], kY) << PrintInst(load);
  ASSERT_EQ(moves.size(), 2u) << PrintUnit(bench.unit());
  EXPECT_EQ(moves[0]->GetSwizzle(1)[kX], kY) << PrintInst(moves[0]);
  EXPECT_EQ(moves[1]->GetSwizzle(1)[kY], kX) << PrintInst(moves[1]);
}

// An array that the registers cannot hold stays in memory, whatever its size: one read by dwords, and one whose
// constant index lies past its end. The attempt may keep every array in memory.
TEST(IndexedArrays, ArraysThatRegistersCannotHoldStayInMemory) {
  {
    ArrayBench bench({4}, 0);
    bench.Write(0, 1)->Memory().dwordUnits = true;
    EXPECT_FALSE(bench.Place());
  }
  {
    ArrayBench bench({4}, 0);
    bench.Write(0, 4);
    EXPECT_FALSE(bench.Place());
  }
  {
    ArrayBench bench({4}, 0);
    bench.compiler->Retry().Settings().promoteScratchArrays = false;
    SCInst* const write = bench.Write(0, 1);
    EXPECT_FALSE(bench.Place());
    EXPECT_TRUE(write->Is(IrOp::StoreArray));
  }
}

// The registers that relative accesses reach are defined at the head of each block that reads them, and an
// instruction after a group that writes relatively reads them; a group of plain identity moves passes the pending
// registers on.
TEST(IndexedArrays, RelativelyReachedRegistersGetDefinitionsAtTheHeadOfTheirBlocks) {
  ArrayBench bench({6}, 3);
  SCInst* const unassigned = bench.Value();
  bench.value->Set(InstFlag::TargetDstReg);
  bench.Write(0, std::nullopt);
  ASSERT_TRUE(bench.Place());
  // A copy of an assigned register takes nothing; the value after it reads one that allocation assigns.
  SCInst* const copy = SCCreateInst(bench.unit(), IrOp::Mov);
  copy->SetDstToOwnTemp();
  copy->SetSrcDef(1, bench.value);
  bench.block->AppendInst(copy);
  SCInst* const after = bench.Value();
  after->SetSrcDef(1, unassigned);
  after->SetSrcDef(2, unassigned);
  ASSERT_EQ(bench.compiler->Try([&] { InsertRegisterDefinitions(bench.unit()); }), SCError::None);
  SCInst* const head = bench.block->BeginMarker()->Next();
  ASSERT_TRUE(head->Is(IrOp::SystemInput)) << PrintUnit(bench.unit());
  EXPECT_EQ(head->Dst().regNum, i32(bench.unit().classic.arrayRegistersBegin));
  EXPECT_TRUE(head->WrittenChannels().Empty()) << "what the register holds stays live into the block";
  const auto readsHead = [&](const SCInst* inst) {
    for (const u32 k : inst->Srcs()) {
      if (inst->GetSrcDef(k) == head) return true;
    }
    return false;
  };
  EXPECT_FALSE(readsHead(copy)) << PrintUnit(bench.unit());
  EXPECT_TRUE(readsHead(after)) << PrintUnit(bench.unit());
}

// Two blocks that read the same array register relatively share its definition, which stays at the head of the first:
// the second reads it from there rather than taking it away from the first block's readers.
TEST(IndexedArrays, BlocksThatReadOneRegisterRelativelyShareItsDefinition) {
  ArrayBench bench({6}, 3);
  SCBlock* const first = bench.block;
  SCInst* const write = bench.Write(0, std::nullopt);
  SCInst* const firstRead = bench.Read(write, std::nullopt);
  SCBlock* const second = bench.unit().NewBlock();
  bench.unit().InsertBlockBefore(bench.unit().Exit(), second);
  first->RemoveEdge(bench.unit().Exit());
  first->AddEdge(second);
  second->AddEdge(bench.unit().Exit());
  bench.block = second;
  SCInst* const secondRead = bench.Read(write, std::nullopt);
  ASSERT_TRUE(bench.Place()) << PrintUnit(bench.unit());
  ASSERT_EQ(bench.compiler->Try([&] { InsertRegisterDefinitions(bench.unit()); }), SCError::None);
  const auto definitionRead = [](const SCInst* inst) -> const SCInst* {
    for (const u32 k : inst->Srcs()) {
      const SCInst* const def = inst->GetSrcDef(k);
      if (def && def->Is(IrOp::SystemInput)) return def;
    }
    return nullptr;
  };
  const SCInst* const def = definitionRead(firstRead);
  ASSERT_NE(def, nullptr) << PrintUnit(bench.unit());
  EXPECT_EQ(def->Block(), first) << PrintUnit(bench.unit());
  EXPECT_EQ(definitionRead(secondRead), def) << PrintUnit(bench.unit());
  EXPECT_TRUE(firstRead->Has(InstFlag::RelativeRegsAttached) && secondRead->Has(InstFlag::RelativeRegsAttached));
  EXPECT_TRUE(bench.unit().flags.Has(UnitFlag::InputRegistersAssigned));
}

// Every definition that a relative access reaches is found by its register type, whatever instruction makes it. One
// placed after the phis of a block for a relative read takes no source position; one placed for the groups after a
// relative write takes that of the instruction that it comes before. An access that starts past the thread's
// temporaries is a fault of ours.
TEST(IndexedArrays, RelativeAccessesGetDefinitionsByTheirRegisterType) {
  // A block that opens with a phi, then a value at line 5 and a relative access of `type` from register `base`.
  struct Bench : ArrayBench {
    Bench(RegType type, u32 base) : ArrayBench({}, 3) {
      SCInst* const phi = SCCreateInst(unit(), IrOp::Phi);
      phi->SetDstToOwnTemp();
      block->PrependInst(phi);
      value->position = {.line = 5};
      access = SCCreateInst(unit(), IrOp::Mov);
      access->SetOperandReg(0, type, 0);
      access->indexBase = base;
      access->SetSrcDef(1, value);
      block->AppendInst(access);
      after = Value();
      after->SetSrcDef(1, type == RegType::InputIndexed ? access : value);
    }
    SCError Run() {
      return compiler->Try([&] { InsertRegisterDefinitions(unit()); });
    }
    // The definition of `reg` that `after` reads.
    const SCInst* DefinitionRead(i32 reg) const {
      for (const u32 k : after->Srcs()) {
        const SCInst* const def = after->GetSrcDef(k);
        if (def && def->Is(IrOp::SystemInput) && def->Dst().regNum == reg) return def;
      }
      return nullptr;
    }
    SCInst* access = nullptr;
    SCInst* after = nullptr;
  };
  Bench read(RegType::InputIndexed, 10);
  ASSERT_EQ(read.Run(), SCError::None) << read.compiler->LastFailure();
  const SCInst* const readDef = read.DefinitionRead(10);
  ASSERT_NE(readDef, nullptr) << PrintUnit(read.unit());
  EXPECT_EQ(readDef->Next(), read.value) << "after the phis";
  EXPECT_EQ(readDef->position.line, SourcePosition::kUnknownLine);

  Bench write(RegType::OutputIndexed, 20);
  ASSERT_EQ(write.Run(), SCError::None) << write.compiler->LastFailure();
  const SCInst* const writtenDef = write.DefinitionRead(20);
  ASSERT_NE(writtenDef, nullptr) << PrintUnit(write.unit());
  EXPECT_EQ(writtenDef->Next(), write.value);
  EXPECT_EQ(writtenDef->position.line, 5);

  // Behind the phis an instruction held in its place keeps its place ahead of the definition.
  Bench held(RegType::InputIndexed, 10);
  SCInst* const fence = SCCreateInst(held.unit(), IrOp::Fence);
  held.block->InsertBefore(held.value, fence);
  ASSERT_EQ(held.Run(), SCError::None) << held.compiler->LastFailure();
  const SCInst* const heldDef = held.DefinitionRead(10);
  ASSERT_NE(heldDef, nullptr) << PrintUnit(held.unit());
  EXPECT_EQ(heldDef->Prev(), fence) << PrintUnit(held.unit());
  EXPECT_EQ(heldDef->Next(), held.value) << PrintUnit(held.unit());

  Bench past(RegType::InputIndexed, 0);
  past.access->indexBase = past.Limit();
  EXPECT_EQ(past.Run(), SCError::Internal);
}
}  // namespace
}  // namespace qor::sc
