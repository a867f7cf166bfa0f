// The register allocator, on random programs that are run before and after it, and on hand-written special cases.
#include <gmock/gmock.h>

#include <set>

#include "compiler/backend/calls/call_graph.h"
#include "compiler/backend/calls/compile_hooks.h"
#include "compiler/backend/regalloc/checker/checker.h"
#include "compiler/backend/regalloc/copies.h"
#include "compiler/backend/regalloc/liveness.h"
#include "compiler/backend/regalloc/merge/merge_pairs.h"
#include "compiler/backend/regalloc/parallel_moves.h"
#include "compiler/backend/regalloc/reg_file.h"
#include "compiler/backend/regalloc/steps.h"
#include "compiler/machine/ir/source_positions.h"
#include "compiler/machine/ir/user_data_id.h"
#include "compiler/machine/result/result_builder.h"
#include "tests/compiler/backend/regalloc/clause_check.h"
#include "tests/compiler/backend/regalloc/random_program.h"
#include "tests/support/wave_interpreter.h"

namespace qor::sc {
namespace {

using enum MachineOp;
using test::MachineIrFixture;
using test::RandomProgram;

// Why it failed, or nothing.
std::string Allocate(MachineIrFixture& f) {
  if (f.compiler->Try([&] { AllocateRegisters(f.cfg); }) != SCError::None) {
    return std::string(f.compiler->LastFailure()) + "\n" + PrintMachineIr(f.cfg);
  }
  return VerifyMachineIr(f.cfg, MachineIrForm::Allocated);
}

std::vector<SCMachineInst*> Encoded(const SCMachineBlock* block, MachineOp opcode) {
  std::vector<SCMachineInst*> found;
  for (SCMachineInst* inst : block->Insts()) {
    if (inst->Is(opcode) && !inst->Has(MachineInstFlag::Elidable)) found.push_back(inst);
  }
  return found;
}

void Store(MachineIrFixture& f, MachineSrc value) {
  AtByteOffset(f.b.Emit(BufferStoreDword, 0, 0, value, 0))->SetKept();
}

TEST(RegisterAllocation, RandomProgramsKeepTheirResults) {
  for (u32 seed = 0; seed < 300 && !HasFailure(); ++seed) {
    SCOPED_TRACE(seed);
    RandomProgram program(seed, {.depth = 1 + seed % 3});
    if (seed % 2) program.compiler->Options().Clear(Option::CoalesceRegisters);
    if (seed % 5 == 0) program.compiler->Options().Clear(Option::CopyHints);
    if (seed % 3 == 0) program.compiler->Options().Set(Option::Xnack);
    const u64 exec = seed % 7 < 4 ? ~u64{0} : 0x8000000100000136;
    const auto expected = program.Run(exec);
    ASSERT_EQ(Allocate(program), "");
    ASSERT_TRUE(program.Run(exec) == expected) << PrintMachineIr(program.cfg);
    if (seed % 3 == 0) {
      ASSERT_EQ(test::FindClauseFault(program.cfg), "") << PrintMachineIr(program.cfg);
    }
    EXPECT_EQ(program.cfg.scratchDescriptorInput, nullptr);
    EXPECT_THAT(Encoded(program.entry, SLoadDwordx), testing::IsEmpty());
  }
}

// One past the highest register of the file that the allocated program names.
u32 RegistersNamed(const SCCfg& cfg, RegFile file) {
  u32 end = 0;
  const auto note = [&](SCMachineSrcSlot slot) {
    if (slot.operand && slot.operand->kind == PhysicalKind(file)) end = std::max(end, slot.FirstReg() + slot.Dwords());
  };
  for (const SCMachineBlock* block : cfg.Blocks()) {
    for (const SCMachineInst* inst : block->Insts()) {
      for (const SCMachineSrcSlot& src : inst->Srcs()) note(src);
      for (SCMachineOperand* dst : inst->Dsts()) note(MachineSrc(dst).slot);
    }
  }
  return end;
}

// Merging copies keeps the results in every mode that the client may ask for, and a compute shader that asks for the
// fewest registers keeps its number of waves.
TEST(RegisterAllocation, CopiesMergeWithinTheRegistersThatTheClientAllows) {
  for (u32 seed = 0; seed < 60; ++seed) {
    SCOPED_TRACE(seed);
    for (const SCAllocatorMode request :
         {SCAllocatorMode::Default, SCAllocatorMode::FewestRegisters, SCAllocatorMode::FewestCopies}) {
      const auto allocate = [&](bool mergeCopies) {
        RandomProgram program(seed, {.depth = 1 + seed % 3, .generation = 13 + seed % 4});
        program.compiler.chip.tuning.allocatorMode = request;
        if (!mergeCopies) program.compiler->Options().Clear(Option::CoalesceRegisters);
        const auto expected = program.Run(~u64{0});
        EXPECT_EQ(Allocate(program), "");
        EXPECT_TRUE(program.Run(~u64{0}) == expected) << PrintMachineIr(program.cfg);
        const u32 vgprs = RegistersNamed(program.cfg, RegFile::Vector);
        return std::pair(vgprs, program.isa.GetWavesForVgprs(vgprs));
      };
      const auto [colored, coloredWaves] = allocate(false);
      const auto [merged, mergedWaves] = allocate(true);
      if (request == SCAllocatorMode::FewestRegisters) {
        EXPECT_GE(mergedWaves, coloredWaves) << merged << " VGPRs, against " << colored << " without merging";
      }
    }
  }
}

// The registers that merging copies may move values to, for the registers c that the colouring took: a tenth more
// and at least twelve by default, c with the fewest registers, the waves of c counted in a file of 256 registers
// (quads of VGPRs, octets of SGPRs twice over) for the same occupancy, and the whole limit for the fewest copies.
TEST(RegisterAllocation, CopiesMergeWithinTheTargetOfTheMode) {
  MachineIrFixture f;
  f.compiler->Options().Clear(Option::AllocateForOccupancy);
  SCShaderResultBuilder builder(*f.compiler);
  builder.vgprLimit = 200;
  f.compiler->shader.builder = &builder;
  SCLatePass pass(f.cfg);
  struct Case {
    RegFile file;
    AllocationMode mode;
    u32 used;
    u32 target;  // 0: the limit.
  };
  const Case cases[] = {
      {RegFile::Vector, AllocationMode::SomeMore, 20, 32},
      {RegFile::Vector, AllocationMode::SomeMore, 150, 165},
      {RegFile::Vector, AllocationMode::SomeMore, 190, 0},
      {RegFile::Vector, AllocationMode::NoMore, 20, 20},
      {RegFile::Vector, AllocationMode::SameOccupancy, 20, 24},
      {RegFile::Vector, AllocationMode::SameOccupancy, 41, 48},
      {RegFile::Vector, AllocationMode::All, 20, 0},
      {RegFile::Scalar, AllocationMode::SameOccupancy, 10, 64},
      {RegFile::Scalar, AllocationMode::SomeMore, 10, 22},
      {RegFile::Scalar, AllocationMode::NoMore, 10, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(u32(c.file)) + " " + std::to_string(u32(c.mode)) + " " + std::to_string(c.used));
    pass.file = c.file;
    SCLateFileState& state = pass.State();
    state.usedRegs.ClearAll();
    state.usedRegs.Set(c.used - 1);
    pass.mode = AllocationMode::All;
    const u32 limit = GetRecolorTarget(pass);
    EXPECT_EQ(limit, c.file == RegFile::Vector ? 200 - state.reserved : state.regCount - state.reserved);
    pass.mode = c.mode;
    EXPECT_EQ(GetRecolorTarget(pass), c.target == 0 ? limit : std::min(c.target, limit));
  }
}

// Once the merged colours are written back, the registers that the file counts as used are those that hold a value,
// that an operand names or that the function's calls write: a register that merging emptied is not counted, so the
// same-occupancy mode sees the registers that the merged program takes.
TEST(RegisterAllocation, MergingCopiesCountsOnlyTheRegistersThatStillHoldAValue) {
  bool mergingEmptiesSome = false;
  for (u32 seed = 0; seed < 80 && !HasFailure(); ++seed) {
    SCOPED_TRACE(seed);
    RandomProgram program(seed, {.depth = 1 + seed % 3});
    SCLatePass pass(program.cfg);
    PrepareAllocation(pass);
    SetUpConstraints(pass);
    pass.function = pass.functions[0];
    PrecolorInterface(pass);
    for (const RegFile file : kRegFiles) {
      pass.file = file;
      RenumberFile(pass);
      ComputeGlobalLiveness(pass);
      const u32 pressure = ScanConflicts(pass, DeadCodeRemoval::All);
      ASSERT_TRUE(AssignRegisters(pass, {pressure}).succeeded);
      SCLateFileState& state = pass.State();
      const SCBitVector before(pass.arena, state.usedRegs);
      MergePairs(pass);

      std::set<u32> held;
      for (u32 dword = pass.Numbering().firstReg; dword < pass.Numbering().nextReg; ++dword) {
        if (state.assignment[dword].IsValid()) held.insert(u32(state.assignment[dword].reg));
      }
      for (const SCMachineBlock* block : program.cfg.Blocks()) {
        for (const SCMachineInst* inst : block->Insts()) {
          const auto note = [&](SCMachineSrcSlot slot) {
            if (!slot.operand || slot.operand->kind != PhysicalKind(file)) return;
            for (u32 k = 0; k < slot.Dwords(); ++k) held.insert(slot.FirstReg() + k);
          };
          for (const SCMachineSrcSlot& src : inst->Srcs()) note(src);
          for (SCMachineOperand* dst : inst->Dsts()) note(MachineSrc(dst).slot);
        }
      }
      const SCFunctionInterface& interface = pass.function->Interface();
      const SCBitVector& written = file == RegFile::Scalar ? interface.writtenScalar : interface.writtenVector;
      for (u32 reg : state.usedRegs) {
        EXPECT_TRUE(held.contains(reg) || (reg < written.size() && written.Test(reg)))
            << "register " << reg << " of file " << u32(file) << "\n"
            << PrintMachineIr(program.cfg);
      }
      for (u32 reg : before) mergingEmptiesSome |= !state.usedRegs.Test(reg);
    }
  }
  EXPECT_TRUE(mergingEmptiesSome);
}

// A move whose record steers no partner towards its register is no copy to merge, nor is one that the preparation
// marks as a copy that must stay one, nor a move of a value that such an instruction defines: each keeps the registers
// that the colouring gave it, where merging would have put some moves' two sides together.
TEST(RegisterAllocation, MarkedMovesAreNotMerged) {
  enum class Mark { None, NoAffinity, KeptCopy, SourceOfAKeptCopy };
  bool mergingMovesSome = false;
  for (u32 seed = 0; seed < 40 && !HasFailure(); ++seed) {
    SCOPED_TRACE(seed);
    // The moves of VGPRs whose two sides end in one register.
    const auto agreeingMoves = [&](bool mergeCopies, Mark mark) {
      RandomProgram program(seed, {.depth = 1 + seed % 3});
      if (!mergeCopies) program.compiler->Options().Clear(Option::CoalesceRegisters);
      SCLatePass pass(program.cfg);
      PrepareAllocation(pass);
      SetUpConstraints(pass);
      std::vector<SCMachineInst*> moves;
      for (SCMachineBlock* block : program.cfg.Blocks()) {
        for (SCMachineInst* inst : block->Insts()) {
          if (inst->Is(VMovB32) && IsPlainMove(*inst) && inst->GetDst()->kind == VirtualKind(RegFile::Vector))
            moves.push_back(inst);
        }
      }
      for (SCMachineInst* move : moves) {
        SCMachineInst* const source = move->GetSrcDef(0);
        if (mark == Mark::NoAffinity) LateInfo(move).flags.Set(LateInstFlag::NoAffinity);
        if (mark == Mark::KeptCopy) move->flags.Set(MachineInstFlag::Flag4);
        if (mark == Mark::SourceOfAKeptCopy && source) source->flags.Set(MachineInstFlag::Flag4);
      }
      AllocateFunctions(pass);
      u32 agreeing = 0;
      for (const SCMachineInst* move : moves) {
        const SCMachineSrcSlot from = move->GetSrcSlot(0);
        agreeing += move->IsLinked() && from.operand->kind == OperandKind::Vgpr &&
                    move->GetDst()->kind == OperandKind::Vgpr &&
                    from.FirstReg() == MachineSrc(move->GetDst()).slot.FirstReg();
      }
      return agreeing;
    };
    const u32 colored = agreeingMoves(false, Mark::None);
    for (const Mark mark : {Mark::NoAffinity, Mark::KeptCopy, Mark::SourceOfAKeptCopy}) {
      EXPECT_LE(agreeingMoves(true, mark), colored) << int(mark);
    }
    mergingMovesSome |= agreeingMoves(true, Mark::None) > colored;
  }
  EXPECT_TRUE(mergingMovesSome);
}

// The copies that carry values into a phi must stay copies, and a phi that takes them in passes that on to a move of
// its result: over many programs, merging leaves no more of either with one register on both sides than the colouring
// did (it may move some sides while it merges others), where it brings the two sides of other moves together.
TEST(RegisterAllocation, CopiesIntoAPhiAndMovesOfItsResultAreNotMerged) {
  struct Agreeing {
    u32 phiCopies = 0, movesOfPhis = 0, otherMoves = 0;
  };
  Agreeing colored, merged;
  u32 phiCopies = 0, movesOfPhis = 0;
  for (u32 seed = 0; seed < 60 && !HasFailure(); ++seed) {
    SCOPED_TRACE(seed);
    const auto agreeing = [&](bool mergeCopies) {
      RandomProgram program(seed, {.depth = 1 + seed % 3});
      if (!mergeCopies) program.compiler->Options().Clear(Option::CoalesceRegisters);
      // Every vector phi's readers read a move of it instead.
      std::map<const SCMachineOperand*, SCMachineOperand*> moved;
      for (SCMachineBlock* block : program.cfg.Blocks()) {
        for (SCMachineInst* inst : block->Insts().Early()) {
          if (!inst->IsPhi() || inst->GetDst()->kind != VirtualKind(RegFile::Vector)) continue;
          moved[inst->GetDst()] = MachineBuilder::AfterPhis(block).Emit(VMovB32, inst)->GetDst();
        }
      }
      for (SCMachineBlock* block : program.cfg.Blocks()) {
        for (SCMachineInst* inst : block->Insts()) {
          for (SCMachineSrcSlot& src : inst->Srcs()) {
            const auto it = moved.find(src.operand);
            if (it != moved.end() && it->second->def != inst) src.operand = it->second;
          }
        }
      }
      SCLatePass pass(program.cfg);
      PrepareAllocation(pass);
      SetUpConstraints(pass);
      // The two sides of each: a copy into a phi joins the value that it copies with the phi's result.
      using Sides = std::pair<const SCMachineOperand*, const SCMachineOperand*>;
      std::vector<Sides> copies, ofPhis, others;
      for (SCMachineBlock* block : program.cfg.Blocks()) {
        for (SCMachineInst* inst : block->Insts()) {
          if (!inst->Is(VMovB32) || !IsPlainMove(*inst) || !inst->GetSrcSlot(0).operand) continue;
          const SCMachineInst* const source = inst->GetSrcDef(0);
          const SCMachineOperand* const from = inst->GetSrcSlot(0).operand;
          if (const SCMachineInst* const phi = LateInfo(inst).feedsPhi) {
            copies.push_back({from, phi->GetDst()});
          } else if (inst->GetDst()->kind == VirtualKind(RegFile::Vector)) {
            (source && source->IsPhi() ? ofPhis : others).push_back({from, inst->GetDst()});
          }
        }
      }
      AllocateFunctions(pass);
      const auto count = [](const std::vector<Sides>& pairs) {
        return u32(std::ranges::count_if(pairs, [](const Sides& sides) {
          return sides.first->kind == OperandKind::Vgpr && sides.second->kind == OperandKind::Vgpr &&
                 sides.first->reg == sides.second->reg;
        }));
      };
      if (mergeCopies) {
        phiCopies += u32(copies.size());
        movesOfPhis += u32(ofPhis.size());
      }
      return Agreeing{count(copies), count(ofPhis), count(others)};
    };
    for (const bool mergeCopies : {false, true}) {
      const Agreeing one = agreeing(mergeCopies);
      Agreeing& sum = mergeCopies ? merged : colored;
      sum.phiCopies += one.phiCopies;
      sum.movesOfPhis += one.movesOfPhis;
      sum.otherMoves += one.otherMoves;
    }
  }
  EXPECT_LE(merged.phiCopies, colored.phiCopies);
  EXPECT_LE(merged.movesOfPhis, colored.movesOfPhis);
  EXPECT_GT(merged.otherMoves, colored.otherMoves);
  EXPECT_GT(phiCopies, 100u);
  EXPECT_GT(movesOfPhis, 100u);
}

// Sends every scalar sum through a lane of a VGPR, anew for each reader.
void SpillSumsToLanes(SCLatePass& pass) {
  const auto mark = [](SCMachineInst* inst) {
    inst->flags.Set(MachineInstFlag::WritesInactiveLanes);
    SCLateInstInfo::Create(inst).spillRecord = SCSpillRecord{0};
    return inst;
  };
  std::map<const SCMachineOperand*, SCMachineInst*> spills;
  for (SCMachineBlock* block : pass.cfg.Blocks()) {
    for (SCMachineInst* inst : block->Insts().Early()) {
      for (SCMachineSrcSlot& src : inst->Srcs()) {
        if (!spills.contains(src.operand)) continue;
        MachineBuilder b = MachineBuilder::Before(LateInfo(inst).feedsPhi ? GetEdgeCodeStart(block) : inst);
        src.operand = mark(b.Emit(VReadlaneB32, spills[src.operand], 0))->GetDst();
      }
      if (inst->Is(SAddU32)) spills[inst->GetDst()] = mark(MachineBuilder::After(inst).Emit(VWritelaneB32, inst, 0));
    }
  }
  pass.files.scalar.spilled = true;
}

TEST(RegisterAllocation, LaneSpillsAndWaitingLanesKeepOutOfEachOthersWay) {
  for (u32 seed = 0; seed < 200 && !HasFailure(); ++seed) {
    SCOPED_TRACE(seed);
    RandomProgram program(seed, {.scalarVariables = 1 + seed % 4, .depth = 1 + seed % 3});
    program.compiler->Options().Clear(Option::CompactSpillSlots);
    const auto expected = program.Run(~u64{0});
    SCLatePass pass(program.cfg);
    PrepareAllocation(pass);
    const SCAllocationChecker checker(pass);
    for (auto step : {SetUpConstraints, SpillSumsToLanes, AllocateFunctions, PlaceSetupRegisters, ExpandCopies})
      step(pass);
    ASSERT_EQ(checker.FindFault(), "") << PrintMachineIr(program.cfg);
    ASSERT_TRUE(program.Run(~u64{0}) == expected) << PrintMachineIr(program.cfg);
  }
}

TEST(RegisterAllocation, FailsWhenAFileIsFullAndMayNotSpill) {
  RandomProgram program(1, {.vectorVariables = 300, .depth = 0});
  program.compiler->Options().Clear(Option::RegisterSpilling);
  EXPECT_EQ(program.compiler->Try([&] { AllocateRegisters(program.cfg); }), SCError::OutOfRegisters);
  EXPECT_THAT(std::string(program.compiler->LastFailure()), testing::HasSubstr("vector registers there are"));
}

TEST(RegisterAllocation, SplitsTuplesThatFragmentTheFile) {
  for (const bool splits : {false, true}) {
    MachineIrFixture f;
    f.compiler.chip.vgprLimit = 8;
    f.compiler->Options().Clear(Option::RegisterSpilling);
    if (splits) f.compiler->Options().Set(Option::SplitWideVgprs);
    std::vector<SCMachineInst*> loads;
    for (u32 i = 0; i < 3; ++i)
      loads.push_back(AtByteOffset(f.b.EmitTo(MachineReg::NewVgpr(16), BufferLoadDwordx4, 0, 0, 0)));
    for (SCMachineInst* load : loads) Store(f, Dword(load, 2));
    EXPECT_EQ(Allocate(f).empty(), splits);
  }
}

// A wide value is cut into copies only where its readers take the same or disjoint parts of it and none takes all; a
// reader of a part of a dword keeps its place in the dword.
TEST(RegisterAllocation, SplitsWideValuesThatAreReadInParts) {
  struct Read {
    u32 offset, size;
  };
  struct Case {
    const char* name;
    u32 dwords;
    std::vector<Read> reads;
    u32 copies;
  };
  for (const Case& each :
       {Case{"halves", 4, {{0, 8}, {8, 8}, {8, 8}}, 2}, Case{"whole", 2, {{0, 8}}, 0},
        Case{"overlapping", 3, {{0, 8}, {4, 8}}, 0}, Case{"unread", 2, {}, 0}, Case{"bytes", 2, {{5, 1}, {4, 4}}, 1}}) {
    SCOPED_TRACE(each.name);
    MachineIrFixture f;
    constexpr std::array kLoads{BufferLoadDword, BufferLoadDwordx2, BufferLoadDwordx3, BufferLoadDwordx4};
    SCMachineInst* const wide = f.b.EmitTo(MachineReg::NewVgpr(4 * each.dwords), kLoads[each.dwords - 1], 0, 0, 0);
    wide->SetKept();
    std::vector<SCMachineInst*> readers;
    for (const Read& read : each.reads) {
      readers.push_back(f.b.Emit(VMovB32, Part(wide, read.offset, read.size)));
      Store(f, Lo(readers.back()));
    }
    SCLatePass pass(f.cfg);
    PrepareAllocation(pass);
    pass.function = pass.functions[0];
    pass.file = RegFile::Vector;
    SplitWideRegisters(pass);

    std::set<const SCMachineInst*> copies;
    for (u32 i = 0; i < readers.size(); ++i) {
      const SCMachineSrcSlot slot = readers[i]->GetSrcSlot(0);
      if (slot.operand->def == wide) continue;
      copies.insert(slot.operand->def);
      EXPECT_EQ(slot.offset, each.reads[i].offset % 4);
      EXPECT_EQ(slot.size, each.reads[i].size);
      EXPECT_EQ(slot.operand->def->GetSrcSlot(0).offset, each.reads[i].offset / 4 * 4);
    }
    EXPECT_EQ(copies.size(), each.copies);
  }
}

// A colouring starts from tables made afresh. One that keeps its assignment keeps every register given, and the dwords
// numbered since start unassigned; the conflicts are kept or made anew on their own.
TEST(RegisterAllocation, FileTablesStartAfreshOrKeepWhatWasAssigned) {
  MachineIrFixture f;
  SCLatePass pass(f.cfg);
  PrepareAllocation(pass);
  pass.function = pass.functions[0];
  pass.file = RegFile::Vector;
  SCRegNumbering& numbering = pass.Numbering();
  SCLateFileState& state = pass.State();
  numbering.firstReg = 1;
  numbering.nextReg = 3;
  ResetFileTables(pass);
  EXPECT_THAT(state.assignment, testing::ElementsAre(RegLocation::Of(0), RegLocation{}, RegLocation{}));
  state.assignment[2] = RegLocation::Of(7);
  state.conflicts.AddRange(1, 4, 1);

  ResetFileTables(pass, {.fresh = false, .newMatrix = false});
  EXPECT_THAT(state.assignment, testing::ElementsAre(RegLocation::Of(0), RegLocation{}, RegLocation::Of(7)));
  ASSERT_NE(state.conflicts.Row(1), nullptr);

  numbering.nextReg = 5;
  ResetFileTables(pass, {.fresh = false});
  EXPECT_THAT(state.assignment, testing::ElementsAre(RegLocation::Of(0), RegLocation{}, RegLocation::Of(7),
                                                     RegLocation{}, RegLocation{}));
  EXPECT_EQ(state.conflicts.Row(1), nullptr);

  ResetFileTables(pass);
  EXPECT_THAT(state.assignment,
              testing::ElementsAre(RegLocation::Of(0), RegLocation{}, RegLocation{}, RegLocation{}, RegLocation{}));
}

// Across blocks, a value is live where some path reads it before it is written. Where the wave falls from one arm of
// an if into the other with no lane on, a scalar is live along that edge too, and a vector value only where a
// whole-wave instruction touches it.
TEST(RegisterAllocation, LivenessFollowsTheWaveWhereItMustAndTheLanesElsewhere) {
  for (const RegFile file : kRegFiles) {
    SCOPED_TRACE(file == RegFile::Scalar ? "scalar" : "vector");
    const bool isScalar = file == RegFile::Scalar;
    MachineIrFixture f;
    const MachineIrFixture::Diamond diamond = f.NewDiamond();
    diamond.left->AddSecondaryEdge(diamond.right);
    const MachineOp move = isScalar ? SMovB32 : VMovB32;
    SCMachineInst* const kept = f.b.Emit(move, 1);
    SCMachineInst* const rightOnly = f.b.Emit(move, 2);
    SCMachineInst* const leftOnly = f.b.Emit(move, 3);
    SCMachineInst* const wholeWave = f.b.Emit(VMovB32, 4);
    MachineBuilder left = MachineBuilder::AtEnd(diamond.left);
    Store(f, left.Emit(VMovB32, leftOnly));
    MachineBuilder right = MachineBuilder::AtEnd(diamond.right);
    SCMachineInst* const local = right.Emit(move, 5);
    Store(f, right.Emit(VMovB32, right.Emit(isScalar ? SAddU32 : VAddU32, rightOnly, local)));
    SCMachineInst* const lane = right.Emit(VReadlaneB32, wholeWave, 0);
    lane->flags.Set(MachineInstFlag::WritesInactiveLanes);
    Store(f, right.Emit(VMovB32, lane));
    Store(f, MachineBuilder::AtEnd(f.exit).Emit(VMovB32, kept));

    SCLatePass pass(f.cfg);
    PrepareAllocation(pass);
    pass.function = pass.functions[0];
    pass.file = file;
    RenumberFile(pass);
    ComputeGlobalLiveness(pass);
    const auto liveIn = [](const SCMachineBlock* block, const SCMachineInst* value) {
      return LateInfo(block).liveIn->Contains(u32(value->GetDst()->reg));
    };
    const auto liveOut = [](const SCMachineBlock* block, const SCMachineInst* value) {
      return LateInfo(block).liveOut->Contains(u32(value->GetDst()->reg));
    };

    EXPECT_TRUE(liveIn(f.exit, kept));
    EXPECT_EQ(LateInfo(f.exit).liveIn->Count(), 1u);  // Only what it reads before it writes.
    EXPECT_TRUE(liveOut(diamond.left, kept));
    EXPECT_EQ(liveOut(diamond.left, rightOnly), isScalar);
    EXPECT_TRUE(isScalar || liveOut(diamond.left, wholeWave));
    EXPECT_TRUE(liveIn(diamond.right, rightOnly));
    EXPECT_TRUE(liveIn(diamond.left, leftOnly));
    EXPECT_FALSE(liveOut(diamond.left, leftOnly));
    EXPECT_FALSE(liveIn(diamond.right, leftOnly));
    EXPECT_FALSE(liveIn(diamond.join, rightOnly));
    for (const SCMachineBlock* block : {diamond.left, diamond.right, diamond.join, f.exit}) {
      EXPECT_FALSE(liveIn(block, local));
    }
    // A value read only in its own block is numbered after the globals, unless it was written in lanes switched off.
    const u32 globalEnd = pass.Numbering().globalEnd;
    EXPECT_GE(u32(local->GetDst()->reg), globalEnd);
    EXPECT_TRUE(!isScalar || u32(lane->GetDst()->reg) < globalEnd);
  }
}

// The registers that the hardware loads are live into the shader's entry block, read or not, and keep their own
// numbers; where a hardware register is written outside the entry block, also into each block that writes one. The
// other file's inputs are not the walk's. The walk leaves an entry in the table for every value that it numbered.
TEST(RegisterAllocation, HardwareInputsAreLiveWhereTheyAreLoaded) {
  for (const RegFile file : kRegFiles) {
    for (const bool elsewhere : {false, true}) {
      SCOPED_TRACE(testing::Message() << (file == RegFile::Scalar ? "scalar" : "vector") << " elsewhere " << elsewhere);
      const bool isScalar = file == RegFile::Scalar;
      const auto physical = [&](RegFile of, i32 reg, u32 size) {
        return of == RegFile::Scalar ? MachineReg::Sgpr(reg, size) : MachineReg::Vgpr(reg, size);
      };
      MachineIrFixture f;
      const MachineIrFixture::Diamond diamond = f.NewDiamond();
      f.Input(physical(file, 2, 8));  // Never read.
      f.Input(physical(isScalar ? RegFile::Vector : RegFile::Scalar, 5, 4));
      const SCMachineInst* read = f.Input(physical(file, 4, 4));
      Store(f, f.b.Emit(VMovB32, read));
      if (elsewhere) MachineBuilder::AtEnd(diamond.left).EmitTo(physical(file, 6, 4), SysInput)->SetKept();

      SCLatePass pass(f.cfg);
      PrepareAllocation(pass);
      ASSERT_EQ(pass.inputsEverywhere, elsewhere);
      pass.function = pass.functions[0];
      pass.file = file;
      RenumberFile(pass);
      pass.State().assignment[3] = RegLocation{};
      pass.Numbering().nextReg += 2;  // Values that the table does not cover yet get entries without a register.
      ComputeGlobalLiveness(pass);
      ASSERT_EQ(pass.State().assignment.size(), pass.Numbering().nextReg);
      EXPECT_EQ(pass.State().assignment.back(), RegLocation{});

      const SCRegSet& entry = *LateInfo(f.entry).liveIn;
      EXPECT_TRUE(entry.Contains(2) && entry.Contains(3) && entry.Contains(4));
      EXPECT_FALSE(entry.Contains(5));
      EXPECT_EQ(pass.State().assignment[3], RegLocation::Of(3));
      EXPECT_EQ(entry.Contains(6), elsewhere);
      EXPECT_EQ(LateInfo(diamond.left).liveIn->Contains(6), elsewhere);
      EXPECT_FALSE(LateInfo(diamond.right).liveIn->Contains(6));
      for (const SCMachineBlock* block : {diamond.left, diamond.right, diamond.join, f.exit}) {
        EXPECT_FALSE(LateInfo(block).liveIn->Contains(2));
      }
    }
  }
}

// Nothing is live out of the function's exit, even where a block follows it: the exit's live-in set holds only what it
// reads before it writes.
TEST(RegisterAllocation, NothingIsLiveOutOfTheFunctionsExit) {
  MachineIrFixture f;
  SCMachineInst* const before = f.b.Emit(VMovB32, 1);
  SCMachineInst* const atExit = f.b.Emit(VMovB32, 2);
  Store(f, MachineBuilder::AtEnd(f.exit).Emit(VMovB32, atExit));
  SCMachineBlock* const after = f.cfg.AppendBlock();
  after->region = f.function;
  f.exit->AddEdge(after);
  Store(f, MachineBuilder::AtEnd(after).Emit(VMovB32, before));

  SCLatePass pass(f.cfg);
  PrepareAllocation(pass);
  pass.function = pass.functions[0];
  pass.file = RegFile::Vector;
  RenumberFile(pass);
  ComputeGlobalLiveness(pass);
  const SCLateBlockInfo& exit = LateInfo(f.exit);
  EXPECT_TRUE(exit.liveIn->Contains(u32(atExit->GetDst()->reg)));
  EXPECT_EQ(exit.liveIn->Count(), 1u);
  EXPECT_TRUE(exit.liveOut->IsEmpty());
  EXPECT_TRUE(LateInfo(after).liveIn->Contains(u32(before->GetDst()->reg)));
}

TEST(LateCopies, MoveWholeDwordsAndPhiCopiesEndTheirPredecessorBeforeItsBranch) {
  MachineIrFixture f;
  const MachineIrFixture::Diamond diamond = f.NewDiamond();
  SCMachineInst* const wide = AtByteOffset(f.b.EmitTo(MachineReg::NewVgpr(8), BufferLoadDwordx2, 0, 0, 0));
  SCMachineInst* const scalar = f.b.EmitTo(MachineReg::NewSgpr(), SMovB32, 7);
  SCMachineInst* const jump = MachineBuilder::AtEnd(diamond.left).EmitVoid(SBranch, diamond.join);
  SCMachineInst* const plain = MachineBuilder::AtEnd(diamond.right).EmitTo(MachineReg::NewVgpr(), VMovB32, 1);
  SCMachineInst* const phi =
      MachineBuilder::AtEnd(diamond.join).EmitTo(MachineReg::NewVgpr(), Phi, Dword(wide, 1), plain);
  SCMachineInst* const widePhi = MachineBuilder::AtEnd(diamond.join).EmitTo(MachineReg::NewVgpr(8), Phi, wide, wide);
  AtByteOffset(MachineBuilder::AtEnd(diamond.join).EmitVoid(BufferStoreDword, 0, 0, phi, 0))->SetKept();
  AtByteOffset(MachineBuilder::AtEnd(diamond.join).EmitVoid(BufferStoreDwordx2, 0, 0, widePhi, 0))->SetKept();
  SCLatePass pass(f.cfg);
  PrepareAllocation(pass);

  const MachineBuilder at = MachineBuilder::After(scalar);
  SCMachineInst* const pair = EmitCopy(at, MachineReg::NewVgpr(8), Part(wide, 0, 8).slot);
  SCMachineInst* const high = EmitCopy(at, MachineReg::NewVgpr(), Part(wide, 6, 2).slot);
  SCMachineInst* const single = EmitCopy(at, MachineReg::NewSgpr(), Dword(scalar, 0).slot);
  EXPECT_TRUE(pair->Is(Merge));
  EXPECT_TRUE(high->Is(VMovB32));
  EXPECT_EQ(high->GetSrcSlot(0).offset, 4);
  EXPECT_EQ(high->GetSrcSlot(0).size, 4);
  EXPECT_TRUE(single->Is(SMovB32));
  // The merge is listed among those of its block, which become moves at the end; moves are not.
  EXPECT_THAT(LateInfo(f.entry).pinnedCopies, testing::Contains(pair));
  EXPECT_THAT(LateInfo(f.entry).pinnedCopies, testing::Not(testing::Contains(high)));

  pass.function = pass.functions[0];
  const SCRegNumbering before = pass.function->numbering.vector;
  const u32 nextCounted = f.compiler->counters.machineRegister[ToUnderlying(OperandKind::VirtualVgpr)];
  LowerPhi(pass, phi, CopyNumbering::Compiler);
  const SCMachineInst* const fromLeft = phi->GetSrcDef(0);
  const SCMachineInst* const fromRight = phi->GetSrcDef(1);
  ASSERT_EQ(fromLeft->Block(), diamond.left) << PrintMachineIr(f.cfg);
  ASSERT_EQ(fromRight->Block(), diamond.right) << PrintMachineIr(f.cfg);
  EXPECT_EQ(diamond.left->GetLastInst(), jump);
  EXPECT_EQ(jump->Prev(), fromLeft);
  EXPECT_EQ(diamond.right->GetLastInst(), fromRight);
  EXPECT_EQ(phi->GetSrcSlot(0).offset, 0);
  EXPECT_EQ(LateInfo(fromLeft).feedsPhi, phi);
  EXPECT_EQ(LateInfo(fromRight).feedsPhi, phi);
  // The copies made while constraints are set up are numbered by the compiler; those of the spilling walk by the
  // function, whose values that cross blocks then end past them.
  EXPECT_EQ(fromLeft->GetDstRegister(), i32(nextCounted));
  EXPECT_EQ(fromRight->GetDstRegister(), i32(nextCounted + 1));
  EXPECT_EQ(pass.function->numbering.vector.nextReg, before.nextReg);
  EXPECT_EQ(pass.function->numbering.vector.globalEnd, before.globalEnd);

  // A phi copy moves a dword as any copy does, and a wider value as a merge; each carries Flag4.
  LowerPhi(pass, widePhi, CopyNumbering::Function);
  EXPECT_EQ(widePhi->GetSrcDef(0)->GetDstRegister(), i32(before.nextReg));
  EXPECT_EQ(widePhi->GetSrcDef(1)->GetDstRegister(), i32(before.nextReg + 2));
  EXPECT_EQ(pass.function->numbering.vector.nextReg, before.nextReg + 4);
  EXPECT_EQ(pass.function->numbering.vector.globalEnd, before.nextReg + 4);
  for (const SCMachineInst* copy :
       std::initializer_list<const SCMachineInst*>{fromLeft, fromRight, widePhi->GetSrcDef(0), widePhi->GetSrcDef(1)}) {
    EXPECT_TRUE(copy->Is(copy->GetDst()->size > 4 ? Merge : VMovB32)) << PrintMachineInst(copy);
    EXPECT_TRUE(copy->Has(MachineInstFlag::Flag4)) << PrintMachineInst(copy);
  }

  // Each predecessor lists its copies in the order of the block; the first is where the code for the edge starts,
  // and a copy that has gone with its phi no longer counts.
  SCMachineInst* const wideFromLeft = widePhi->GetSrcDef(0);
  EXPECT_THAT(LateInfo(diamond.left).phiCopies, testing::ElementsAre(fromLeft, wideFromLeft));
  EXPECT_THAT(LateInfo(diamond.right).phiCopies, testing::ElementsAre(fromRight, widePhi->GetSrcDef(1)));
  EXPECT_EQ(GetEdgeCodeStart(diamond.left), fromLeft);
  EXPECT_EQ(GetEdgeCodeStart(diamond.right), fromRight);
  phi->GetSrcDef(0)->Unlink();
  EXPECT_EQ(GetEdgeCodeStart(diamond.left), wideFromLeft);
}

// A break jumps straight to its target, past the block that the graph sends the wave on through: the copy for that
// edge goes in front of the break, where the wave still passes. A block after a plain branch takes its own copy.
TEST(LateCopies, APhiCopyForTheEdgeBehindABreakGoesBeforeTheBreak) {
  for (const bool breaks : {false, true}) {
    SCOPED_TRACE(breaks ? "break" : "branch");
    MachineIrFixture f;
    const MachineIrFixture::Diamond diamond = f.NewDiamond();
    SCMachineBlock* const before = f.NewBlock();
    f.entry->RemoveEdge(diamond.left);
    f.entry->AddEdge(before);
    before->AddEdge(diamond.left);
    SCMachineInst* const mask = f.b.EmitTo(MachineReg::NewSgpr(8), SMovB64, 0);
    SCMachineInst* const value = f.b.EmitTo(MachineReg::NewVgpr(), VMovB32, 3);
    SCMachineInst* const branch = breaks ? MachineBuilder::AtEnd(before).Emit(Break, diamond.join, mask, kExecReg)
                                         : MachineBuilder::AtEnd(before).EmitVoid(SBranch, diamond.left);
    branch->SetKept();
    MachineBuilder join = MachineBuilder::AtEnd(diamond.join);
    SCMachineInst* const phi = join.EmitTo(MachineReg::NewVgpr(), Phi, value, value);
    AtByteOffset(join.EmitVoid(BufferStoreDword, 0, 0, phi, 0))->SetKept();
    SCLatePass pass(f.cfg);
    PrepareAllocation(pass);

    LowerPhi(pass, phi, CopyNumbering::Compiler);
    const SCMachineInst* const fromLeft = phi->GetSrcDef(0);
    ASSERT_EQ(fromLeft->Block(), breaks ? before : diamond.left) << PrintMachineIr(f.cfg);
    EXPECT_EQ(before->GetLastInst(), branch);
    EXPECT_TRUE(!breaks || branch->Prev() == fromLeft) << PrintMachineIr(f.cfg);
    EXPECT_EQ(phi->GetSrcDef(1)->Block(), diamond.right);
  }
}

// The phis of a block stand for its entry: a copy asked for in front of a phi, or between two, goes behind them all. A
// phi copy reads no more of a narrower source than there is: the dwords past its end belong to other values.
TEST(LateCopies, CopiesAtAPhiGoBehindThePhisAndAPhiCopyReadsNoMoreThanItsSource) {
  MachineIrFixture f;
  const MachineIrFixture::Diamond diamond = f.NewDiamond();
  SCMachineInst* const narrow = f.b.EmitTo(MachineReg::NewVgpr(), VMovB32, 3);
  SCMachineInst* const wide = AtByteOffset(f.b.EmitTo(MachineReg::NewVgpr(8), BufferLoadDwordx2, 0, 0, 0));
  MachineBuilder join = MachineBuilder::AtEnd(diamond.join);
  SCMachineInst* const first = join.EmitTo(MachineReg::NewVgpr(8), Phi, narrow, wide);
  SCMachineInst* const second = join.EmitTo(MachineReg::NewVgpr(), Phi, narrow, narrow);
  SCMachineInst* const store = AtByteOffset(join.EmitVoid(BufferStoreDwordx2, 0, 0, first, 0));
  store->SetKept();
  SCLatePass pass(f.cfg);
  PrepareAllocation(pass);

  for (const MachineBuilder at :
       {MachineBuilder::Before(first), MachineBuilder::After(first), MachineBuilder::Before(second)}) {
    const SCMachineInst* const copy = EmitCopy(at, pass.NewRegister(RegFile::Vector, 4), Dword(second, 0).slot);
    EXPECT_EQ(copy->Prev(), second) << PrintMachineIr(f.cfg);
  }
  const SCMachineInst* const result = IsolateDestination(pass, MachineBuilder::After(first), first, 0);
  EXPECT_EQ(result->Prev(), second) << PrintMachineIr(f.cfg);
  EXPECT_EQ(store->GetSrcDef(2), result);

  LowerPhi(pass, first, CopyNumbering::Compiler);
  const SCMachineInst* const fromLeft = first->GetSrcDef(0);
  const SCMachineInst* const fromRight = first->GetSrcDef(1);
  EXPECT_EQ(fromLeft->GetDst()->size, 8);
  EXPECT_EQ(fromLeft->GetSrcSlot(0).size, 4);
  EXPECT_EQ(fromLeft->GetSrcDef(0), narrow);
  EXPECT_EQ(fromRight->GetSrcSlot(0).size, 8);
}

// The pairs that long branches into a block write are joined in a phi of the block, kept though nothing reads it, whose
// register the branches then write as phi copies would; a predecessor without such a branch gives zero. The register
// is none that a value live across the branch holds.
TEST(LateCopies, LongBranchesIntoABlockWriteTheRegisterOfAPhiThere) {
  MachineIrFixture f;
  const MachineIrFixture::Diamond diamond = f.NewDiamond();
  std::vector<SCMachineInst*> scalars;
  for (u32 i = 0; i < 6; ++i) scalars.push_back(f.b.EmitTo(MachineReg::NewSgpr(), SMovB32, 10 + i));
  SCMachineInst* const jump = MachineBuilder::AtEnd(diamond.left).EmitVoid(SBranch, diamond.join);
  jump->SetNewDst(0, OperandKind::VirtualSgpr, 8);
  MachineBuilder join = MachineBuilder::AtEnd(diamond.join);
  for (SCMachineInst* scalar : scalars)
    AtByteOffset(join.Emit(BufferStoreDword, 0, 0, join.Emit(VMovB32, scalar), 0))->SetKept();
  SCLatePass pass(f.cfg);
  PrepareAllocation(pass);

  EXPECT_EQ(JoinBranchValues(pass, diamond.left), nullptr);
  EXPECT_EQ(JoinBranchValues(pass, f.exit), nullptr);
  SCMachineInst* const phi = JoinBranchValues(pass, diamond.join);
  ASSERT_NE(phi, nullptr);
  EXPECT_EQ(phi, diamond.join->GetFirstInst());
  EXPECT_EQ(phi->GetDstKind(), OperandKind::VirtualSgpr);
  EXPECT_EQ(phi->GetDst()->size, 8);
  ASSERT_EQ(phi->GetNumSrcSlots(), 2);
  EXPECT_EQ(phi->GetSrcSlot(0).operand, jump->GetDst());
  EXPECT_TRUE(phi->GetSrc(1)->IsImmediate() && phi->GetSrc(1)->value == 0 && phi->GetSrcSlot(1).size == 8);
  EXPECT_EQ(LateInfo(jump).feedsPhi, phi);
  EXPECT_TRUE(LateInfo(jump).Has(LateInstFlag::Unassigned));
  EXPECT_TRUE(LateInfo(phi).Has(LateInstFlag::Registered) && LateInfo(phi).Has(LateInstFlag::NoAffinity));

  // The whole allocation: both arms jump far to the join, and write one pair, which no value live across them holds.
  // The phi has served once the branches have their register.
  MachineIrFixture g;
  const MachineIrFixture::Diamond other = g.NewDiamond();
  std::vector<SCMachineInst*> live;
  for (u32 i = 0; i < 6; ++i) live.push_back(g.b.EmitTo(MachineReg::NewSgpr(), SMovB32, 10 + i));
  std::vector<SCMachineInst*> jumps;
  for (SCMachineBlock* arm : {other.left, other.right}) {
    jumps.push_back(MachineBuilder::AtEnd(arm).EmitVoid(SBranch, other.join));
    jumps.back()->SetNewDst(0, OperandKind::VirtualSgpr, 8);
  }
  MachineBuilder end = MachineBuilder::AtEnd(other.join);
  for (SCMachineInst* value : live)
    AtByteOffset(end.Emit(BufferStoreDword, 0, 0, end.Emit(VMovB32, value), 0))->SetKept();
  ASSERT_EQ(Allocate(g), "");
  EXPECT_FALSE(other.join->GetFirstInst()->IsPhi()) << PrintMachineIr(g.cfg);
  const i32 pair = jumps[0]->GetDstRegister();
  for (const SCMachineInst* jump : jumps) {
    EXPECT_EQ(jump->GetDstKind(), OperandKind::Sgpr);
    EXPECT_EQ(jump->GetDstRegister(), pair) << PrintMachineIr(g.cfg);
  }
  for (const SCMachineInst* value : live) {
    const i32 reg = value->GetDstRegister();
    EXPECT_TRUE(reg < pair || reg > pair + 1) << PrintMachineIr(g.cfg);
  }
}

// A tie makes two fresh values that live only across the instruction: a copy of the source before it, which it
// reads, and its own result, which a copy after it hands to the old readers. A tie to zeros reads a merge of zeros,
// pinned, as a last source.
TEST(LateCopies, TiesReadAndWriteFreshValuesAroundTheInstruction) {
  MachineIrFixture f;
  SCMachineInst* const data = f.b.EmitTo(MachineReg::NewVgpr(), VMovB32, 5);
  SCMachineInst* const atomic = AtByteOffset(f.b.EmitTo(MachineReg::NewVgpr(), BufferAtomicF32, f.Input(), 0, data, 0));
  SCMachineInst* const load = AtByteOffset(f.b.EmitTo(MachineReg::NewVgpr(12), BufferLoadDwordx3, f.Input(), 0, 0));
  SCMachineInst* const reader = f.b.Emit(VAddU32, atomic, Dword(load, 2));
  SCMachineInst* const scalar = f.b.EmitTo(MachineReg::NewSgpr(), SMovB32, 2);
  SCMachineInst* const mac = f.b.EmitTo(MachineReg::NewVgpr(), VMacF32, data, data, scalar);
  Store(f, mac);
  SCLatePass pass(f.cfg);
  PrepareAllocation(pass);

  constexpr u32 kData = memory_src::kData;
  const SCMachineOperand* const oldResult = atomic->GetDst();
  TieDestinationToSource(pass, atomic, kData);
  const SCMachineInst* const before = atomic->GetSrcDef(kData);
  ASSERT_EQ(before, atomic->Prev());
  EXPECT_TRUE(before->Is(VMovB32));
  EXPECT_EQ(before->GetSrcDef(0), data);
  const SCMachineInst* const after = atomic->Next();
  EXPECT_EQ(after->GetDst(), oldResult);
  EXPECT_EQ(after->GetSrcSlot(0).operand, atomic->GetDst());
  EXPECT_NE(atomic->GetDst(), oldResult);
  EXPECT_EQ(LateInfo(atomic).dsts[0].constraint, DstConstraint::MustTie);
  EXPECT_EQ(LateInfo(atomic).dsts[0].tiedSrc, kData);
  EXPECT_EQ(reader->GetSrcDef(0), after);

  // A tied source of the other file is copied into the result's file, whose register it is to share.
  TieDestinationToSource(pass, mac, 2);
  const SCMachineInst* const addend = mac->GetSrcDef(2);
  EXPECT_TRUE(addend->Is(VMovB32));
  EXPECT_TRUE(IsInFile(addend->GetDst(), RegFile::Vector));
  EXPECT_EQ(addend->GetSrcDef(0), scalar);

  const u32 sources = load->GetNumSrcSlots();
  TieToZeroTuple(pass, load);
  ASSERT_EQ(load->GetNumSrcSlots(), sources + 1);
  const SCMachineInst* const zeros = load->GetSrcDef(sources);
  ASSERT_EQ(zeros, load->Prev());
  EXPECT_TRUE(zeros->Is(Merge));
  EXPECT_EQ(zeros->GetDst()->size, 12);
  ASSERT_EQ(zeros->GetNumSrcSlots(), 3);
  for (const SCMachineSrcSlot& zero : zeros->Srcs())
    EXPECT_TRUE(zero.operand->IsImmediate() && zero.operand->value == 0);
  EXPECT_TRUE(LateInfo(zeros).Has(LateInstFlag::Pinned));
  EXPECT_EQ(LateInfo(load).dsts[0].constraint, DstConstraint::MustTie);
  EXPECT_EQ(LateInfo(load).dsts[0].tiedSrc, sources);
  EXPECT_TRUE(load->Next()->Is(Merge));
  EXPECT_EQ(reader->GetSrcDef(1), load->Next());
}

// A result that must share the register of a source that is coloured in another file has nothing to share and takes a
// free register; one tied to a source of its own file takes that source's register.
TEST(RegisterAllocation, ATieToASourceOfAnotherFileBindsNothing) {
  MachineIrFixture f;
  SCMachineInst* const scalar = f.b.EmitTo(MachineReg::NewSgpr(), SMovB32, 5);
  SCMachineInst* const vector = f.b.EmitTo(MachineReg::NewVgpr(), VMovB32, 7);
  SCMachineInst* const across = f.b.EmitTo(MachineReg::NewVgpr(), VAddU32, scalar, vector);
  SCMachineInst* const within = f.b.EmitTo(MachineReg::NewVgpr(), VAddU32, scalar, vector);
  Store(f, f.b.Emit(VAddU32, across, within));
  SCLatePass pass(f.cfg);
  PrepareAllocation(pass);
  SetUpConstraints(pass);
  for (const auto& [inst, src] : {std::pair{across, 0u}, {within, 1u}}) {
    LateInfo(inst).dsts[0].MustTie(src);
    LateInfo(inst).flags.Set(LateInstFlag::TiedDestination);
  }
  ASSERT_EQ(f.compiler->Try([&] { AllocateFunctions(pass); }), SCError::None) << f.compiler->LastFailure();
  EXPECT_TRUE(across->GetDst()->IsVgpr());
  EXPECT_EQ(within->GetDstRegister(), within->GetSrcSlot(1).FirstReg());
}

// Code that goes behind a block's phis goes after a write of EXEC that comes first, else after the last phi; a block
// of phis alone takes it at its end, and an empty block has no such place.
TEST(LateCopies, CodeBehindThePhisComesAfterAnOpeningWriteOfExec) {
  MachineIrFixture f;
  SCMachineInst* const value = f.b.EmitTo(MachineReg::NewVgpr(), VMovB32, 1);
  SCMachineInst* const mask = f.b.EmitTo(MachineReg::NewSgpr(8), SMovB64, 0);
  const auto phi = [&](SCMachineBlock* block) {
    return MachineBuilder::AtEnd(block).EmitTo(MachineReg::NewVgpr(), Phi, value);
  };
  const auto work = [&](SCMachineBlock* block) { return MachineBuilder::AtEnd(block).Emit(VAddU32, value, 1); };
  const auto writeExec = [&](SCMachineBlock* block) {
    return MachineBuilder::AtEnd(block).EmitTo(kExecReg, SMovB64, mask);
  };

  SCMachineBlock* const afterExec = f.NewBlock();
  phi(afterExec);
  writeExec(afterExec);
  // The join of two nested constructs takes back the lanes of each: the phis hold all theirs after the second.
  SCMachineInst* const exec = writeExec(afterExec);
  work(afterExec);
  SCMachineBlock* const afterPhis = f.NewBlock();
  phi(afterPhis);
  SCMachineInst* const lastPhi = phi(afterPhis);
  work(afterPhis);
  SCMachineBlock* const onlyPhis = f.NewBlock();
  phi(onlyPhis);
  SCMachineInst* const endPhi = phi(onlyPhis);
  SCMachineBlock* const opensWithExec = f.NewBlock();
  SCMachineInst* const first = writeExec(opensWithExec);
  work(opensWithExec);
  SCMachineBlock* const plain = f.NewBlock();
  work(plain);
  SCMachineBlock* const empty = f.NewBlock();
  for (SCMachineBlock* block : f.cfg.Blocks()) {
    for (SCMachineInst* inst : block->Insts()) SCLateInstInfo::Create(inst);
  }

  EXPECT_EQ(GetPhiSavePoint(afterExec), exec);
  EXPECT_EQ(GetPhiSavePoint(afterPhis), lastPhi);
  EXPECT_EQ(GetPhiSavePoint(onlyPhis), endPhi);
  EXPECT_EQ(GetPhiSavePoint(opensWithExec), first);
  EXPECT_EQ(GetPhiSavePoint(plain), nullptr);
  EXPECT_EQ(GetPhiSavePoint(empty), nullptr);
}

// The merges become moves from the list of each block. A merge that no list holds would be left as it is: a checked
// build refuses it.
TEST(LateCopies, AMergeThatNoBlockListsIsRefused) {
  if constexpr (!kCheckedBuild) GTEST_SKIP();
  MachineIrFixture f;
  SCMachineInst* const listed = f.b.EmitTo(MachineReg::Vgpr(0, 8), Merge, MachineReg::Vgpr(2), MachineReg::Vgpr(3));
  listed->SetKept();
  SCLatePass pass(f.cfg);
  PrepareAllocation(pass);
  EXPECT_THAT(LateInfo(f.entry).pinnedCopies, testing::ElementsAre(listed));
  SCMachineInst* const unlisted = f.b.EmitTo(MachineReg::Vgpr(4, 8), Merge, MachineReg::Vgpr(2), MachineReg::Vgpr(3));
  SCLateInstInfo::Create(unlisted);
  EXPECT_EQ(f.compiler->Try([&] { ExpandCopies(pass); }), SCError::Internal);
  EXPECT_THAT(std::string(f.compiler->LastFailure()), testing::HasSubstr("is not listed once"));
}

// Once registers are given, a merge moves only the dwords that are not in place already and that something reads, a
// merge of zeros into VGPRs clears them a pair at a time, and a phi copy whose source is in the phi's register already
// leaves no move: the phi reads the source itself.
TEST(LateCopies, MoveOnlyTheDwordsThatAreNotInPlace) {
  MachineIrFixture f;
  const MachineIrFixture::Diamond diamond = f.NewDiamond();
  const auto merge = [&](MachineReg dst, std::vector<MachineSrc> srcs) {
    SCMachineInst* const inst = SCMachineInst::CreateByOpcode(f.compiler, Merge);
    inst->SetDst(0, dst.kind, dst.reg, dst.size);
    for (u32 i = 0; i < srcs.size(); ++i) srcs[i].StoreIn(inst, i);
    return f.b.Insert(inst);
  };
  SCMachineInst* const inPlace = merge(MachineReg::Vgpr(0, 8), {MachineReg::Vgpr(0), MachineReg::Vgpr(1)});
  SCMachineInst* const halfRead = merge(MachineReg::Vgpr(2, 8), {MachineReg::Vgpr(5), MachineReg::Vgpr(6)});
  SCMachineInst* const zeros = merge(MachineReg::Vgpr(8, 32), std::vector<MachineSrc>(8, MachineSrc(0u)));
  SCMachineInst* const scalars = merge(MachineReg::Sgpr(10, 8), {MachineReg::Sgpr(20), MachineReg::Sgpr(11)});
  for (SCMachineInst* inst : {inPlace, halfRead, zeros, scalars}) inst->SetKept();
  SCMachineInst* const jump = MachineBuilder::AtEnd(diamond.left).EmitVoid(SBranch, diamond.join);
  SCMachineInst* const phi =
      MachineBuilder::AtEnd(diamond.join).EmitTo(MachineReg::Vgpr(4), Phi, MachineReg::Vgpr(4), MachineReg::Vgpr(7));
  AtByteOffset(MachineBuilder::AtEnd(diamond.join).EmitVoid(BufferStoreDword, 0, 0, phi, 0))->SetKept();
  SCLatePass pass(f.cfg);
  PrepareAllocation(pass);
  const auto feedPhi = [&](SCMachineBlock* from, u32 index, MachineReg source) {
    SCMachineInst* const copy = MachineBuilder::BeforeBranch(from).EmitTo(MachineReg::Vgpr(4), VMovB32, source);
    SCLateInstInfo::Create(copy).feedsPhi = phi;
    LateInfo(from).phiCopies.push_back(copy);
    phi->SetSrc(index, copy->GetDst());
    return copy;
  };
  feedPhi(diamond.left, 0, MachineReg::Vgpr(4));
  feedPhi(diamond.right, 1, MachineReg::Vgpr(7));
  LateInfo(halfRead).dsts[0].dead[1] = true;
  ExpandCopies(pass);

  const auto movesBefore = [](const SCMachineInst* inst) {
    std::vector<std::pair<MachineOp, i32>> moves;
    for (const SCMachineInst* at = inst->Prev(); at && at->Is(VMovB32, VMovB64, SMovB32); at = at->Prev()) {
      moves.emplace(moves.begin(), at->Opcode(), at->GetDstRegister());
    }
    return moves;
  };
  using Moves = std::vector<std::pair<MachineOp, i32>>;
  EXPECT_EQ(movesBefore(inPlace), Moves{}) << PrintMachineIr(f.cfg);
  EXPECT_EQ(movesBefore(halfRead), (Moves{{VMovB32, 2}})) << PrintMachineIr(f.cfg);
  EXPECT_EQ(halfRead->Prev()->GetSrcSlot(0).FirstReg(), 5);
  EXPECT_EQ(movesBefore(zeros), (Moves{{VMovB64, 8}, {VMovB64, 10}, {VMovB64, 12}, {VMovB64, 14}}));
  EXPECT_EQ(movesBefore(scalars), (Moves{{SMovB32, 10}}));  // The second dword is s11 already.
  for (SCMachineInst* inst : {inPlace, halfRead, zeros, scalars}) {
    EXPECT_EQ(inst->origin.line, MachineOrigin::kUnknownLine);
  }

  // In place: the phi reads v4 as it stands, and the left arm ends with its branch alone.
  EXPECT_EQ(diamond.left->GetFirstInst(), jump) << PrintMachineIr(f.cfg);
  EXPECT_EQ(phi->GetSrcKind(0), OperandKind::Vgpr);
  EXPECT_EQ(phi->GetSrcSlot(0).FirstReg(), 4);
  // Not in place: a move into the phi's register, from v7.
  const SCMachineInst* const fromRight = phi->GetSrcDef(1);
  ASSERT_TRUE(fromRight && fromRight->Is(VMovB32)) << PrintMachineIr(f.cfg);
  EXPECT_EQ(fromRight->Block(), diamond.right);
  EXPECT_EQ(fromRight->GetDstRegister(), 4);
  EXPECT_EQ(fromRight->GetSrcSlot(0).FirstReg(), 7);
}

// A plain move whose source dword is its destination register is an identity that is not encoded: a modifier, a
// partial write, a source narrower than the move reads, another kind or another register keep it, and merges are
// never marked.
TEST(LateCopies, OnlyPlainMovesOntoTheirOwnRegisterAreIdentities) {
  MachineIrFixture f;
  const MachineReg v56 = MachineReg::Vgpr(5, 8);
  struct Case {
    const char* what;
    SCMachineInst* move;
    bool identity;
  };
  SCMachineInst* const negated = f.b.EmitTo(MachineReg::Vgpr(6), VMovB32, Part(v56, 4, 4));
  negated->AsValu()->SetSrcNeg(0);
  SCMachineInst* const partial = f.b.EmitTo(MachineReg::Vgpr(6), VMovB32, Part(v56, 4, 4));
  partial->AsValu()->SetPartialDst(0, 2, Part(v56, 4, 4).slot);
  SCMachineInst* const merge = SCMachineInst::CreateByOpcode(f.compiler, Merge);
  merge->SetDst(0, OperandKind::Vgpr, 5, 8);
  MachineSrc(Part(v56, 0, 8)).StoreIn(merge, 0);
  f.b.Insert(merge);
  const Case cases[] = {
      {"the second dword of v[5:6] into v6", f.b.EmitTo(MachineReg::Vgpr(6), VMovB32, Part(v56, 4, 4)), true},
      {"a negated source", negated, false},
      {"a write of the low half", partial, false},
      {"the high half of v6, into v6", f.b.EmitTo(MachineReg::Vgpr(6), VMovB32, Part(v56, 6, 2)), false},
      {"the first dword into v6", f.b.EmitTo(MachineReg::Vgpr(6), VMovB32, Part(v56, 0, 4)), false},
      {"s3 into v3", f.b.EmitTo(MachineReg::Vgpr(3), VMovB32, MachineReg::Sgpr(3)), false},
      {"s3 into s3", f.b.EmitTo(MachineReg::Sgpr(3), SMovB32, MachineReg::Sgpr(3)), true},
      {"s[4:5] into s[4:5]", f.b.EmitTo(MachineReg::Sgpr(4, 8), SMovB64, MachineReg::Sgpr(4, 8)), true},
      {"v[5:6] into v[5:6]", f.b.EmitTo(MachineReg::Vgpr(5, 8), VMovB64, v56), true},
      {"a merge of v[5:6] into v[5:6]", merge, false},
  };
  MarkIdentityMoves(f.cfg);
  for (const Case& c : cases) EXPECT_EQ(c.move->Has(MachineInstFlag::Elidable), c.identity) << c.what;
}

// Spill code may load M0 itself, so a value that only an M0 definition holds must live in an SGPR too. A move that can
// simply be made again is left alone.
TEST(AllocationPreparation, M0DefinitionsAreCopiedFromAnSgprOnlyWhenSpillCodeMayNeedM0) {
  for (const bool m0Argument : {false, true}) {
    SCOPED_TRACE(m0Argument);
    MachineIrFixture f;
    if (m0Argument) MachineBuilder::AtEnd(f.entry).EmitTo(MachineReg::NewM0(), InitArgs);
    SCMachineInst* const input = f.Input(MachineReg::Sgpr(4));
    SCMachineInst* const sgpr = f.b.EmitTo(MachineReg::NewSgpr(), SMovB32, 3);
    SCMachineInst* const wide = f.b.EmitTo(MachineReg::Vgpr(7, 8), VMovB64, 0);
    const std::vector<SCMachineInst*> repeatable{
        f.b.EmitTo(MachineReg::NewM0(), SMovB32, 5),
        f.b.EmitTo(MachineReg::NewM0(), SMovB32, sgpr),
        f.b.EmitTo(MachineReg::NewM0(), SMovB32, input),
    };
    SCMachineInst* const general = f.b.EmitTo(MachineReg::NewM0(), SAddU32, sgpr, 1);
    SCLatePass pass(f.cfg);
    PrepareAllocation(pass);

    EXPECT_EQ(pass.functions[0]->numbering[RegFile::Vector].firstReg, 7 + wide->GetDst()->Dwords());
    for (const SCMachineInst* move : repeatable) EXPECT_EQ(move->GetDst()->kind, OperandKind::VirtualM0);
    if (!m0Argument) {
      EXPECT_EQ(general->GetDst()->kind, OperandKind::VirtualM0);
      continue;
    }
    EXPECT_EQ(general->GetDst()->kind, OperandKind::VirtualSgpr);
    const SCMachineInst* const copy = general->Next();
    ASSERT_TRUE(copy && copy->Is(SMovB32)) << PrintMachineIr(f.cfg);
    EXPECT_EQ(copy->GetDst()->kind, OperandKind::VirtualM0);
    EXPECT_EQ(copy->GetSrc(0), general->GetDst());
  }
}

// A result wishes to share the register of a source when that makes the instruction shorter: the two-address scalar
// forms take a 16-bit immediate in place of a literal dword, and a copy onto its own source goes away.
TEST(AllocationConstraints, ResultsWishForTheirSourceWhereThatSavesALiteralOrACopy) {
  struct Case {
    MachineOp opcode;
    u32 immediate;
    bool tied;
  };
  constexpr std::array kScalarCases{
      Case{SAddI32, 100, true},       Case{SMulI32, 100, true}, Case{SAddI32, 40000, false},  // Wider than 16 bits.
      Case{SAddI32, 5, false},  // An inline constant already costs nothing.
      Case{SAddI32, u32(-200), true},
  };
  for (const bool copyHints : {false, true}) {
    SCOPED_TRACE(copyHints);
    MachineIrFixture f;
    SCMachineInst* const base = f.b.EmitTo(MachineReg::NewSgpr(), SMovB32, 3);
    std::vector<SCMachineInst*> scalar;
    for (const Case& each : kScalarCases)
      scalar.push_back(f.b.EmitTo(MachineReg::NewSgpr(), each.opcode, base, each.immediate));
    SCMachineInst* const value = f.b.EmitTo(MachineReg::NewVgpr(), VMovB32, 1);
    SCMachineInst* const copy = f.b.EmitTo(MachineReg::NewVgpr(), VMovB32, value);
    SCLatePass pass(f.cfg);
    pass.copyHints = copyHints;
    PrepareAllocation(pass);
    SetUpConstraints(pass);

    for (u32 i = 0; i < kScalarCases.size(); ++i) {
      SCOPED_TRACE(kScalarCases[i].immediate);
      const SCLateDstInfo& dst = LateInfo(scalar[i]).dsts[0];
      EXPECT_EQ(dst.constraint == DstConstraint::WishTie && dst.tiedSrc == 0, kScalarCases[i].tied);
    }
    EXPECT_EQ(LateInfo(copy).dsts[0].constraint == DstConstraint::WishTie, copyHints);
  }
}

// Instructions that write a result before they have read all their sources read those sources early, so that the
// result keeps off their registers: the first interpolation step where the chip takes half of it from vertex 0, the
// sums of absolute differences from generation 14 on, and an export of packed halves, which is built of shifts and ors.
TEST(AllocationConstraints, ResultsWrittenBeforeTheLastReadKeepOffTheSourcesReadLate) {
  for (const u32 generation : {13u, 14u}) {
    for (const bool halfFromVertex0 : {false, true}) {
      SCOPED_TRACE(testing::Message() << generation << " " << halfFromVertex0);
      Flags<SCChipFlag> chipFlags;
      if (halfFromVertex0) chipFlags.Set(SCChipFlag::InterpolateHalfFromVertex0);
      MachineIrFixture f(generation, SCStage::Pixel, chipFlags);
      SCMachineInst* const a = f.b.EmitTo(MachineReg::NewVgpr(), VMovB32, 1);
      SCMachineInst* const pair = f.b.EmitTo(MachineReg::NewVgpr(8), VMovB64, 2);
      SCMachineInst* const interpolated = f.b.EmitTo(MachineReg::NewVgpr(), VInterpP1F32, a, a, a);
      SCMachineInst* const sad = f.b.EmitTo(MachineReg::NewVgpr(8), VQsadPkU16U8, pair, a, pair);
      SCMachineInst* const exp = f.b.EmitTo(MachineReg::Of(OperandKind::ColorExport, 0), Exp, a, a, a, a);
      exp->Cast<SCMachineInstExport>().halfData = true;
      for (SCMachineInst* inst : {interpolated, sad, exp}) inst->SetKept();
      SCLatePass pass(f.cfg);
      PrepareAllocation(pass);
      SetUpConstraints(pass);

      const auto early = [](const SCMachineInst* inst) {
        std::vector<u32> found;
        for (u32 i = 0; i < inst->GetNumSrcSlots(); ++i) {
          if (LateInfo(inst).srcs[i].early) found.push_back(i);
        }
        return found;
      };
      using Indices = std::vector<u32>;
      EXPECT_EQ(early(interpolated), halfFromVertex0 ? Indices{1} : Indices{});
      EXPECT_EQ(early(sad), generation >= 14 ? (Indices{0, 1}) : Indices{});
      EXPECT_EQ(early(exp), (Indices{0, 2}));
    }
  }
}

// The forms that overwrite a source must have their result in its register; those with a shorter two-address form wish
// for it, the multiply-add only when that source is a VGPR and its legacy form only where the generation has the short
// form or may treat 0 times anything as 0.
TEST(AllocationConstraints, TwoAddressFormsTieTheirResultToTheSourceTheyOverwrite) {
  struct Case {
    u32 generation;
    bool relaxedMultiplyZero;
  };
  for (const Case& c : {Case{14, false}, Case{15, false}, Case{15, true}}) {
    SCOPED_TRACE(testing::Message() << c.generation << " " << c.relaxedMultiplyZero);
    MachineIrFixture f(c.generation);
    f.compiler->Options().Set(Option::RelaxedMultiplyZero, c.relaxedMultiplyZero);
    SCMachineInst* const a = f.b.EmitTo(MachineReg::NewVgpr(), VMovB32, 1);
    SCMachineInst* const s = f.b.EmitTo(MachineReg::NewSgpr(), SMovB32, 3);
    SCMachineInst* const half = f.b.EmitTo(MachineReg::NewVgpr(2), VMovB32, 2);
    SCMachineInst* const interpolated = f.b.EmitTo(MachineReg::NewVgpr(), VInterpP2F32, a, a, a, a);
    SCMachineInst* const halfMac =
        c.generation >= 15 ? f.b.EmitTo(MachineReg::NewVgpr(2), VMacF16, half, half, half) : nullptr;
    SCMachineInst* const mad = f.b.EmitTo(MachineReg::NewVgpr(), VMadF32, a, a, a);
    SCMachineInst* const madOfScalar = f.b.EmitTo(MachineReg::NewVgpr(), VMadF32, a, a, s);
    SCMachineInst* const legacy = f.b.EmitTo(MachineReg::NewVgpr(), VMadLegacyF32, a, a, a);
    SCMachineInst* const select = f.b.EmitTo(MachineReg::NewSgpr(), SCmpselI32, s, s, 100, s);
    // Made by earlier passes: the short form of a multiply-add adds into its result, and a lane write keeps the other
    // lanes of the register that it writes.
    SCMachineInst* const mac = f.b.EmitTo(MachineReg::NewVgpr(), VMacF32, a, a, a);
    SCMachineInst* const writelane = f.b.EmitTo(MachineReg::NewVgpr(), VWritelaneB32, s, 5, a);
    for (SCMachineInst* inst : {interpolated, halfMac, mad, madOfScalar, legacy, select, mac, writelane}) {
      if (inst) inst->SetKept();
    }
    SCLatePass pass(f.cfg);
    PrepareAllocation(pass);
    SetUpConstraints(pass);

    const auto expectTie = [](const SCMachineInst* inst, DstConstraint constraint, u32 src) {
      SCOPED_TRACE(PrintMachineInst(inst));
      EXPECT_EQ(LateInfo(inst).dsts[0].constraint, constraint);
      if (constraint != DstConstraint::None) {
        EXPECT_EQ(LateInfo(inst).dsts[0].tiedSrc, src);
      }
    };
    expectTie(interpolated, DstConstraint::MustTie, 3);
    if (halfMac) expectTie(halfMac, DstConstraint::MustTie, 2);
    expectTie(mad, DstConstraint::WishTie, 2);
    expectTie(madOfScalar, DstConstraint::None, 0);
    const bool hasShortLegacy = c.generation == 14 || c.relaxedMultiplyZero;
    expectTie(legacy, hasShortLegacy ? DstConstraint::WishTie : DstConstraint::None, 2);
    expectTie(select, DstConstraint::WishTie, 3);
    expectTie(mac, DstConstraint::MustTie, 2);
    expectTie(writelane, DstConstraint::MustTie, 2);
  }
}

// Buffer and image atomics return the old value in the registers of their data, which their result must then take.
// Atomics of the LDS and of flat memory have a result register of their own, and one that returns nothing has no
// result to tie.
TEST(AllocationConstraints, AtomicsThatReturnInTheirDataAreTiedToIt) {
  MachineIrFixture f;
  SCMachineInst* const data = f.b.EmitTo(MachineReg::NewVgpr(), VMovB32, 5);
  SCMachineInst* const address = f.b.EmitTo(MachineReg::NewVgpr(8), VMovB64, 0);
  SCMachineInst* const buffer = AtByteOffset(f.b.EmitTo(MachineReg::NewVgpr(), BufferAtomicU32, f.Input(), 0, data, 0));
  SCMachineInst* const image =
      f.b.EmitTo(MachineReg::NewVgpr(), ImageAtomicF32, f.Input(), f.Input(MachineReg::NewSgpr(32)), data);
  SCMachineInst* const lds = f.b.EmitTo(MachineReg::NewVgpr(), DsAtomicU32, data, data);
  SCMachineInst* const flat = f.b.EmitTo(MachineReg::NewVgpr(), FlatAtomicU32, address, 0, data);
  SCMachineInst* const silent = AtByteOffset(f.b.EmitVoid(BufferAtomicU32, f.Input(), 0, data, 0));
  for (SCMachineInst* atomic : {buffer, image, lds, flat, silent}) atomic->SetKept();
  SCLatePass pass(f.cfg);
  PrepareAllocation(pass);
  SetUpConstraints(pass);
  for (const SCMachineInst* atomic : {buffer, image}) {
    SCOPED_TRACE(PrintMachineInst(atomic));
    EXPECT_EQ(LateInfo(atomic).dsts[0].constraint, DstConstraint::MustTie);
    EXPECT_EQ(LateInfo(atomic).dsts[0].tiedSrc, memory_src::kData);
  }
  for (const SCMachineInst* atomic : {lds, flat}) {
    SCOPED_TRACE(PrintMachineInst(atomic));
    EXPECT_EQ(LateInfo(atomic).dsts[0].constraint, DstConstraint::None);
  }
  EXPECT_EQ(silent->GetNumDsts(), 0u);
}

// A move from a hardware register into a virtual one is no copy of one value into another of its kind, and wishes
// for nothing.
TEST(AllocationConstraints, AMoveFromAHardwareRegisterWishesForNoTie) {
  MachineIrFixture f;
  SCMachineInst* const input = f.Input(MachineReg::Vgpr(3));
  SCMachineInst* const copy = MachineBuilder::AtEnd(f.exit).EmitTo(MachineReg::NewVgpr(), VMovB32, input);
  SCMachineInst* const virtualCopy = MachineBuilder::AtEnd(f.exit).EmitTo(MachineReg::NewVgpr(), VMovB32, copy);
  virtualCopy->SetKept();
  SCLatePass pass(f.cfg);
  pass.copyHints = true;
  PrepareAllocation(pass);
  SetUpConstraints(pass);
  EXPECT_EQ(LateInfo(copy).dsts[0].constraint, DstConstraint::None) << PrintMachineIr(f.cfg);
  EXPECT_EQ(LateInfo(virtualCopy).dsts[0].constraint, DstConstraint::WishTie);
}

// A merge of one whole value is a copy only into a register of the value's own kind: one into the hardware register
// that a relative move addresses wishes for nothing.
TEST(AllocationConstraints, AMergeIntoARegisterOfAnotherKindWishesForNoTie) {
  MachineIrFixture f;
  SCMachineInst* const input = f.Input(MachineReg::Vgpr(0));
  SCMachineInst* const value = f.b.EmitTo(MachineReg::NewVgpr(), VAddF32, input, input);
  SCMachineInst* const relative = f.b.EmitTo(MachineReg::Vgpr(6), VMovreldB32, input);
  SCMachineInst* const intoHardware = f.b.EmitTo(MachineReg::Vgpr(6), Merge, value);
  SCMachineInst* const intoVirtual = f.b.EmitTo(MachineReg::NewVgpr(), Merge, value);
  Store(f, f.b.Emit(VAddF32, relative, intoHardware));
  Store(f, intoVirtual);
  SCLatePass pass(f.cfg);
  pass.copyHints = true;
  PrepareAllocation(pass);
  SetUpConstraints(pass);
  ASSERT_EQ(intoHardware->GetDstKind(), OperandKind::Vgpr) << PrintMachineIr(f.cfg);
  EXPECT_EQ(LateInfo(intoHardware).dsts[0].constraint, DstConstraint::None);
  EXPECT_EQ(LateInfo(intoVirtual).dsts[0].constraint, DstConstraint::WishTie);
}

// A value computed into a hardware register may go to any register; one that a relative move addresses stays where
// the move writes it, and so does the instruction.
TEST(AllocationConstraints, AComputedHardwareRegisterIsReleasedUnlessARelativeMoveAddressesIt) {
  MachineIrFixture f;
  SCMachineInst* const input = f.Input(MachineReg::Vgpr(0));
  SCMachineInst* const computed = f.b.EmitTo(MachineReg::Vgpr(5), VAddF32, input, input);
  SCMachineInst* const relative = f.b.EmitTo(MachineReg::Vgpr(6), VMovreldB32, input);
  SCMachineInst* const addressed = f.b.EmitTo(MachineReg::Vgpr(6), VAddF32, computed, relative);
  Store(f, addressed);
  SCLatePass pass(f.cfg);
  PrepareAllocation(pass);
  SetUpConstraints(pass);
  EXPECT_EQ(computed->GetDstKind(), OperandKind::VirtualVgpr) << PrintMachineIr(f.cfg);
  EXPECT_FALSE(LateInfo(computed).Has(LateInstFlag::Pinned));
  EXPECT_EQ(addressed->GetSrcDef(0), computed);  // Its readers read the virtual register, with no copy between.
  for (const SCMachineInst* inst : {relative, addressed}) {
    EXPECT_EQ(inst->GetDstKind(), OperandKind::Vgpr);
    EXPECT_EQ(inst->GetDstRegister(), 6);
    EXPECT_TRUE(LateInfo(inst).Has(LateInstFlag::Pinned));
  }
}

// The scratch inputs are set up for spill code, and for the stack only where there are calls to keep one for. What
// the set-up's descriptor is computed from comes first and is never spilled: not where it touches a VGPR, which
// would go to scratch memory, and not where it touches an SGPR while those spill to memory as well.
TEST(AllocationConstraints, ScratchIsSetUpForSpillsAndForTheStackOfCalls) {
  struct Case {
    bool spilling;
    bool callStack;
    bool hasCalls;
    bool setUp;
  };
  constexpr std::array kCases{
      Case{true, false, false, true},  Case{false, true, true, true},    Case{false, true, false, false},
      Case{false, false, true, false}, Case{false, false, false, false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.spilling << c.callStack << c.hasCalls);
    MachineIrFixture f;
    f.compiler->Options().Set(Option::RegisterSpilling, c.spilling);
    f.compiler->Options().Set(Option::CallStack, c.callStack);
    f.cfg.hasCalls = c.hasCalls;
    f.cfg.scratchOffsetInput = f.Input(MachineReg::Sgpr(4));
    f.cfg.scratchDescriptorInput = f.Input(MachineReg::Sgpr(0, 16));
    SCLatePass pass(f.cfg);
    PrepareAllocation(pass);
    SetUpConstraints(pass);
    EXPECT_EQ(pass.scratchSetup != nullptr, c.setUp) << PrintMachineIr(f.cfg);
  }

  for (const bool scalarMemorySpill : {false, true}) {
    SCOPED_TRACE(scalarMemorySpill);
    MachineIrFixture f;
    SCMachineInst* const lanes = f.Input(MachineReg::Vgpr(0));
    SCMachineInst* const table = f.Input(MachineReg::Sgpr(2));
    f.cfg.scratchOffsetInput = f.Input(MachineReg::Sgpr(4));
    SCMachineInst* const first = f.b.EmitTo(MachineReg::NewSgpr(), VReadfirstlaneB32, lanes);
    SCMachineInst* const offset = f.b.EmitTo(MachineReg::NewSgpr(), SAddU32, table, 16);
    f.cfg.scratchDescriptorInput = f.b.EmitTo(MachineReg::NewSgpr(16), Merge, first, offset, offset, offset);
    SCLatePass pass(f.cfg);
    pass.scalarMemorySpill = scalarMemorySpill;
    PrepareAllocation(pass);
    SetUpConstraints(pass);
    ASSERT_TRUE(pass.scratchSetup);
    EXPECT_TRUE(LateInfo(first).Has(LateInstFlag::Pinned)) << PrintMachineIr(f.cfg);
    EXPECT_EQ(LateInfo(offset).Has(LateInstFlag::Pinned), scalarMemorySpill);
  }
}

// The allocations of a function's stack come first, each building on the one before, and the releases last. What
// a level starts from is a copy of its own, and the main function's frame starts at the wave's scratch offset and is
// held to the end of the program.
TEST(AllocationConstraints, StackOperationsGatherAtTheEntryAndBeforeTheEnd) {
  MachineIrFixture f;
  f.cfg.scratchOffsetInput = f.Input(MachineReg::Sgpr(4));
  const auto stackOp = [&](MachineBuilder& b, MachineOp opcode, StackLevel level, MachineSrc base) {
    SCMachineInst* const inst = b.EmitTo(MachineReg::NewSgpr(), opcode, base, 0u);
    inst->Cast<SCMachineInstStackAlloc>().level = ToUnderlying(level);
    return inst;
  };
  SCMachineInst* const work = f.b.EmitTo(MachineReg::NewVgpr(), VMovB32, 1);
  SCMachineInst* const frame = stackOp(f.b, StackAlloc, StackLevel::Frame, 0u);
  SCMachineInst* const callArea = stackOp(f.b, StackAlloc, StackLevel::CallArea, 0u);
  SCMachineInst* const late = f.Input(MachineReg::NewSgpr());
  late->Unlink();
  f.entry->InsertBefore(work, late);
  MachineBuilder atExit = MachineBuilder::AtEnd(f.exit);
  SCMachineInst* const scalarRelease = stackOp(atExit, StackDealloc, StackLevel::Frame, callArea);
  SCMachineInst* const vectorRelease = stackOp(atExit, StackDealloc, StackLevel::CallArea, work);
  SCMachineInst* const after = atExit.Emit(VAddU32, work, 1);
  after->SetKept();
  SCLatePass pass(f.cfg);
  PrepareAllocation(pass);
  SetUpConstraints(pass);

  // An entry pseudo placed among the program moves up to the others.
  EXPECT_EQ(late->Next(), frame) << PrintMachineIr(f.cfg);
  EXPECT_EQ(f.entry->GetFirstAfterEntryPseudos(), frame);
  const SCMachineInst* const frameCopy = frame->Next();
  ASSERT_TRUE(frameCopy && frameCopy->GetSrcDef(0) == frame) << PrintMachineIr(f.cfg);
  EXPECT_TRUE(LateInfo(frameCopy).Has(LateInstFlag::StackBase));
  EXPECT_TRUE(LateInfo(frame).Has(LateInstFlag::Pinned));
  EXPECT_EQ(frame->GetSrc(0), f.cfg.scratchOffsetInput->GetDst());
  EXPECT_EQ(frameCopy->Next(), callArea);
  EXPECT_EQ(callArea->GetSrc(0), frame->GetDst());
  EXPECT_FALSE(LateInfo(callArea->Next()).Has(LateInstFlag::StackBase));
  const SCMachineInst* const anchor = f.exit->GetLastInst();
  ASSERT_TRUE(anchor->Is(TermOpnd));
  EXPECT_EQ(anchor->GetSrcDef(0), frameCopy);

  // The releases keep their order at the end; one that reads a scalar reads it through a pinned copy.
  EXPECT_EQ(scalarRelease->Next(), vectorRelease);
  EXPECT_EQ(vectorRelease->Next(), anchor);
  const SCMachineInst* const releaseCopy = scalarRelease->GetSrcDef(0);
  EXPECT_EQ(releaseCopy->Next(), scalarRelease);
  EXPECT_TRUE(LateInfo(releaseCopy).Has(LateInstFlag::Pinned));
  EXPECT_EQ(vectorRelease->GetSrcDef(0), work);
}

// Only the shader's entry block receives hardware registers as inputs; a write of one elsewhere is noted. An undefined
// value carries Flag4 through the allocation.
TEST(AllocationPreparation, HardwareRegistersWrittenOutsideTheEntryBlockAreNoted) {
  for (const bool inExit : {false, true}) {
    MachineIrFixture f;
    Store(f, f.Input(MachineReg::Vgpr(2)));
    SCMachineInst* const undefined = f.b.Emit(Undefined);
    Store(f, undefined);
    if (inExit) MachineBuilder::AtEnd(f.exit).EmitTo(MachineReg::Sgpr(4), SMovB32, 1)->SetKept();
    SCLatePass pass(f.cfg);
    PrepareAllocation(pass);
    EXPECT_EQ(pass.inputsEverywhere, inExit);
    EXPECT_TRUE(undefined->Has(MachineInstFlag::Flag4));
  }
}

// The arguments that arrive are copied out of their registers right after the entry's pseudo-instructions, and the
// init_args holds its place; an init_args without arguments has nothing to copy or to hold.
TEST(AllocationConstraints, ArgumentsAreCopiedOutOfTheRegistersTheyArriveIn) {
  for (const bool withArgument : {false, true}) {
    SCOPED_TRACE(withArgument);
    MachineIrFixture f;
    SCMachineInst* const arguments =
        withArgument ? f.b.EmitTo(MachineReg::NewVgpr(), InitArgs) : f.b.EmitVoid(InitArgs);
    arguments->SetKept();
    if (withArgument) Store(f, arguments);
    SCLatePass pass(f.cfg);
    PrepareAllocation(pass);
    SetUpConstraints(pass);
    EXPECT_EQ(LateInfo(arguments).Has(LateInstFlag::Pinned), withArgument);
    if (!withArgument) continue;
    const SCMachineInst* const copy = f.entry->GetFirstAfterEntryPseudos();
    ASSERT_TRUE(copy && copy->GetSrcDef(0) == arguments) << PrintMachineIr(f.cfg);
    EXPECT_TRUE(copy->Is(Merge));
    EXPECT_EQ(LateInfo(copy).dsts[0].constraint, DstConstraint::WishTie);
  }
}

// Each result of a function is copied by a merge of its own at the end, and the ret_values reads the copies. A result
// that the calling convention leaves without a register, or that its list of results does not reach, is read where it
// is.
TEST(AllocationConstraints, ResultsAreCopiedAtTheEndOneMergeEach) {
  MachineIrFixture f;
  SCFunctionInterface& interface = *(f.function->interface = f.cfg.NewAnalysisRecord());
  for (const auto& [kind, reg, size] : {std::tuple{ArgLocationKind::Vector, 3u, 4u},
                                        {ArgLocationKind::Scalar, 6u, 8u},
                                        {ArgLocationKind::None, 0u, 4u}})
    interface.returnValues.push_back(f.cfg.Arena().New<SCArgLocation>(0u, kind, reg, size));
  const std::array values{f.b.EmitTo(MachineReg::NewVgpr(), VMovB32, 1), f.b.EmitTo(MachineReg::NewSgpr(8), SMovB64, 2),
                          f.b.EmitTo(MachineReg::NewVgpr(), VMovB32, 3), f.b.EmitTo(MachineReg::NewSgpr(), SMovB32, 4)};
  SCMachineInst* const results =
      MachineBuilder::AtEnd(f.exit).EmitVoid(RetValues, values[0], values[1], values[2], values[3]);
  SCLatePass pass(f.cfg);
  PrepareAllocation(pass);
  SetUpConstraints(pass);
  for (u32 i = 0; i < 2; ++i) {
    const SCMachineInst* const copy = results->GetSrcDef(i);
    ASSERT_TRUE(copy && copy->Is(Merge)) << PrintMachineIr(f.cfg);
    EXPECT_EQ(copy->GetSrcDef(0), values[i]);
    EXPECT_EQ(copy->Block(), f.exit);
    EXPECT_EQ(copy->GetDst()->size, values[i]->GetDst()->size);
  }
  EXPECT_EQ(results->GetSrcDef(2), values[2]);
  EXPECT_EQ(results->GetSrcDef(3), values[3]);
  EXPECT_TRUE(LateInfo(results).Has(LateInstFlag::Pinned));
}

// A ret whose function has no return address to copy it into reads the address where it is.
TEST(AllocationConstraints, AReturnWithoutAReturnAddressIsReadWhereItIs) {
  MachineIrFixture f;
  f.function->interface = f.cfg.NewAnalysisRecord();
  SCMachineInst* const address = f.b.EmitTo(MachineReg::NewSgpr(8), SMovB64, 0);
  SCMachineInst* const ret = MachineBuilder::AtEnd(f.exit).EmitVoid(Ret, address);
  SCLatePass pass(f.cfg);
  PrepareAllocation(pass);
  SetUpConstraints(pass);
  EXPECT_EQ(ret->GetSrcDef(0), address) << PrintMachineIr(f.cfg);
  EXPECT_TRUE(address->Has(MachineInstFlag::Flag4));
  EXPECT_TRUE(LateInfo(ret).Has(LateInstFlag::Pinned));
}

// The instructions that the graph's table names stay while the allocator runs, though nothing reads them.
TEST(RegisterAllocation, InstructionsThatTheGraphRegistersStayUnread) {
  MachineIrFixture f;
  SCMachineInst* const registered = f.cfg.AddOperand(f.b.EmitTo(MachineReg::NewSgpr(), SMovB32, 7));
  SCMachineInst* const unread = f.b.EmitTo(MachineReg::NewSgpr(), SMovB32, 8);
  Store(f, f.b.EmitTo(MachineReg::NewVgpr(), VMovB32, 9));
  ASSERT_EQ(Allocate(f), "");
  EXPECT_TRUE(registered->IsLinked()) << PrintMachineIr(f.cfg);
  EXPECT_FALSE(unread->IsLinked());
}

// Where scratch may be set up, the merge that widens the ring table's address for the load of the scratch descriptor
// takes the address out of its hardware register itself: no copy of it is made. Any other input, or the same one where
// scratch is never set up, is copied out.
TEST(AllocationConstraints, TheWidenedRingTableAddressNeedsNoCopyOfItsInput) {
  struct Case {
    UserDataId input;
    bool spilling;
    bool copied;
  };
  for (const Case& c : {Case{UserDataId::RingTable, true, false}, Case{UserDataId::RingTable, false, true},
                        Case{UserDataId::ResourceTable, true, true}}) {
    SCOPED_TRACE(testing::Message() << ToUnderlying(c.input) << c.spilling);
    MachineIrFixture f;
    f.compiler->Options().Set(Option::RegisterSpilling, c.spilling);
    SCMachineInst* const table = f.Input(MachineReg::Sgpr(2));
    table->Cast<SCMachineInstInitValue>().inputKind = ToUnderlying(c.input);
    f.cfg.SetScratchOffsetInput(f.Input(MachineReg::Sgpr(4)));
    SCMachineInst* const address = f.b.EmitTo(MachineReg::NewSgpr(8), Merge, table, 0x8000u);
    f.cfg.SetScratchDescriptorInput(f.b.EmitTo(MachineReg::NewSgpr(16), SLoadDwordx, address, 0, 0));
    SCLatePass pass(f.cfg);
    PrepareAllocation(pass);
    SetUpConstraints(pass);
    const auto copiesTable = [&](const SCMachineInst* inst) { return inst != address && inst->GetSrcDef(0) == table; };
    EXPECT_EQ(std::ranges::any_of(f.entry->Insts(), copiesTable), c.copied) << PrintMachineIr(f.cfg);
    EXPECT_TRUE(IsPhysical(table->GetDst()));
  }
}

// A linkage input of the stack keeps the scratch set-up only in a program that works on its stack.
TEST(AllocationConstraints, AStackLinkageInputCountsOnlyWithStackOperations) {
  for (const bool withStackOps : {false, true}) {
    MachineIrFixture f;
    f.cfg.scratchOffsetInput = f.Input(MachineReg::Sgpr(4));
    SCMachineInst* const stackPointer = f.b.EmitTo(MachineReg::NewSgpr(), InitOpnd);
    stackPointer->Cast<SCMachineInstInitValue>().inputKind = ToUnderlying(LinkageInput::StackPointer);
    stackPointer->SetKept();
    if (withStackOps) {
      SCMachineInst* const frame = f.b.EmitTo(MachineReg::NewSgpr(), StackAlloc, 0u, 0u);
      frame->Cast<SCMachineInstStackAlloc>().level = ToUnderlying(StackLevel::Frame);
    }
    SCLatePass pass(f.cfg);
    PrepareAllocation(pass);
    SetUpConstraints(pass);
    EXPECT_EQ(pass.stackInitOperand, withStackOps);
    EXPECT_TRUE(LateInfo(stackPointer).Has(LateInstFlag::Unassigned));
  }
}

// Input kinds 1, 2 and 4 name linkage inputs only where they arrive in a virtual SGPR. A user-data entry with the same
// id (a resource, a sampler, a vertex buffer) arrives in its hardware register and is copied out of it like any other
// input: taken for a linkage input it would keep its register unguarded, and a value coloured into it would overwrite
// the descriptor before its last read.
TEST(AllocationConstraints, AUserDataEntryWithTheIdOfALinkageInputIsCopiedOut) {
  for (const UserDataId id : {UserDataId::Resource, UserDataId::Sampler, UserDataId::VertexBuffer}) {
    SCOPED_TRACE(ToUnderlying(id));
    MachineIrFixture f;
    f.cfg.scratchOffsetInput = f.Input(MachineReg::Sgpr(8));
    SCMachineInst* const entry = f.Input(MachineReg::Sgpr(4, 16));
    entry->Cast<SCMachineInstInitValue>().inputKind = ToUnderlying(id);
    SCMachineInst* const frame = f.b.EmitTo(MachineReg::NewSgpr(), StackAlloc, 0u, 0u);
    frame->Cast<SCMachineInstStackAlloc>().level = ToUnderlying(StackLevel::Frame);
    SCMachineInst* const read = f.b.EmitTo(MachineReg::NewSgpr(), SMovB32, Dword(entry, 3));
    read->SetKept();
    SCLatePass pass(f.cfg);
    PrepareAllocation(pass);
    SetUpConstraints(pass);
    EXPECT_FALSE(LateInfo(entry).Has(LateInstFlag::Unassigned));
    EXPECT_FALSE(pass.stackInitOperand);
    const SCMachineInst* const copy = read->GetSrcDef(0);
    ASSERT_NE(copy, entry) << PrintMachineIr(f.cfg);
    EXPECT_EQ(copy->GetSrcDef(0), entry);
    EXPECT_EQ(copy->GetDstKind(), OperandKind::VirtualSgpr);
  }
}

// Only the copies of the hardware's inputs wait in the entry block until their value is first read, and not past where
// lanes are first switched off. A value that an instruction of the block computes into a hardware register is copied
// where it is written: moved up with the inputs' copies, its copy would read the register before it is written.
TEST(AllocationConstraints, AValueComputedIntoAHardwareRegisterIsCopiedWhereItIsWritten) {
  MachineIrFixture f;
  SCMachineInst* const mask = f.b.EmitTo(MachineReg::NewSgpr(8), SMovB64, 0);
  f.b.EmitTo(kExecReg, SMovB64, mask);
  SCMachineInst* const counter = f.b.EmitTo(MachineReg::Sgpr(10, 8), SGetpcB64);
  SCMachineInst* const read = f.b.EmitTo(MachineReg::NewSgpr(), SMovB32, Dword(counter, 0));
  read->SetKept();
  SCLatePass pass(f.cfg);
  PrepareAllocation(pass);
  SetUpConstraints(pass);
  const SCMachineInst* const copy = read->GetSrcDef(0);
  ASSERT_NE(copy, counter) << PrintMachineIr(f.cfg);
  EXPECT_EQ(copy->GetSrcDef(0), counter);
  EXPECT_EQ(copy->Prev(), counter) << PrintMachineIr(f.cfg);
}

TEST(RegisterAllocation, InputsStayWhereTheyArriveUnlessMisaligned) {
  MachineIrFixture f;
  SCMachineInst* const id = f.Input(MachineReg::Vgpr(2));
  SCMachineInst* const pointer = f.Input(MachineReg::Sgpr(1, 8));
  SCMachineInst* const load = f.b.EmitTo(MachineReg::NewSgpr(), SLoadDwordx, pointer, 0, 0);
  SCMachineInst* const sum = f.b.Emit(VAddU32, load, id);
  Store(f, sum);
  ASSERT_EQ(Allocate(f), "");
  EXPECT_EQ(sum->GetSrcSlot(1).FirstReg(), 2);
  EXPECT_THAT(Encoded(f.entry, VMovB32), testing::IsEmpty());
  EXPECT_EQ(load->GetSrcSlot(0).FirstReg() % 2, 0);
}

TEST(RegisterAllocation, LoadsWithStatusStartFromZeros) {
  MachineIrFixture f;
  SCMachineInst* const load = AtByteOffset(f.b.EmitTo(MachineReg::NewVgpr(20), BufferLoadDwordx4, f.Input(), 0, 0));
  load->Cast<SCMachineInstBuffer>().tfe = true;
  Store(f, Dword(load, 4));
  ASSERT_EQ(Allocate(f), "");
  EXPECT_EQ(load->Srcs().back().FirstReg(), load->GetDstRegister());
  EXPECT_EQ(Encoded(f.entry, VMovB64).size(), 2);
  EXPECT_EQ(Encoded(f.entry, VMovB32).size(), 1);
}

// An atomic that may leave its result unwritten reads zeros as well, and still returns in the registers of its data.
TEST(RegisterAllocation, AtomicsWithStatusReadZerosAndReturnInTheirData) {
  MachineIrFixture f;
  SCMachineInst* const data = f.b.EmitTo(MachineReg::NewVgpr(), VMovB32, 5);
  SCMachineInst* const atomic =
      AtByteOffset(f.b.EmitTo(MachineReg::NewVgpr(8), BufferAtomicF32, f.Input(), 0, data, 0));
  atomic->Cast<SCMachineInstBuffer>().tfe = true;
  const u32 sources = atomic->GetNumSrcSlots();
  Store(f, f.b.Emit(VAddU32, Dword(atomic, 0), Dword(atomic, 1)));
  ASSERT_EQ(Allocate(f), "");
  ASSERT_EQ(atomic->GetNumSrcSlots(), sources + 1);
  EXPECT_EQ(atomic->GetSrcSlot(sources).size, 8);
  EXPECT_EQ(atomic->GetDstRegister(), atomic->GetSrcSlot(memory_src::kData).FirstReg()) << PrintMachineIr(f.cfg);
}

TEST(RegisterAllocation, M0IsLoadedAgainOnlyAfterAnotherValue) {
  for (const bool needsCopies : {false, true}) {
    MachineIrFixture f(15);
    if (needsCopies) f.compiler->Options().Set(Option::SpillToScalarMemory);
    SCMachineInst* const first = f.b.EmitTo(MachineReg::NewM0(), SAddU32, f.Input(MachineReg::NewSgpr()), 1);
    SCMachineInst* const second = f.b.EmitTo(MachineReg::NewM0(), SMovB32, 7);
    std::vector<SCMachineInst*> readers;
    for (SCMachineInst* m0 : {second, first, first}) Store(f, readers.emplace_back(f.b.Emit(DsReadB32, f.Input(), m0)));
    ASSERT_EQ(Allocate(f), "");
    EXPECT_EQ(readers[0]->GetSrcDef(1), second);
    EXPECT_EQ(readers[1]->GetSrcDef(1), readers[1]->Prev());
    EXPECT_EQ(readers[1]->Prev()->Opcode(), needsCopies ? SMovB32 : SAddU32);
    EXPECT_EQ(readers[2]->GetSrc(1), readers[1]->GetSrc(1));
    for (const SCMachineInst* reader : readers) EXPECT_EQ(reader->GetNumSrcSlots(), 2);
  }
}

TEST(RegisterAllocation, ValuesAvoidWhatATrapHandlerOverwrites) {
  MachineIrFixture f;
  SCFunctionInterface* const handler = f.cfg.NewAnalysisRecord();
  handler->arguments.push_back(f.cfg.Arena().New<SCArgLocation>(0u, ArgLocationKind::Vector, 3u, 4u));
  handler->returnValues.push_back(f.cfg.Arena().New<SCArgLocation>(0u, ArgLocationKind::Vector, 2u, 4u));
  handler->clobberVector.SetRange(0, 4);
  SCMachineInst* const kept = f.b.Emit(VAddU32, 1, f.Input());
  SCMachineInst* const trap = f.b.EmitTo(MachineReg::NewVgpr(), STrap, 1, 0, kept);
  trap->SetSrcFunction(1, handler);
  Store(f, f.b.Emit(VAddU32, trap, kept));
  ASSERT_EQ(Allocate(f), "");
  EXPECT_EQ(kept->GetDstRegister(), 4);
  EXPECT_EQ(trap->GetSrcSlot(2).FirstReg(), 3);
  EXPECT_EQ(trap->GetDstRegister(), 2);
}

// The scan's register choice on eight registers, the top two out of reach: the preferred location where it fits (an
// insisted one or nothing), else the lowest aligned run; a load keeps off what was just freed while a register below
// the high-water mark is left; lane spills fill one register's 64 lanes before they open the next.
TEST(RegisterFile, ChoosesThePreferredElseTheLowestThatFits) {
  MachineIrFixture f;
  SCArena& arena = f.cfg.Arena();
  SCConflictMatrix conflicts(arena);
  conflicts.Reset(4, 8);
  conflicts.AddRange(3, 0, 1);  // Value 3 may not have register 0.
  constexpr u32 kWave = 64;
  const auto fresh = [&](u32 pressure = 1, bool spreadsLoads = false) {
    return SCRegFile(arena, conflicts, 8, 6, pressure, kWave, spreadsLoads);
  };

  {
    SCRegFile file = fresh();
    for (u32 reg = 0; reg < 6; ++reg) EXPECT_EQ(file.ChooseRegister({.value = 0}), RegLocation::Of(reg));
    EXPECT_FALSE(file.ChooseRegister({.value = 0}).IsValid());  // 6 and 7 are never handed out.
    EXPECT_EQ(file.CountInUse(), 6u);
    // Only insisted on, once a clause break has made no room below the limit, and not counted among those in use.
    const RegisterRequest beyond = {.value = 0, .preferred = RegLocation::Of(7), .insists = true};
    EXPECT_FALSE(file.ChooseRegister(beyond).IsValid());
    RegisterRequest again = beyond;
    again.firstAttempt = false;
    EXPECT_EQ(file.ChooseRegister(again), RegLocation::Of(7));
    EXPECT_EQ(file.CountInUse(), 6u);
    // Then even one that a value holds.
    again.preferred = RegLocation::Of(2);
    EXPECT_EQ(file.ChooseRegister(again), RegLocation::Of(2));
  }
  {
    // The register that a constraint names is taken whatever its alignment. At first a value, or the value's
    // conflicts, keep it; after a clause break, neither does.
    SCRegFile file = fresh();
    const RegisterRequest odd = {
        .value = 0, .count = 2, .alignment = 2, .preferred = RegLocation::Of(1), .insists = true};
    EXPECT_EQ(file.ChooseRegister(odd), RegLocation::Of(1));
    EXPECT_FALSE(file.ChooseRegister(odd).IsValid());
    RegisterRequest again = odd;
    again.firstAttempt = false;
    EXPECT_EQ(file.ChooseRegister(again), RegLocation::Of(1));
    const RegisterRequest forbidden = {.value = 3, .preferred = RegLocation::Of(0), .insists = true};
    EXPECT_FALSE(file.ChooseRegister(forbidden).IsValid());
    RegisterRequest forbiddenAgain = forbidden;
    forbiddenAgain.firstAttempt = false;
    EXPECT_EQ(file.ChooseRegister(forbiddenAgain), RegLocation::Of(0));
  }
  {
    SCRegFile file = fresh();
    EXPECT_FALSE(file.ChooseRegister({.value = 0, .insists = true}).IsValid());
    EXPECT_FALSE(file.ChooseRegister({.value = 0, .insists = true, .firstAttempt = false}).IsValid());
    EXPECT_EQ(file.ChooseRegister({.value = 3}), RegLocation::Of(1));  // 0 is free, but not for it.
    EXPECT_EQ(file.ChooseRegister({.value = 0, .preferred = RegLocation::Of(4)}), RegLocation::Of(4));
    EXPECT_FALSE(file.ChooseRegister({.value = 0, .preferred = RegLocation::Of(4), .insists = true}).IsValid());
    EXPECT_EQ(file.ChooseRegister({.value = 0, .preferred = RegLocation::Of(4)}), RegLocation::Of(0));
    EXPECT_EQ(file.ChooseRegister({.value = 0, .count = 2, .alignment = 2}), RegLocation::Of(2));
    file.Release(RegLocation::Of(0));
    EXPECT_EQ(file.ChooseRegister({.value = 3, .preferred = RegLocation::Of(0)}), RegLocation::Of(5));
    EXPECT_EQ(file.ChooseRegister({.value = 0, .preferred = RegLocation{}}), RegLocation::Of(0));  // No hint.
    // An alignment of 0 is an alignment of 1, for a hint as for a search.
    SCRegFile other = fresh();
    EXPECT_EQ(other.ChooseRegister({.value = 0, .alignment = 0, .preferred = RegLocation::Of(3)}), RegLocation::Of(3));
    EXPECT_EQ(other.ChooseRegister({.value = 0, .alignment = 0}), RegLocation::Of(0));
  }
  {
    // A result that writes the lanes switched off is chosen in the alternative set, where the values live where they
    // were switched off take their registers besides those taken here. What it takes, and what is freed meanwhile, is
    // so in both sets.
    SCRegFile file = fresh();
    EXPECT_EQ(file.ChooseRegister({.value = 0, .preferred = RegLocation::Of(1)}), RegLocation::Of(1));
    file.UseAlternative();
    file.Occupy(RegLocation::Of(0));
    file.Occupy(RegLocation::Of(4));
    EXPECT_EQ(file.ChooseRegister({.value = 0}), RegLocation::Of(2));
    EXPECT_EQ(file.ChooseRegister({.value = 0, .preferred = RegLocation::Of(0)}), RegLocation::Of(3));
    EXPECT_EQ(file.ChooseRegister({.value = 0, .preferred = RegLocation::Of(4), .insists = true}).IsValid(), false);
    EXPECT_EQ(file.ChooseRegister({.value = 0}), RegLocation::Of(5));
    file.Release(RegLocation::Of(2));
    file.UseMain();
    EXPECT_EQ(file.CountInUse(), 3u);
    for (u32 reg : {0u, 2u, 4u}) EXPECT_EQ(file.ChooseRegister({.value = 0}), RegLocation::Of(reg));
    EXPECT_FALSE(file.ChooseRegister({.value = 0}).IsValid());
  }
  for (const bool spreadsLoads : {false, true}) {
    SCOPED_TRACE(spreadsLoads ? "spreading loads" : "not spreading loads");
    SCRegFile file = fresh(/*pressure=*/5, spreadsLoads);
    for (u32 reg = 0; reg < 3; ++reg) file.ChooseRegister({.value = 0});
    file.Release(RegLocation::Of(1));
    EXPECT_EQ(file.ChooseRegister({.value = 0, .isLoad = true}), RegLocation::Of(spreadsLoads ? 3 : 1));
    if (!spreadsLoads) continue;
    EXPECT_EQ(file.ChooseRegister({.value = 0, .isLoad = true}), RegLocation::Of(1));  // None else below 4.
    // A block starts with none freed.
    file.Release(RegLocation::Of(3));
    file.Reset();
    file.ChooseRegister({.value = 0});
    file.Release(RegLocation::Of(0));
    EXPECT_EQ(file.ChooseRegister({.value = 0, .isLoad = true}), RegLocation::Of(1));
  }
  {
    // Without a target nothing lies above the mark.
    SCRegFile file = fresh(/*pressure=*/0, /*spreadsLoads=*/true);
    file.ChooseRegister({.value = 0});
    file.Release(RegLocation::Of(0));
    EXPECT_EQ(file.ChooseRegister({.value = 0, .isLoad = true}), RegLocation::Of(1));
  }
  {
    // A register whose last lane goes is free at once, and not among those that a load keeps off.
    SCRegFile file = fresh(/*pressure=*/5, /*spreadsLoads=*/true);
    EXPECT_EQ(file.ChooseRegister({.value = 0, .isLaneSpill = true}), (RegLocation{0, 0}));
    file.Release({0, 0});
    EXPECT_EQ(file.ChooseRegister({.value = 0, .isLoad = true}), RegLocation::Of(0));
  }
  {
    // An export's data keeps off the registers that the block's exports read, and off those that earlier exports took
    // for theirs; the first of those is its last resort. A hint is taken all the same, and other results are free to
    // take them.
    SCRegFile file = fresh();
    file.NoteExportRead(0);
    file.NoteExportRead(2);
    const RegisterRequest data = {.value = 0, .isPixelExport = true};
    EXPECT_EQ(file.ChooseRegister(data), RegLocation::Of(1));
    file.Release(RegLocation::Of(1));
    EXPECT_EQ(file.ChooseRegister(data), RegLocation::Of(3));
    EXPECT_EQ(file.ChooseRegister({.value = 0}), RegLocation::Of(0));
    EXPECT_EQ(file.ChooseRegister({.value = 0, .preferred = RegLocation::Of(2), .isPixelExport = true}),
              RegLocation::Of(2));
    file.Release(RegLocation::Of(2));
    for (u32 reg : {4u, 5u, 1u, 2u}) EXPECT_EQ(file.ChooseRegister(data), RegLocation::Of(reg));
    EXPECT_FALSE(file.ChooseRegister(data).IsValid());
    // A block starts with none read.
    file.Reset();
    EXPECT_EQ(file.ChooseRegister(data), RegLocation::Of(0));
  }
  {
    // A load for an export's data that finds nothing below the mark keeps the set of those freed.
    SCRegFile file = fresh(/*pressure=*/4, /*spreadsLoads=*/true);
    for (u32 reg = 0; reg < 3; ++reg) file.ChooseRegister({.value = 0});
    file.Release(RegLocation::Of(0));
    file.Release(RegLocation::Of(1));
    EXPECT_EQ(file.ChooseRegister({.value = 0, .isPixelExport = true, .isLoad = true}), RegLocation::Of(0));
    EXPECT_EQ(file.ChooseRegister({.value = 0, .preferred = RegLocation::Of(5)}), RegLocation::Of(5));
    EXPECT_EQ(file.ChooseRegister({.value = 0, .isLoad = true}), RegLocation::Of(3));
  }
  {
    // A hint names a whole register: a lane is no hint.
    SCRegFile file = fresh();
    EXPECT_EQ(file.ChooseRegister({.value = 0, .isLaneSpill = true}), (RegLocation{0, 0}));
    EXPECT_EQ(file.ChooseRegister({.value = 0, .preferred = {0, 7}}), RegLocation::Of(1));
    EXPECT_EQ(file.ChooseRegister({.value = 0, .preferred = {0, 7}, .isLaneSpill = true}), (RegLocation{0, 1}));
  }
  {
    SCRegFile file = fresh();
    for (u32 lane = 0; lane < kWave; ++lane) {
      EXPECT_EQ(file.ChooseRegister({.value = 0, .isLaneSpill = true}), (RegLocation{0, i16(lane)}));
    }
    EXPECT_EQ(file.ChooseRegister({.value = 0, .isLaneSpill = true}), (RegLocation{1, 0}));
    for (u32 lane = 0; lane < kWave; ++lane) file.Release({0, i16(lane)});
    EXPECT_EQ(file.CountInUse(), 1u);
    EXPECT_EQ(file.ChooseRegister({.value = 0}), RegLocation::Of(0));
  }
  {
    // A register opened for lanes is one that the value may have. The lanes that spilling hands out are its own to
    // share: an insisted lane is checked only against the value's conflicts, and only at first.
    SCRegFile file = fresh();
    EXPECT_EQ(file.ChooseRegister({.value = 3, .isLaneSpill = true}), (RegLocation{1, 0}));
    EXPECT_EQ(file.ChooseRegister({.value = 0, .isLaneSpill = true}), (RegLocation{1, 1}));
    EXPECT_EQ(file.ChooseRegister({.value = 0, .preferred = {1, 1}, .insists = true}), (RegLocation{1, 1}));
    EXPECT_EQ(file.ChooseRegister({.value = 0, .preferred = {1, 5}, .insists = true}), (RegLocation{1, 5}));
    EXPECT_EQ(file.ChooseRegister({.value = 0, .isLaneSpill = true}), (RegLocation{1, 2}));
    // A lane that is insisted on may lie beyond the limit at once.
    EXPECT_EQ(file.ChooseRegister({.value = 0, .preferred = {7, 2}, .insists = true}), (RegLocation{7, 2}));
    EXPECT_EQ(file.CountInUse(), 1u);
    EXPECT_FALSE(file.ChooseRegister({.value = 3, .preferred = {0, 3}, .insists = true}).IsValid());
    EXPECT_EQ(file.ChooseRegister({.value = 3, .preferred = {0, 3}, .insists = true, .firstAttempt = false}),
              (RegLocation{0, 3}));
    // Its register became one of lanes, whose first free lane the next spill takes.
    EXPECT_EQ(file.CountInUse(), 2u);
    EXPECT_EQ(file.ChooseRegister({.value = 0, .isLaneSpill = true}), (RegLocation{0, 0}));
  }
  {
    // Lanes are packed into the lowest register that holds some, whatever the value's conflicts.
    SCRegFile file = fresh();
    EXPECT_EQ(file.ChooseRegister({.value = 0, .isLaneSpill = true}), (RegLocation{0, 0}));
    EXPECT_EQ(file.ChooseRegister({.value = 3, .isLaneSpill = true}), (RegLocation{0, 1}));
    EXPECT_EQ(file.ChooseRegister({.value = 0, .isLaneSpill = true}), (RegLocation{0, 2}));
  }
}

// What a function writes goes into its interface for its callers: a register that it preserves is written but not
// clobbered, and once the clobber sets are final they stay as they are.
TEST(RegisterAllocation, RecordsWhatAFunctionWritesAndClobbers) {
  for (const bool isFinal : {false, true}) {
    SCOPED_TRACE(isFinal ? "final" : "open");
    MachineIrFixture f;
    SCFunctionInterface& interface = *(f.function->interface = f.cfg.NewAnalysisRecord());
    interface.preservedVector.Set(3);
    interface.allocated = isFinal;
    SCMachineInst* const sum = f.b.Emit(VAddU32, 1, f.Input(MachineReg::Vgpr(3)));
    Store(f, sum);
    ASSERT_EQ(Allocate(f), "");
    const u32 reg = u32(sum->GetDstRegister());
    EXPECT_TRUE(interface.writtenVector.Test(3));
    EXPECT_TRUE(interface.writtenVector.Test(reg));
    EXPECT_FALSE(interface.clobberVector.Test(3));
    EXPECT_EQ(interface.clobberVector.Test(reg), !isFinal && reg != 3);
  }
}

// Without the occupancy option a file's budget is all its registers but the reserved ones. With it the budget leaves
// room for the saved registers of calls and for the registers that the program names, and ten more where that is
// tight; the LDS spill base counts as three VGPRs there and takes one. A budget that the reserved registers fill fails.
TEST(RegisterAllocation, TheBudgetLeavesRoomForOccupancy) {
  struct Case {
    bool occupancy;
    RegFile file;
    u32 regCount, reserved, presetEnd;
    std::optional<u32> budget;
  };
  constexpr std::array kCases{
      Case{false, RegFile::Vector, 100, 1, 0, 99},         Case{true, RegFile::Vector, 100, 0, 0, 30},
      Case{true, RegFile::Vector, 100, 1, 0, 32},          Case{true, RegFile::Vector, 100, 0, 40, 56},
      Case{true, RegFile::Vector, 25, 0, 0, 25},           Case{true, RegFile::Scalar, 100, 6, 0, 94},
      Case{false, RegFile::Scalar, 3, 3, 0, std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.occupancy << " " << u32(c.file) << " " << c.regCount << " " << c.reserved);
    MachineIrFixture f;
    f.compiler->Options().Set(Option::AllocateForOccupancy, c.occupancy);
    SCLatePass pass(f.cfg);
    SCLateFileState& state = pass.files[c.file];
    state.regCount = c.regCount;
    state.reserved = c.reserved;
    state.presetEnd = c.presetEnd;
    u32 budget = 0;
    const SCError error = f.compiler->Try([&] { budget = pass.GetRegisterBudget(c.file); });
    EXPECT_EQ(error, c.budget ? SCError::None : SCError::OutOfRegisters);
    EXPECT_EQ(budget, c.budget.value_or(0));
  }
}

// A called function keeps its reserved registers among those it saves, the lowest first; a file that it saves none of
// has none yet, and is asked again once it saves some. The main function takes them from the top of its budget.
TEST(RegisterAllocation, ReservedRegistersComeFromWhatAFunctionSaves) {
  MachineIrFixture f;
  SCFunctionInterface& interface = *(f.function->interface = f.cfg.NewAnalysisRecord());
  SCLatePass pass(f.cfg);
  SCLateFunctionInfo called(pass.arena, f.function);
  pass.function = &called;
  f.function->isMain = false;
  constexpr i16 kFirst = RegLocation::kFirstReserved;
  constexpr i16 kSecond = RegLocation::kSecondReserved;

  EXPECT_FALSE(pass.GetReservedRegister(RegFile::Vector, kFirst).IsValid());
  interface.preservedVector.Set(5);
  interface.preservedVector.Set(9);
  interface.preservedScalar.Set(40);
  EXPECT_EQ(pass.GetReservedRegister(RegFile::Vector, kFirst), RegLocation::Of(5));
  EXPECT_EQ(pass.GetReservedRegister(RegFile::Vector, kSecond), RegLocation::Of(9));
  EXPECT_EQ(pass.GetReservedRegister(RegFile::Scalar, kFirst), RegLocation::Of(40));
  EXPECT_FALSE(pass.GetReservedRegister(RegFile::Scalar, kSecond).IsValid());
  interface.preservedVector.Clear(5);
  EXPECT_EQ(pass.GetReservedRegister(RegFile::Vector, kFirst), RegLocation::Of(5));  // Kept once handed out.

  // The second is taken with the first, from the set as it was then.
  SCLateFunctionInfo asksFirst(pass.arena, f.function);
  pass.function = &asksFirst;
  interface.preservedVector.ClearAll();
  for (u32 reg : {5, 9}) interface.preservedVector.Set(reg);
  EXPECT_EQ(pass.GetReservedRegister(RegFile::Vector, kFirst), RegLocation::Of(5));
  interface.preservedVector.Clear(9);
  interface.preservedVector.Set(7);
  EXPECT_EQ(pass.GetReservedRegister(RegFile::Vector, kSecond), RegLocation::Of(9));

  // A second found later keeps off the first that has been handed out, even where the set now starts lower.
  SCLateFunctionInfo growing(pass.arena, f.function);
  pass.function = &growing;
  interface.preservedVector.ClearAll();
  interface.preservedVector.Set(5);
  EXPECT_EQ(pass.GetReservedRegister(RegFile::Vector, kFirst), RegLocation::Of(5));
  EXPECT_FALSE(pass.GetReservedRegister(RegFile::Vector, kSecond).IsValid());
  interface.preservedVector.Set(3);
  EXPECT_EQ(pass.GetReservedRegister(RegFile::Vector, kSecond), RegLocation::Of(3));
  EXPECT_EQ(pass.GetReservedRegister(RegFile::Vector, kFirst), RegLocation::Of(5));

  f.function->isMain = true;
  SCLateFunctionInfo main(pass.arena, f.function);
  pass.function = &main;
  const u32 budget = pass.GetRegisterBudget(RegFile::Vector);
  EXPECT_EQ(pass.GetReservedRegister(RegFile::Vector, kFirst), RegLocation::Of(budget - 1));
  EXPECT_EQ(pass.GetReservedRegister(RegFile::Vector, kSecond), RegLocation::Of(budget - 2));
}

// A destination prefers its fixed register, else the register of the source that it is tied to when that source is of
// the file being coloured, also while the source has none (which a tie that must hold then cannot meet), else that of
// the first coloured partner of a copy. The walk that reuses the spilling walk's choice takes the recorded location.
TEST(RegisterAllocation, DestinationsPreferTheirConstraintElseACopyPartner) {
  MachineIrFixture f;
  SCMachineInst* const scalar = f.b.EmitTo(MachineReg::NewSgpr(), SMovB32, 1);
  SCMachineInst* const pair = f.b.EmitTo(MachineReg::NewVgpr(8), VMovB64, 2);
  SCMachineInst* const inst = f.b.EmitTo(MachineReg::NewVgpr(), VAddU32, scalar, pair);
  SCLatePass pass(f.cfg);
  PrepareAllocation(pass);
  SetUpConstraints(pass);
  pass.function = pass.functions[0];
  pass.file = RegFile::Vector;
  pass.Numbering().nextReg = std::max(u32(inst->GetDstRegister()), u32(pair->GetDstRegister())) + 2;
  ResetFileTables(pass);
  SCLateDstInfo& dst = LateInfo(inst).dsts[0];
  const u32 tied = u32(pair->GetDstRegister());
  const u32 self = u32(inst->GetDstRegister());

  dst.constraint = DstConstraint::Fixed;
  dst.fixedReg = 12;
  DestinationPreference p = pass.GetDestinationPreference(inst, 0, false);
  EXPECT_TRUE(p.valid && p.hard);
  EXPECT_EQ(p.file, RegFile::Vector);
  EXPECT_EQ(p.location, RegLocation::Of(12));
  EXPECT_EQ(p.dwords, 0);

  for (const DstConstraint tie : {DstConstraint::MustTie, DstConstraint::WishTie}) {
    dst.constraint = tie;
    dst.tiedSrc = 1;
    pass.State().assignment[tied] = RegLocation{};
    p = pass.GetDestinationPreference(inst, 0, false);
    EXPECT_TRUE(p.valid);
    EXPECT_EQ(p.hard, tie == DstConstraint::MustTie);
    EXPECT_FALSE(p.location.IsValid());
    EXPECT_EQ(p.sourceVirtualReg, tied);
    EXPECT_EQ(p.dwords, 2);
    pass.State().assignment[tied] = {6, 3};
    EXPECT_EQ(pass.GetDestinationPreference(inst, 0, false).location, RegLocation::Of(6));  // Without the lane.
  }

  dst.constraint = DstConstraint::MustTie;
  dst.tiedSrc = 0;
  p = pass.GetDestinationPreference(inst, 0, false);
  EXPECT_FALSE(p.valid);
  EXPECT_FALSE(p.hasHints);
  EXPECT_FALSE(p.sourceVirtualReg);

  dst.constraint = DstConstraint::None;
  pass.affinity.Insert(self, tied + 1);
  pass.State().assignment[tied + 1] = RegLocation{};
  p = pass.GetDestinationPreference(inst, 0, false);
  EXPECT_FALSE(p.valid);
  EXPECT_TRUE(p.hasHints);
  pass.affinity.Insert(self, tied);
  p = pass.GetDestinationPreference(inst, 0, false);
  EXPECT_TRUE(p.valid && !p.hard && p.hasHints);
  EXPECT_EQ(p.location, RegLocation::Of(6));

  dst.location = RegLocation{};
  p = pass.GetDestinationPreference(inst, 0, true);
  EXPECT_TRUE(p.valid && p.hard);
  EXPECT_FALSE(p.location.IsValid());
  dst.location = {RegLocation::kFirstReserved};
  EXPECT_EQ(pass.GetDestinationPreference(inst, 0, true).location,
            pass.GetReservedRegister(RegFile::Vector, RegLocation::kFirstReserved));
}

// A program that spills nothing loses the LDS spill base and what only it read, and keeps what others read.
TEST(RegisterAllocation, ProgramsThatSpillNothingDropTheLdsSpillBase) {
  MachineIrFixture f;
  SCMachineInst* const thread = f.Input(MachineReg::Vgpr(0));
  SCMachineInst* const scaled = f.b.Emit(VAddU32, thread, thread);
  SCMachineInst* const byteOffset = f.b.Emit(VLshlB32, scaled, 2);
  Store(f, f.b.Emit(VAddU32, scaled, 1));
  f.cfg.ldsSpillBase = MachineBuilder::BeforeBranch(f.entry).EmitTo(kPlaceholderReg, TermOpnd, byteOffset);
  f.cfg.ldsSpillBase->SetKept();
  ASSERT_EQ(Allocate(f), "");
  EXPECT_EQ(f.cfg.ldsSpillBase, nullptr);
  EXPECT_FALSE(byteOffset->IsLinked());
  EXPECT_TRUE(scaled->IsLinked());
  EXPECT_TRUE(thread->IsLinked());
  for (const SCMachineInst* inst : f.entry->Insts()) EXPECT_FALSE(inst->Is(TermOpnd));
}

// A generation whose scratch offset stays when nothing else of scratch does.
struct KeepingOffsetHooks final : SCCompileHooks {
  using SCCompileHooks::SCCompileHooks;
  bool KeepsSecondSystemInput() const override { return true; }
};

// A program that spills nothing loses its scratch set-up and the inputs that it was made of, which also leave the
// graph's table of inputs; where the generation keeps the offset, that stays, kept and in the table.
TEST(RegisterAllocation, ProgramsThatSpillNothingDropTheScratchSetUp) {
  for (const bool keepsOffset : {false, true}) {
    SCOPED_TRACE(keepsOffset);
    MachineIrFixture f;
    KeepingOffsetHooks hooks(f.compiler);
    if (keepsOffset) f.compiler->shader.hooks = &hooks;
    SCMachineInst* const offset = f.Input(MachineReg::Sgpr(4));
    SCMachineInst* const descriptor = f.Input(MachineReg::Sgpr(0, 16));
    f.cfg.SetScratchOffsetInput(offset);
    f.cfg.SetScratchDescriptorInput(descriptor);
    Store(f, f.b.Emit(VAddU32, f.Input(), 1));
    ASSERT_EQ(Allocate(f), "");
    EXPECT_FALSE(descriptor->IsLinked());
    EXPECT_FALSE(f.cfg.HoldsOperand(descriptor));
    EXPECT_EQ(f.cfg.scratchDescriptorInput, nullptr);
    EXPECT_EQ(offset->IsLinked(), keepsOffset);
    EXPECT_EQ(f.cfg.HoldsOperand(offset), keepsOffset);
    EXPECT_EQ(f.cfg.scratchOffsetInput, keepsOffset ? offset : nullptr);
    EXPECT_EQ(f.cfg.NumOperands(), keepsOffset ? 1u : 0u);
  }
}

// Where nothing spills, a called function loses the scratch inputs that its caller would pass for its spill code, and
// what its first and last blocks compute from the offset, also where the caller reads its own scratch inputs and so
// keeps them; with a stack for calls it keeps them, and they get registers of their own.
TEST(RegisterAllocation, CalledFunctionsKeepTheirScratchInputsOnlyWithACallStack) {
  for (const auto& [callStack, callerReadsScratch] : {std::pair{false, false}, {true, false}, {false, true}}) {
    SCOPED_TRACE(testing::Message() << callStack << callerReadsScratch);
    MachineIrFixture f;
    SCShaderResultBuilder builder{f.compiler};
    f.compiler->shader.builder = &builder;
    f.compiler->Options().Set(Option::CallStack, callStack);
    f.cfg.hasCalls = true;
    f.cfg.SetScratchOffsetInput(f.Input(MachineReg::Sgpr(4)));
    f.cfg.SetScratchDescriptorInput(f.Input(MachineReg::Sgpr(0, 16)));
    Store(f, f.b.Emit(VAddU32, f.Input(), 1));
    if (callerReadsScratch) f.b.Emit(SAddU32, f.cfg.scratchOffsetInput, 1)->SetKept();

    SCMachineBlock* const header = f.cfg.AppendBlock();
    SCMachineBlock* const exit = f.cfg.AppendBlock();
    SCFunctionRegion* const callee = f.cfg.NewRegion<SCFunctionRegion>(header, exit);
    header->region = exit->region = callee;
    callee->interface = f.cfg.NewAnalysisRecord();
    f.cfg.functions.push_back(callee);
    header->AddEdge(exit);
    MachineBuilder b = MachineBuilder::AtEnd(header);
    const auto input = [&](LinkageInput kind, u32 size) {
      SCMachineInst* const inst = b.EmitTo(MachineReg::NewSgpr(size), InitOpnd);
      inst->Cast<SCMachineInstInitValue>().inputKind = ToUnderlying(kind);
      inst->SetKept();
      return inst;
    };
    SCMachineInst* const descriptor = input(LinkageInput::ScratchDescriptor, 16);
    SCMachineInst* const offset = input(LinkageInput::ScratchOffset, 4);
    SCMachineInst* const start = b.Emit(SAddU32, offset, 16);
    start->SetKept();
    SCMachineInst* const end = MachineBuilder::AtEnd(exit).Emit(SSubU32, offset, 16);
    end->SetKept();

    ASSERT_EQ(Allocate(f), "");
    EXPECT_EQ(f.cfg.scratchDescriptorInput != nullptr, callerReadsScratch);
    for (const SCMachineInst* inst : {descriptor, offset, start, end}) EXPECT_EQ(inst->IsLinked(), callStack);
    if (!callStack) continue;
    EXPECT_EQ(descriptor->GetDstKind(), OperandKind::Sgpr);
    EXPECT_EQ(offset->GetDstKind(), OperandKind::Sgpr);
    const i32 first = descriptor->GetDstRegister();
    EXPECT_TRUE(offset->GetDstRegister() < first || offset->GetDstRegister() >= first + 4) << PrintMachineIr(f.cfg);
  }
}

// Once the stack pseudos are lowered, a shader whose calls take no stack and that uses no other scratch memory has no
// scratch set-up and no scratch inputs, and its stack base is 0; scratch memory used before the stack, or a stack that
// takes some, keeps them.
TEST(RegisterAllocation, AShaderWithoutStackOrScratchLosesItsScratchSetUp) {
  enum class Use { Nothing, EarlierScratch, Stack };
  for (const Use use : {Use::Nothing, Use::EarlierScratch, Use::Stack}) {
    SCOPED_TRACE(int(use));
    MachineIrFixture f;
    SCShaderResultBuilder builder{f.compiler};
    f.compiler->shader.builder = &builder;
    f.compiler->Options().Set(Option::CallStack);
    f.cfg.hasCalls = true;
    f.cfg.SetScratchOffsetInput(f.Input(MachineReg::Sgpr(4)));
    f.cfg.SetScratchDescriptorInput(f.Input(MachineReg::Sgpr(0, 16)));
    f.function->interface = f.cfg.NewAnalysisRecord();
    if (use == Use::EarlierScratch) builder.AddScratchSegment(10, 1);
    if (use == Use::Stack) f.function->interface->frame->size = 8;
    SCMachineInst* const base = f.b.EmitTo(MachineReg::NewSgpr(), StackAlloc, f.cfg.scratchOffsetInput, 0u);
    base->Cast<SCMachineInstStackAlloc>().level = ToUnderlying(StackLevel::Frame);
    base->SetKept();
    Store(f, f.b.Emit(VMovB32, base));

    ASSERT_EQ(Allocate(f), "");
    ASSERT_TRUE(LowerStackAllocs(f.cfg));
    const bool keepsScratch = use != Use::Nothing;
    EXPECT_EQ(f.cfg.scratchDescriptorInput != nullptr, keepsScratch) << PrintMachineIr(f.cfg);
    const SCMachineInst* const stackBase = f.entry->GetFirstAfterEntryPseudos();
    bool hasSetUp = false;
    for (const SCMachineInst* inst : f.entry->Insts()) hasSetUp |= inst->Is(Merge);
    EXPECT_EQ(hasSetUp, keepsScratch) << PrintMachineIr(f.cfg);
    if (keepsScratch) continue;
    ASSERT_TRUE(stackBase && stackBase->Is(SMovB32)) << PrintMachineIr(f.cfg);
    EXPECT_TRUE(stackBase->IsSrcImmediate(0));
    EXPECT_EQ(stackBase->GetSrc(0)->value, 0u);
  }
}

// The live mask is one variable that every kill changes in place: each operand that names it gets the same aligned
// pair, one that nothing else holds.
TEST(RegisterAllocation, EveryLiveMaskGetsTheSameFreeAlignedPair) {
  MachineIrFixture f(14, SCStage::Pixel);
  SCMachineInst* const odd = f.Input(MachineReg::NewSgpr());
  SCMachineInst* const live = f.Input(MachineReg::Of(OperandKind::LiveMask, 1));
  SCMachineInst* const condition = f.b.EmitTo(MachineReg::NewSgpr(8), SMovB64, 0);
  SCMachineInst* const first = f.b.EmitTo(MachineReg::Of(OperandKind::LiveMask, 2), SAndB64, condition, live);
  SCMachineInst* const second = f.b.EmitTo(MachineReg::Of(OperandKind::LiveMask, 3), SAndB64, condition, first);
  f.b.Emit(SAndB64, second, condition)->SetKept();
  Store(f, f.b.Emit(VAddU32, odd, f.Input()));
  ASSERT_EQ(Allocate(f), "");

  const i32 pair = first->GetDstRegister();
  EXPECT_EQ(pair % 2, 0);
  for (const SCMachineOperand* mask : {live->GetDst(), first->GetDst(), second->GetDst(), second->GetSrc(1)}) {
    EXPECT_EQ(mask->kind, OperandKind::Sgpr);
    EXPECT_EQ(mask->reg, pair);
  }
  for (const SCMachineInst* inst : {odd, condition}) {
    const i32 reg = inst->GetDstRegister();
    EXPECT_TRUE(reg + i32(inst->GetDst()->Dwords()) <= pair || reg >= pair + 2) << PrintMachineIr(f.cfg);
  }
}

// With the spill base gone, a compute shader that reads its thread's id for nothing else no longer has the hardware
// load the id's y and z.
TEST(RegisterAllocation, DroppingTheLdsSpillBaseDropsAThreadIdThatOnlyItRead) {
  for (const bool readElsewhere : {false, true}) {
    SCOPED_TRACE(readElsewhere ? "read elsewhere" : "read by the base alone");
    MachineIrFixture f;
    SCShaderResultBuilder builder{f.compiler};
    f.compiler->shader.builder = &builder;
    u32& lastComponent = builder.compute.lastThreadIdComponent;
    lastComponent = 2;
    SCMachineInst* const id = f.Input(MachineReg::Vgpr(0, 12));
    id->SetOpcode(SysInput);
    id->flags.Set(MachineInstFlag::ThreadIdInGroup);
    SCMachineInst* const flat = f.b.Emit(VAddU32, Dword(id, 0), Dword(id, 2));
    Store(f, f.b.Emit(VAddU32, f.Input(), readElsewhere ? MachineSrc(Dword(id, 1)) : MachineSrc(1)));
    f.cfg.ldsSpillBase =
        MachineBuilder::BeforeBranch(f.entry).EmitTo(kPlaceholderReg, TermOpnd, f.b.Emit(VLshlB32, flat, 2));
    f.cfg.ldsSpillBase->SetKept();
    ASSERT_EQ(Allocate(f), "");
    EXPECT_EQ(id->IsLinked(), readElsewhere);
    EXPECT_EQ(lastComponent, readElsewhere ? 2u : 0u);
  }
}

// Where a fault makes the hardware issue a clause again, what the clause read stays in its registers, unless a result
// does not fit otherwise: then the clause ends before that load.
TEST(RegisterAllocation, RetriedClausesKeepWhatTheyRead) {
  for (const bool fits : {true, false}) {
    MachineIrFixture f;
    f.compiler.chip.vgprLimit = 8;
    f.compiler->Options().Set(Option::Xnack);
    f.compiler->Options().Clear(Option::RegisterSpilling);
    SCMachineInst* const id = f.Input();
    SCMachineInst* const firstAddress = f.b.Emit(VAddU32, id, 4);
    std::vector<SCMachineInst*> passing;  // Through the clause.
    for (u32 i = 0; i < (fits ? 1 : 2); ++i) passing.push_back(f.b.Emit(VAddU32, id, 16 + i));
    SCMachineInst* const secondAddress = f.b.Emit(VAddU32, id, 8);
    SCMachineInst* const first =
        AtByteOffset(f.b.EmitTo(MachineReg::NewVgpr(16), BufferLoadDwordx4, firstAddress, 0, 0));
    SCMachineInst* const second = AtByteOffset(f.b.Emit(BufferLoadDword, secondAddress, 0, 0));
    for (u32 i = 0; i < 4; ++i) Store(f, Dword(first, i));
    for (SCMachineInst* value : passing) Store(f, value);
    Store(f, second);
    ASSERT_EQ(Allocate(f), "");
    EXPECT_EQ(test::FindClauseFault(f.cfg), "") << PrintMachineIr(f.cfg);
    EXPECT_EQ(first->Next() == second, fits) << PrintMachineIr(f.cfg);
  }
}

// An export reads its registers after it has issued, so the next one packs its data into others where it can.
TEST(RegisterAllocation, ExportsPackDataAwayFromWhatEarlierOnesRead) {
  MachineIrFixture f(13, SCStage::Pixel);
  std::vector<SCMachineInst*> data;
  for (u32 i = 0; i < 8; ++i) data.push_back(f.Input());
  std::vector<SCMachineInst*> exports;
  for (u32 target = 0; target < 2; ++target) {
    const std::span<SCMachineInst*> sources = std::span(data).subspan(4 * target, 4);
    SCMachineInst* const exp = f.b.EmitTo(MachineReg::Of(OperandKind::ColorExport, target), Exp, sources[0], sources[1],
                                          sources[2], sources[3]);
    for (u32 i = 1; i <= 2; ++i) exp->SetNewDst(i, OperandKind::VirtualVgpr, 4);
    exports.push_back(exp);
  }
  ASSERT_EQ(Allocate(f), "");
  std::set<i32> readBefore;
  for (const SCMachineSrcSlot& src : exports[0]->Srcs()) readBefore.insert(src.FirstReg());
  for (u32 i = 1; i <= 2; ++i)
    EXPECT_FALSE(readBefore.contains(exports[1]->GetDstRegister(i))) << PrintMachineIr(f.cfg);
}

TEST(AllocationChecker, FindsEveryValueThatIsMisplaced) {
  for (u32 seed = 1; seed < 40; seed += 2) {
    RandomProgram program(seed, {.depth = 2});
    const auto expected = program.Run(~u64{0});
    SCLatePass pass(program.cfg);
    PrepareAllocation(pass);
    const SCAllocationChecker checker(pass);
    for (auto step : {SetUpConstraints, AllocateFunctions, PlaceSetupRegisters, ExpandCopies}) step(pass);
    ASSERT_EQ(checker.FindFault(), "");

    // The readers follow the operand, so the fault is that another value is overwritten.
    for (const SCMachineBlock* block : program.cfg.Blocks()) {
      for (const SCMachineInst* inst : Encoded(block, VMadU32U24)) {
        const i32 right = std::exchange(inst->GetDst()->reg, inst->GetDstRegister() == 0 ? 1 : 0);
        if (checker.FindFault().empty()) {
          ASSERT_TRUE(program.Run(~u64{0}) == expected) << seed << ": " << PrintMachineInst(inst);
        }
        inst->GetDst()->reg = right;
      }
    }
  }
}

// Every way in which four registers can be filled from each other.
TEST(ParallelMoves, ActAsOneAssignment) {
  constexpr u32 kCount = 4;
  for (u32 variant = 0; variant < 4 * 256; ++variant) {
    const u32 choices = variant % 256;
    const bool hasSpare = variant & 256;
    const RegFile file = variant & 512 ? RegFile::Scalar : RegFile::Vector;
    const auto reg = [&](u32 number) { return MachineReg::Of(PhysicalKind(file), i32(number)); };
    const auto sourceOf = [&](u32 dst) { return choices >> 2 * dst & 3; };

    MachineIrFixture f;
    test::WaveInterpreter wave;
    wave.exec = 1;
    SCLatePass pass(f.cfg);
    pass.files[file].usedRegs.SetRange(0, kCount);
    pass.files[file].mayTakeSpareReg = hasSpare;
    SCParallelMoves moves(pass);
    std::vector<SCMachineInst*> inputs;
    for (u32 i = 0; i < kCount; ++i) wave.Set(inputs.emplace_back(f.Input(reg(i))), {100 + i});
    for (u32 i = 0; i < kCount; ++i) {
      if (sourceOf(i) != i) moves.Add(reg(i), inputs[sourceOf(i)]);
    }
    moves.Place(f.b);
    std::vector<u32> expected;
    for (u32 i = 0; i < kCount; ++i) {
      Store(f, reg(i));
      expected.push_back(100 + sourceOf(i));
    }
    f.b.Emit(SEndpgm, 0);
    ASSERT_EQ(wave.Run(f.cfg), "");
    ASSERT_EQ(wave.stored[0], expected) << PrintMachineIr(f.cfg);
    EXPECT_LE(pass.files[file].usedRegs.Count(), kCount + hasSpare);
  }
}

// One move clears a pair of VGPRs, so it has to wait until the second register of the pair has been read too.
// Without a spare register, a cycle between registers that hold constants is broken by moving the constants again, not
// by an exchange.
TEST(ParallelMoves, BreakCyclesOfConstantsByMovingTheConstants) {
  for (const RegFile file : kRegFiles) {
    const auto reg = [&](u32 number) { return MachineReg::Of(PhysicalKind(file), i32(number)); };
    const MachineOp move = file == RegFile::Vector ? VMovB32 : SMovB32;
    MachineIrFixture f;
    test::WaveInterpreter wave;
    wave.exec = 1;
    SCLatePass pass(f.cfg);
    pass.files[file].usedRegs.SetRange(0, 2);
    pass.files[file].mayTakeSpareReg = false;
    SCParallelMoves moves(pass);
    SCMachineInst* const seven = f.b.EmitTo(reg(0), move, 7);
    SCMachineInst* const nine = f.b.EmitTo(reg(1), move, 9);
    moves.Add(reg(0), nine);
    moves.Add(reg(1), seven);
    moves.Place(f.b);
    for (u32 i = 0; i < 2; ++i) Store(f, reg(i));
    f.b.Emit(SEndpgm, 0);
    ASSERT_EQ(wave.Run(f.cfg), "");
    EXPECT_EQ(wave.stored[0], (std::vector<u32>{9, 7})) << PrintMachineIr(f.cfg);
    EXPECT_THAT(Encoded(f.entry, file == RegFile::Vector ? VXorB32 : SXorB32), testing::IsEmpty());
    EXPECT_EQ(pass.files[file].usedRegs.Count(), 2u);
  }
}

TEST(ParallelMoves, ClearAPairAfterBothOfItsRegistersAreRead) {
  MachineIrFixture f;
  test::WaveInterpreter wave;
  wave.exec = 1;
  SCLatePass pass(f.cfg);
  pass.files.vector.usedRegs.SetRange(0, 3);
  SCParallelMoves moves(pass);
  SCMachineInst* const high = f.Input(MachineReg::Vgpr(1));
  wave.Set(f.Input(MachineReg::Vgpr(0)), {100});
  wave.Set(high, {101});
  moves.Add(MachineReg::Vgpr(0, 8), u64{0});
  moves.Add(MachineReg::Vgpr(2), high);
  moves.Place(f.b);
  for (u32 reg = 0; reg < 3; ++reg) Store(f, MachineReg::Vgpr(i32(reg)));
  f.b.Emit(SEndpgm, 0);
  ASSERT_EQ(wave.Run(f.cfg), "");
  EXPECT_EQ(wave.stored[0], (std::vector<u32>{0, 0, 101})) << PrintMachineIr(f.cfg);
}

// A step of the scalar division writes its other results before it reads the quotient and the remainder for the last
// time, so those two may not share a register with a result; the divisor, read first, may.
TEST(AllocationPreparation, ADivideStepReadsItsQuotientAndRemainderEarly) {
  MachineIrFixture f;
  std::vector<SCMachineInst*> sources;
  for (u32 i = 0; i < 3; ++i) sources.push_back(f.Input(MachineReg::NewSgpr()));
  SCMachineInst* const step = f.b.EmitTo(MachineReg::NewSgpr(), DivStepU32, sources[0], sources[1], sources[2]);
  f.b.Emit(SMovB32, step)->SetKept();
  SCLatePass pass(f.cfg);
  PrepareAllocation(pass);
  SetUpConstraints(pass);
  EXPECT_TRUE(LateInfo(step).Has(LateInstFlag::Pinned));
  EXPECT_TRUE(LateInfo(step).srcs[0].early);
  EXPECT_TRUE(LateInfo(step).srcs[1].early);
  EXPECT_FALSE(LateInfo(step).srcs[2].early);
}

// One M0 serves every virtual definition of it. A lone definition only becomes the register; a reader that finds
// another value in M0 gets a copy of its definition right before it, which the next reader of that value shares until
// M0 is written again; a reader in another block than its definition also gets one.
TEST(M0Placement, ReadersFindTheirOwnDefinitionInM0) {
  {
    MachineIrFixture f;
    SCMachineInst* const def = f.b.EmitTo(MachineReg::NewM0(), SMovB32, 7);
    SCMachineInst* const reader = f.b.EmitTo(MachineReg::NewVgpr(), VMovrelsB32, MachineReg::Vgpr(0), def);
    const auto count = [&] {
      u32 insts = 0;
      for ([[maybe_unused]] const SCMachineInst* inst : f.entry->Insts()) ++insts;
      return insts;
    };
    const u32 before = count();
    SCLatePass pass(f.cfg);
    PlaceM0Definitions(pass);
    EXPECT_EQ(def->GetDst()->kind, OperandKind::M0);
    EXPECT_EQ(reader->GetSrcDef(1), def);
    EXPECT_EQ(count(), before) << PrintMachineIr(f.cfg);
  }
  MachineIrFixture f;
  SCMachineBlock* const later = f.NewBlock();
  f.entry->RemoveEdge(f.exit);
  f.entry->AddEdge(later);
  later->AddEdge(f.exit);
  SCMachineInst* const a = f.b.EmitTo(MachineReg::NewM0(), SMovB32, 1);
  SCMachineInst* const b = f.b.EmitTo(MachineReg::NewM0(), SMovB32, 2);
  SCMachineInst* const readsB = f.b.EmitTo(MachineReg::NewVgpr(), VMovrelsB32, MachineReg::Vgpr(0), b);
  SCMachineInst* const readsA = f.b.EmitTo(MachineReg::NewVgpr(), VMovrelsB32, MachineReg::Vgpr(0), a);
  SCMachineInst* const readsAAgain = f.b.EmitTo(MachineReg::NewVgpr(), VMovrelsB32, MachineReg::Vgpr(0), a);
  SCMachineInst* const c = f.b.EmitTo(MachineReg::NewM0(), SMovB32, 3);
  SCMachineInst* const readsC = f.b.EmitTo(MachineReg::NewVgpr(), VMovrelsB32, MachineReg::Vgpr(0), c);
  MachineBuilder atLater = MachineBuilder::AtEnd(later);
  SCMachineInst* const readsBLater = atLater.EmitTo(MachineReg::NewVgpr(), VMovrelsB32, MachineReg::Vgpr(0), b);
  SCLatePass pass(f.cfg);
  PlaceM0Definitions(pass);
  EXPECT_EQ(readsB->GetSrcDef(1), b);
  const SCMachineInst* const copy = readsA->GetSrcDef(1);
  ASSERT_NE(copy, a);
  EXPECT_EQ(copy->Next(), readsA);
  EXPECT_TRUE(copy->Is(SMovB32) && copy->GetSrc(0)->Imm32() == 1u) << PrintMachineIr(f.cfg);
  EXPECT_EQ(copy->GetDst()->kind, OperandKind::M0);
  EXPECT_EQ(readsAAgain->GetSrcDef(1), copy);
  EXPECT_EQ(readsC->GetSrcDef(1), c);
  const SCMachineInst* const laterCopy = readsBLater->GetSrcDef(1);
  ASSERT_NE(laterCopy, b);
  EXPECT_EQ(laterCopy->Next(), readsBLater);
  EXPECT_EQ(laterCopy->GetSrc(0)->Imm32(), 2u);
}

// The copy of a definition that also writes SCC writes M0 alone, so that a compare before the reader still decides the
// branch after it. A reader that comes in the layout before the block of its definition is not given a copy of it.
TEST(M0Placement, ACopyWritesOnlyM0AndADefinitionLaterInTheLayoutIsNotRepeated) {
  MachineIrFixture f;
  SCMachineBlock* const later = f.NewBlock();
  f.entry->RemoveEdge(f.exit);
  f.entry->AddEdge(later);
  later->AddEdge(f.exit);
  SCMachineInst* const sum = f.b.EmitTo(MachineReg::NewM0(), SAddU32, f.Input(MachineReg::NewSgpr()), 4);
  sum->SetDst(1, OperandKind::Scc, 0, 4);
  SCMachineInst* const seven = f.b.EmitTo(MachineReg::NewM0(), SMovB32, 7);
  f.b.Emit(VMovrelsB32, MachineReg::Vgpr(0), seven);
  f.b.Compare(SCmpU32, SCCompareCond::Eq, f.Input(MachineReg::NewSgpr()), 0);
  SCMachineInst* const readsSum = f.b.EmitTo(MachineReg::NewVgpr(), VMovrelsB32, MachineReg::Vgpr(0), sum);
  MachineBuilder atLater = MachineBuilder::AtEnd(later);
  SCMachineInst* const nine = atLater.EmitTo(MachineReg::NewM0(), SMovB32, 9);
  SCMachineInst* const readsNine = f.b.EmitTo(MachineReg::NewVgpr(), VMovrelsB32, MachineReg::Vgpr(0), nine);
  SCLatePass pass(f.cfg);
  PlaceM0Definitions(pass);

  const SCMachineInst* const copy = readsSum->GetSrcDef(1);
  ASSERT_NE(copy, sum);
  EXPECT_EQ(copy->Next(), readsSum);
  EXPECT_TRUE(copy->Is(SAddU32)) << PrintMachineIr(f.cfg);
  ASSERT_EQ(copy->GetNumDsts(), 1u) << PrintMachineIr(f.cfg);
  EXPECT_EQ(copy->GetDstKind(), OperandKind::M0);
  EXPECT_EQ(sum->GetDstKind(1), OperandKind::Scc);
  EXPECT_EQ(readsNine->GetSrcDef(1), nine);
  EXPECT_EQ(readsNine->GetSrcKind(1), OperandKind::M0);
}

}  // namespace
}  // namespace qor::sc
