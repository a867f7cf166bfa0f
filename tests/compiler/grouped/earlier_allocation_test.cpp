// The earlier generations' allocation over whole programs: every value gets a hardware register below the limit,
// plain moves whose two sides can share one go away, and the programs compute what they computed on their own
// registers; a program that does not fit fails as it should.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "compiler/api/client_state.h"
#include "compiler/core/bit_vector.h"
#include "compiler/grouped/allocation/channel_liveness.h"
#include "compiler/grouped/allocation/clause_forming.h"
#include "compiler/grouped/allocation/constant_derived.h"
#include "compiler/grouped/allocation/groups.h"
#include "compiler/grouped/allocation/register_maps.h"
#include "compiler/grouped/allocation/spill_builders.h"
#include "compiler/grouped/allocation/spilling.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/printer.h"
#include "compiler/ir/unit/shader_unit.h"
#include "tests/compiler/grouped/earlier_programs.h"
#include "tests/compiler/middle/program_runs.h"
#include "tests/support/dxbc_samples.h"
#include "tests/support/test_compiler.h"
#include "tests/support/test_files.h"

namespace qor::sc {
namespace {

using test::TestCompiler;

constexpr u32 kRegisterPool = 64;
constexpr u32 kSeeds = 8;

struct RegisterUse {
  u32 values = 0;
  u32 moves = 0;
  i32 highest = -1;
};

RegisterUse CountRegisterUse(const SCShaderUnit& unit) {
  RegisterUse use;
  for (const SCBlock* const block : unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      if (!inst->IsLive() || !inst->IsFlaggedTypeDst()) continue;
      ++use.values;
      use.moves += inst->Is(IrOp::Mov);
      use.highest = std::max(use.highest, inst->Dst().regNum);
    }
  }
  return use;
}

struct EarlierCase {
  u32 generation;
  bool optimised;
};

constexpr EarlierCase kCases[] = {{1, true}, {6, true}, {1, false}, {6, false}};

// Out of SSA form each value, each partial write and each phi copy has a register of its own; allocation leaves
// them in fewer hardware registers, with the phi copies that coalescing could fold gone, and the same results.
TEST(EarlierAllocation, ProgramsKeepTheirResultsInHardwareRegisters) {
  const std::vector<u32> program = earlier::FlowProgram();
  for (const EarlierCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << "generation " << c.generation << (c.optimised ? " optimised" : ""));
    TestCompiler compiler(c.generation, SCStage::Vertex);
    compiler.clientState[u32(SCClientStateWord::RegisterPool)] = kRegisterPool;
    if (!c.optimised) compiler.Disable(Option::OptimizerPasses);
    // Out of SSA form a group's partial writes of one value read each other's registers before they are written;
    // the results to keep are those of the scheduled program.
    ASSERT_EQ(compiler.RunThrough(program, "ScheduleBundles"), SCError::None) << compiler->LastFailure();
    const std::vector<Outcome> before = Outcomes(compiler->Unit(), kSeeds);
    ASSERT_EQ(before.front().refusal, "") << PrintUnit(compiler->Unit());
    ASSERT_EQ(compiler.RunThrough(program, "LeaveSsa"), SCError::None) << compiler->LastFailure();
    SCShaderUnit& unit = compiler->Unit();
    const RegisterUse virtualUse = CountRegisterUse(unit);

    SCTargetClassic& target = compiler->ClassicTarget();
    ASSERT_EQ(compiler->Try([&] { target.GenerateCodeClassic(unit); }), SCError::None)
        << compiler->LastFailure() << PrintUnit(unit);
    const RegisterUse use = CountRegisterUse(unit);
    EXPECT_LT(use.highest, i32(target.GetMaxTempRegisters())) << PrintUnit(unit);
    EXPECT_EQ(FindHighestUsedInRange(unit, 0), use.highest);
    EXPECT_GT(unit.classic.coalescedMoves, 0u);
    EXPECT_EQ(use.moves + unit.classic.coalescedMoves, virtualUse.moves + unit.classic.insertedCopies);
    ASSERT_TRUE(SameOutcomes(Outcomes(unit, kSeeds), before, unit, true));
  }
}

// The scheduler gives a partial-write chain one register of its own: every extension that it gives a register writes
// into the register of the value that it extends, the chains of the program's last block do, and the program computes
// on its hardware registers what it computed before the scheduler saw it. The chains that end in the loop's phi are
// kept for the allocator of the whole program with the rest of their copy class.
// `copies`, where given, counts the moves that copy a value out of the register that the scheduler gave it.
void ExpectChainsKeepOneRegister(const std::vector<u32>& program, u32 generation, bool optimised, u32 leastChains,
                                 std::optional<u32> copies = std::nullopt) {
  TestCompiler compiler(generation, SCStage::Vertex);
  compiler.clientState[u32(SCClientStateWord::RegisterPool)] = kRegisterPool;
  if (!optimised) compiler.Disable(Option::OptimizerPasses);
  compiler.Enable(Option::ScheduleAllocatesRegisters);
  ASSERT_EQ(compiler.RunThrough(program, "ReassignScalarChannels"), SCError::None) << compiler->LastFailure();
  const std::vector<Outcome> before = Outcomes(compiler->Unit(), kSeeds);
  ASSERT_EQ(before.front().refusal, "") << PrintUnit(compiler->Unit());
  ASSERT_EQ(compiler.RunThrough(program, "ScheduleBundles"), SCError::None) << compiler->LastFailure();
  u32 chainsInOneRegister = 0, copiesOut = 0;
  for (const SCBlock* const block : compiler->Unit().Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      const SCInst* const copied = inst->Is(IrOp::Mov) ? inst->GetSrcDef(1) : nullptr;
      copiesOut += copied && copied->Has(InstFlag::TargetDstReg) && copied->Dst().regNum != inst->Dst().regNum;
      const SCInst* const previous = inst->HasExtraSrc() ? inst->GetExtraSrcDef() : nullptr;
      if (!previous || !inst->Has(InstFlag::TargetDstReg)) continue;
      EXPECT_TRUE(previous->Has(InstFlag::TargetDstReg)) << PrintInst(inst);
      EXPECT_EQ(previous->Dst().regNum, inst->Dst().regNum) << PrintInst(inst);
      ++chainsInOneRegister;
    }
  }
  EXPECT_GE(chainsInOneRegister, leastChains) << PrintUnit(compiler->Unit());
  if (copies) {
    EXPECT_EQ(copiesOut, *copies) << PrintUnit(compiler->Unit());
  }
  ASSERT_EQ(compiler.RunThrough(program, "LeaveSsa"), SCError::None) << compiler->LastFailure();
  SCShaderUnit& unit = compiler->Unit();
  ASSERT_EQ(compiler->Try([&] { compiler->ClassicTarget().GenerateCodeClassic(unit); }), SCError::None)
      << compiler->LastFailure() << PrintUnit(unit);
  ASSERT_TRUE(SameOutcomes(Outcomes(unit, kSeeds), before, unit, true));
}

TEST(EarlierAllocation, PartialWriteChainsKeepOneRegisterAndTheirResults) {
  for (const u32 generation : {1u, 6u}) {
    SCOPED_TRACE(testing::Message() << "generation " << generation);
    ExpectChainsKeepOneRegister(earlier::ChainProgram(), generation, false, 3);
  }
}

// A chain keeps its register even where a later member writes over a channel that a reader still to come takes from
// an earlier one. Optimised, the write extends the product itself, whose x the addition still reads and which waits
// for the write too: the addition reads a copy made before the register is written over.
TEST(EarlierAllocation, AChainWrittenOverWhileStillReadKeepsOneRegister) {
  for (const EarlierCase& c : kCases) {
    SCOPED_TRACE(testing::Message() << "generation " << c.generation << (c.optimised ? " optimised" : ""));
    ExpectChainsKeepOneRegister(earlier::LateReadOfAnOverwrittenChannel(), c.generation, c.optimised, 4,
                                c.optimised ? std::optional<u32>(1) : std::nullopt);
  }
}

// Optimised, the loop's swapped channels are partial writes that the phi's copy reads whole, and that the allocation
// of the whole program keeps in one register.
TEST(EarlierAllocation, PartialWriteChainsKeepTheirResultsOptimised) {
  for (const u32 generation : {1u, 6u}) {
    SCOPED_TRACE(testing::Message() << "generation " << generation);
    ExpectChainsKeepOneRegister(earlier::ChainProgram(), generation, true, 3);
  }
}

// A value is read from the register of its definition, so a channel that a partial write keeps of its previous value
// and that is read through it lies in that register: its producer shares it. Where the channel that the write
// overwrites is read again afterwards, the write keeps a copy of its previous value instead.
TEST(EarlierAllocation, PartialWritesShareTheRegisterOfTheValueTheyKeep) {
  struct Case {
    const char* name;
    std::vector<u32> program;
    bool copies;
  };
  const Case cases[] = {
      {"chains and a loop", earlier::ChainProgram(), false},
      {"an overwritten channel read again", earlier::OverwrittenChannelProgram(), true},
  };
  for (const Case& c : cases) {
    for (const EarlierCase& road : kCases) {
      SCOPED_TRACE(testing::Message() << c.name << ", generation " << road.generation
                                      << (road.optimised ? " optimised" : ""));
      TestCompiler compiler(road.generation, SCStage::Vertex);
      compiler.clientState[u32(SCClientStateWord::RegisterPool)] = kRegisterPool;
      if (!road.optimised) compiler.Disable(Option::OptimizerPasses);
      ASSERT_EQ(compiler.RunThrough(c.program, "ScheduleBundles"), SCError::None) << compiler->LastFailure();
      const std::vector<Outcome> before = Outcomes(compiler->Unit(), kSeeds);
      ASSERT_EQ(compiler.RunThrough(c.program, "LeaveSsa"), SCError::None) << compiler->LastFailure();
      SCShaderUnit& unit = compiler->Unit();
      ASSERT_EQ(compiler->Try([&] { compiler->ClassicTarget().GenerateCodeClassic(unit); }), SCError::None)
          << compiler->LastFailure() << PrintUnit(unit);
      u32 keptReads = 0;
      for (const SCBlock* const block : unit.Blocks()) {
        for (const SCInst* const reader : block->Insts()) {
          if (!reader->IsLive() || reader->IsPhi()) continue;
          for (u32 k = 1; k <= reader->GetNumSrcsBeforeExtra(); ++k) {
            SCInst* const value = reader->GetSrcDef(k);
            if (!value || !value->IsFlaggedTypeDst()) continue;
            for (const u32 channel : reader->GetSwizzle(k).ChannelsRead()) {
              const SCInst* const producer = FindWrittenComponent(value, channel).def;
              if (!producer || producer == value) continue;
              ++keptReads;
              EXPECT_EQ(SCShaderUnit::MapDestRegister(producer), SCShaderUnit::MapDestRegister(value))
                  << PrintInst(reader);
            }
          }
        }
      }
      EXPECT_GT(keptReads, 0u);
      if (c.copies && road.optimised) {
        EXPECT_GT(unit.classic.insertedCopies, 0u) << PrintUnit(unit);
      }
      ASSERT_TRUE(SameOutcomes(Outcomes(unit, kSeeds), before, unit, true));
    }
  }
}

// The phi after the if takes cb0[2], which the first block reads for v.x too: the optimiser reads it through the
// constant cache, and the phi through a move of that read into a register. The read stays a constant-cache read,
// which needs no register, and the program computes what it computes unoptimised, before allocation and after.
TEST(EarlierAllocation, AConstantReadThatAPhiTakesStaysAConstantRead) {
  const std::vector<u32> program = earlier::OverwrittenChannelProgram(true);
  for (const u32 generation : {1u, 6u}) {
    SCOPED_TRACE(testing::Message() << "generation " << generation);
    TestCompiler plain(generation, SCStage::Vertex);
    plain.clientState[u32(SCClientStateWord::RegisterPool)] = kRegisterPool;
    plain.Disable(Option::OptimizerPasses);
    ASSERT_EQ(plain.RunThrough(program, "ScheduleBundles"), SCError::None) << plain->LastFailure();
    const std::vector<Outcome> expected = Outcomes(plain->Unit(), kSeeds);
    ASSERT_EQ(expected.front().refusal, "") << PrintUnit(plain->Unit());

    TestCompiler compiler(generation, SCStage::Vertex);
    compiler.clientState[u32(SCClientStateWord::RegisterPool)] = kRegisterPool;
    ASSERT_EQ(compiler.RunThrough(program, "ScheduleBundles"), SCError::None) << compiler->LastFailure();
    for (const SCBlock* const block : compiler->Unit().Blocks()) {
      for (const SCInst* const inst : block->Insts()) {
        if (inst->Is(IrOp::SecondaryResult) && inst->GetSrcDef(1) &&
            inst->GetSrcDef(1)->DstType() == RegType::ConstBuffer) {
          EXPECT_EQ(inst->DstType(), RegType::Kc) << PrintInst(inst);
        }
      }
    }
    const std::vector<Outcome> scheduled = Outcomes(compiler->Unit(), kSeeds);
    ASSERT_EQ(compiler.RunThrough(program, "LeaveSsa"), SCError::None) << compiler->LastFailure();
    SCShaderUnit& unit = compiler->Unit();
    ASSERT_EQ(compiler->Try([&] { compiler->ClassicTarget().GenerateCodeClassic(unit); }), SCError::None)
        << compiler->LastFailure() << PrintUnit(unit);
    const std::vector<Outcome> after = Outcomes(unit, kSeeds);
    for (u32 seed = 0; seed < kSeeds; ++seed) {
      EXPECT_EQ(Describe(scheduled[seed]), Describe(expected[seed])) << "seed " << seed;
      EXPECT_EQ(Describe(after[seed]), Describe(expected[seed])) << "seed " << seed << "\n" << PrintUnit(unit);
    }
  }
}

// With two registers to a thread the optimised program of two sums fits only once values go to scratch memory: the
// colourings spill until one succeeds, every register stays below the limit, and the program computes what the
// scheduled program did.
TEST(EarlierAllocation, AProgramThatDoesNotFitSpillsAndKeepsItsResults) {
  const std::vector<u32> program = earlier::FlowProgram(true);
  constexpr u32 kSpillingPool = 2;
  for (const u32 generation : {1u, 6u}) {
    SCOPED_TRACE(testing::Message() << "generation " << generation);
    TestCompiler compiler(generation, SCStage::Vertex);
    compiler.clientState[u32(SCClientStateWord::RegisterPool)] = kSpillingPool;
    compiler.Enable(Option::RegisterSpilling);
    ASSERT_EQ(compiler.RunThrough(program, "ScheduleBundles"), SCError::None) << compiler->LastFailure();
    const std::vector<Outcome> before = Outcomes(compiler->Unit(), kSeeds);
    ASSERT_EQ(compiler.RunThrough(program, "LeaveSsa"), SCError::None) << compiler->LastFailure();
    SCShaderUnit& unit = compiler->Unit();
    SCTargetClassic& target = compiler->ClassicTarget();
    ASSERT_EQ(compiler->Try([&] { target.GenerateCodeClassic(unit); }), SCError::None)
        << compiler->LastFailure() << PrintUnit(unit);
    EXPECT_GT(unit.classic.spillIterations, 0u);
    EXPECT_GT(unit.classic.scratchSlotsInUse, 0u) << PrintUnit(unit);
    EXPECT_LT(CountRegisterUse(unit).highest, i32(kSpillingPool)) << PrintUnit(unit);
    ASSERT_TRUE(SameOutcomes(Outcomes(unit, kSeeds), before, unit, true));
  }
}

// Declarations, inputs, the system values that the hardware hands a program and the undefined value are told apart
// from computing instructions by their descriptors.
TEST(EarlierAllocation, SpecialOpcodeFlagsMarkDeclarationsInputsAndTheUndefinedValue) {
  constexpr std::pair<IrOp, bool> kCases[] = {
      {IrOp::Literal, true},   {IrOp::PixelInput, true},  {IrOp::Undefined, true}, {IrOp::RegisterInput, true},
      {IrOp::SymbolDef, true}, {IrOp::FAdd, false},       {IrOp::Mov, false},      {IrOp::LoadConstant, false},
      {IrOp::Phi, false},      {IrOp::SystemInput, true}, {IrOp::Export, false},
  };
  for (const auto& [op, special] : kCases) EXPECT_EQ(HasSpecialOpcodeFlags(InfoOf(op)), special) << InfoOf(op).name;
}

// Out of SSA form, the values computed from constant-cache reads and literals alone are marked for spilling to
// compute again; those that read a computed value or an input are not.
TEST(EarlierAllocation, ValuesOfConstantsAloneAreComputedAgainRatherThanSpilled) {
  const std::vector<u32> program = earlier::FlowProgram();
  for (const u32 generation : {1u, 6u}) {
    SCOPED_TRACE(testing::Message() << "generation " << generation);
    TestCompiler compiler(generation, SCStage::Vertex);
    compiler.clientState[u32(SCClientStateWord::RegisterPool)] = kRegisterPool;
    ASSERT_EQ(compiler.RunThrough(program, "LeaveSsa"), SCError::None) << compiler->LastFailure();
    SCShaderUnit& unit = compiler->Unit();
    ASSERT_EQ(compiler->Try([&] { MarkConstantDerived(unit); }), SCError::None) << compiler->LastFailure();
    const auto readsConstantsOnly = [](const SCInst& inst) {
      for (u32 k = 1; k <= inst.GetNumFixedSrcs(); ++k) {
        const SCInst* const def = inst.GetSrcDef(k);
        if (def && def->DstType() != RegType::Kc && def->DstType() != RegType::KcAl && !def->IsLiteral()) return false;
      }
      return true;
    };
    u32 marked = 0, computing = 0;
    for (const SCBlock* const block : unit.Blocks()) {
      for (const SCInst* const inst : block->Insts()) {
        if (!inst->IsLive() || !inst->Has(OpTrait::AluClass) || !inst->IsFlaggedTypeDst()) continue;
        ++computing;
        marked += inst->Has(InstFlag::Rematerialisable);
        EXPECT_EQ(inst->Has(InstFlag::Rematerialisable), readsConstantsOnly(*inst)) << PrintInst(inst);
      }
    }
    EXPECT_GT(marked, 0u) << PrintUnit(unit);
    EXPECT_LT(marked, computing) << PrintUnit(unit);
  }
}

// With two registers to a thread the program of two sums cannot be coloured: without spilling that fails the compile
// at once; with no iteration allowed, allocation runs out at once; unoptimised, a group of the program of one sum reads
// two constants loaded into fixed registers and a third value, which no spill can make room for.
TEST(EarlierAllocation, AProgramThatDoesNotFitRunsOutOfRegistersOrSpills) {
  struct Case {
    const char* name;
    u32 registerPool;
    bool spilling;
    i32 iterations;
    SCError error;
    std::string_view failure;
    bool optimised = true;
    bool secondSum = true;
  };
  const Case cases[] = {
      {"no spilling", 2, false, SCLimits{}.allocationIterations, SCError::OutOfRegisters, ""},
      {"no iterations", kRegisterPool, true, 0, SCError::OutOfRegisters, "iterations"},
      {"fixed registers in the way", 2, true, SCLimits{}.allocationIterations, SCError::OutOfRegisters,
       "no spill can serve", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<u32> program = earlier::FlowProgram(c.secondSum);
    TestCompiler compiler(1, SCStage::Vertex);
    compiler.clientState[u32(SCClientStateWord::RegisterPool)] = c.registerPool;
    if (c.spilling) {
      compiler.Enable(Option::RegisterSpilling);
    } else {
      compiler.Disable(Option::RegisterSpilling);
    }
    if (!c.optimised) compiler.Disable(Option::OptimizerPasses);
    ASSERT_EQ(compiler.RunThrough(program, "LeaveSsa"), SCError::None) << compiler->LastFailure();
    SCShaderUnit& unit = compiler->Unit();
    compiler->limits.allocationIterations = c.iterations;
    const SCError error = compiler->Try([&] { compiler->ClassicTarget().GenerateCodeClassic(unit); });
    EXPECT_EQ(error, c.error) << compiler->LastFailure();
    EXPECT_NE(compiler->LastFailure().find(c.failure), std::string::npos) << compiler->LastFailure();
  }
}

// Whether `inst` lies before `later` in their block.
bool IsBefore(const SCInst* inst, const SCInst* later) {
  for (const SCInst* at = inst->Next(); !at->IsMarker(); at = at->Next()) {
    if (at == later) return true;
  }
  return false;
}

// The first live instruction, and its source, whose definition `accepts` takes with it.
struct FoundReader {
  SCInst* reader = nullptr;
  u32 source = 0;
};

FoundReader FindReader(SCShaderUnit& unit, const std::function<bool(SCInst& reader, SCInst& def)>& accepts) {
  for (SCBlock* const block : unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      if (!inst->IsLive()) continue;
      for (const u32 source : inst->Srcs()) {
        SCInst* const def = inst->GetSrcDef(source);
        if (def && accepts(*inst, *def)) return {inst, source};
      }
    }
  }
  return {};
}

bool IsConstantCacheRead(const SCInst& reader, const SCInst& def) {
  return reader.Has(OpTrait::AluClass) && def.DstType() == RegType::Kc;
}

// A clause boundary between a constant-cache read and the group that reads it: the reading clause gets a copy of the
// read and of its window, placed before the reader, and the program computes what it did.
TEST(EarlierAllocation, AClauseReadingAnEarlierClausesConstantsDeclaresItsOwn) {
  const std::vector<u32> program = earlier::FlowProgram();
  TestCompiler compiler(1, SCStage::Vertex);
  compiler.clientState[u32(SCClientStateWord::RegisterPool)] = kRegisterPool;
  ASSERT_EQ(compiler.RunThrough(program, "ScheduleBundles"), SCError::None) << compiler->LastFailure();
  SCShaderUnit& unit = compiler->Unit();
  const auto [reader, k] = FindReader(unit, [](SCInst& inst, SCInst& read) {
    return IsConstantCacheRead(inst, read) && read.Block() == inst.Block() && IsBefore(&read, GroupFirst(&inst));
  });
  ASSERT_TRUE(reader) << PrintUnit(unit);
  SCInst* const read = reader->GetSrcDef(k);
  SCInst* const window = read->GetSrcDef(1);
  MarkFirstFlaggedEntry(GroupFirst(reader));
  ASSERT_TRUE(KeepsResults(unit, [&] { FormClauses(unit); })) << PrintUnit(unit);
  SCInst* const copy = reader->GetSrcDef(k);
  ASSERT_NE(copy, read) << PrintUnit(unit);
  EXPECT_EQ(copy->ConstantCache().index, read->ConstantCache().index);
  EXPECT_TRUE(IsBefore(copy, reader));
  SCInst* const ownWindow = copy->GetSrcDef(1);
  ASSERT_NE(ownWindow, window) << PrintUnit(unit);
  EXPECT_TRUE(ownWindow->Is(IrOp::SymbolDef) && ownWindow->DstType() == RegType::Ck);
  EXPECT_TRUE(IsBefore(ownWindow, copy));
  EXPECT_TRUE(window->IsLive()) << "the first clause reads its window still";
}

// A clause boundary between the load of an index register and a group that reads through it: the reading clause
// loads the index again, in a group of its own that opens the clause, and reads a declaration of that load; the
// program computes what it did.
TEST(EarlierAllocation, AClauseReadingThroughAnEarlierClausesIndexLoadLoadsItAgain) {
  const std::vector<u32> program = QorilOf(test::LoadDxbc(test::TestFile("jobs/pixel_inputs.ps.dxbc")).program);
  for (const u32 generation : {1u, 6u}) {
    SCOPED_TRACE(generation);
    TestCompiler compiler(generation, SCStage::Pixel);
    compiler.clientState[u32(SCClientStateWord::RegisterPool)] = kRegisterPool;
    ASSERT_EQ(compiler.RunThrough(program, "ScheduleBundles"), SCError::None) << compiler->LastFailure();
    SCShaderUnit& unit = compiler->Unit();
    const auto [reader, k] = FindReader(unit, [](SCInst& inst, SCInst& read) {
      const SCInst* const load = read.IsIndexRegDst() ? read.GetSrcDef(1) : nullptr;
      return load && load->DstType() == RegType::A && load->Block() == inst.Block() &&
             IsBefore(load, GroupFirst(&inst));
    });
    ASSERT_TRUE(reader) << PrintUnit(unit);
    SCInst* const read = reader->GetSrcDef(k);
    SCInst* const load = read->GetSrcDef(1);
    MarkFirstFlaggedEntry(GroupFirst(reader));
    ASSERT_TRUE(KeepsResults(unit, [&] {
      ASSERT_EQ(compiler->Try([&] { FormClauses(unit); }), SCError::None) << compiler->LastFailure();
    })) << PrintUnit(unit);
    SCInst* const copy = reader->GetSrcDef(k);
    ASSERT_NE(copy, read) << PrintUnit(unit);
    EXPECT_EQ(copy->DstType(), read->DstType());
    SCInst* const reload = copy->GetSrcDef(1);
    ASSERT_TRUE(reload && reload != load && reload->Opcode() == load->Opcode()) << PrintUnit(unit);
    EXPECT_EQ(reload->GetSrcDef(1), load->GetSrcDef(1));
    EXPECT_EQ(GroupFirst(copy), reload);
    EXPECT_TRUE(HasFlaggedEntry(reload)) << "the load's group opens the reading clause";
    EXPECT_FALSE(HasFlaggedEntry(GroupFirst(reader)));
    EXPECT_EQ(GroupLast(reload)->Next(), GroupFirst(reader));
  }
}

// A spilled value computed from a constant-cache read, read again at the end of its block: the copy made before the
// far reader reads copies of the constant read and of its window, placed with it, and opens a clause.
TEST(EarlierAllocation, ACopyOfAValueOfConstantsBringsItsConstantReadsAlong) {
  const std::vector<u32> program = earlier::FlowProgram();
  TestCompiler compiler(1, SCStage::Vertex);
  compiler.clientState[u32(SCClientStateWord::RegisterPool)] = kRegisterPool;
  ASSERT_EQ(compiler.RunThrough(program, "LeaveSsa"), SCError::None) << compiler->LastFailure();
  SCShaderUnit& unit = compiler->Unit();
  const auto [value, k] = FindReader(
      unit, [](SCInst& inst, SCInst& read) { return IsConstantCacheRead(inst, read) && !inst.HasExtraSrc(); });
  ASSERT_TRUE(value) << PrintUnit(unit);
  SCInst* const read = value->GetSrcDef(k);
  value->Set(InstFlag::Rematerialisable);
  // The far reader: a copy of the value at the end of its block, which the first export takes instead.
  SCInst* const reader = SCCreateInst(unit, IrOp::Mov);
  reader->SetDstToOwnTemp();
  reader->mask = value->mask;
  reader->SetOperandFrom(1, {.regNum = value->Dst().regNum, .regType = value->DstType()});
  reader->SetSrcDef(1, value);
  reader->SetSwizzle(1, Swizzle::IdentityOn(value->WrittenChannels()));
  SCBlock* const block = value->Block();
  block->InsertBefore(block->EndMarker(), reader);
  unit.classic.temporaries = unit.classic.registerCount = 0;
  for (const SCBlock* const b : unit.Blocks()) {
    for (const SCInst* const inst : b->Insts()) {
      if (inst->IsFlaggedTypeDst() && inst->Dst().regNum >= 0) {
        unit.classic.registerCount = std::max(unit.classic.registerCount, u32(inst->Dst().regNum) + 1);
      }
    }
  }
  unit.classic.temporaries = unit.classic.registerCount;
  ASSERT_EQ(compiler->Try([&] {
    SCArena arena(*compiler);
    SCBitVector spilled(arena, unit.classic.registerCount);
    spilled.Set(u32(value->Dst().regNum));
    InsertSpillCode(unit, spilled, {});
  }),
            SCError::None)
      << compiler->LastFailure() << PrintUnit(unit);
  SCInst* const copy = reader->GetSrcDef(1);
  ASSERT_TRUE(copy && copy->Has(InstFlag::SpillCopy)) << PrintUnit(unit);
  SCInst* const ownRead = copy->GetSrcDef(k);
  ASSERT_TRUE(ownRead && ownRead != read && ownRead->DstType() == RegType::Kc) << PrintUnit(unit);
  EXPECT_EQ(ownRead->ConstantCache().index, read->ConstantCache().index);
  EXPECT_NE(ownRead->GetSrcDef(1), read->GetSrcDef(1));
  EXPECT_TRUE(IsBefore(ownRead, copy));
  EXPECT_TRUE(copy->Has(InstFlag::GroupStart) || GroupFirst(copy)->Has(InstFlag::GroupStart)) << PrintUnit(unit);
}

}  // namespace
}  // namespace qor::sc
