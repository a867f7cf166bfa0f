// Spilling: random programs under tiny register limits, run before and after, and the choices that they cannot show.
#include <gmock/gmock.h>

#include <set>

#include "compiler/backend/control_flow/exec_mask_lowering.h"
#include "compiler/backend/regalloc/late_pass.h"
#include "compiler/backend/regalloc/spill/emitter.h"
#include "compiler/backend/regalloc/spill/occupancy.h"
#include "compiler/backend/regalloc/spill/rematerialize.h"
#include "compiler/backend/regalloc/spill/spill.h"
#include "compiler/backend/regalloc/spill/ssa_builder.h"
#include "compiler/backend/regalloc/steps.h"
#include "compiler/machine/cfg/dominators.h"
#include "compiler/machine/cfg/function_interface.h"
#include "compiler/machine/cfg/region_builders.h"
#include "compiler/machine/ir/source_positions.h"
#include "tests/compiler/backend/regalloc/clause_check.h"
#include "tests/compiler/backend/regalloc/random_program.h"
#include "tests/support/wave_interpreter.h"

namespace qor::sc {
namespace {

using enum MachineOp;
using test::MachineIrFixture;
using test::RandomProgram;

// Where a scratch load reads the set-up.
constexpr u32 kScratchOffsetSrc = 1;
constexpr u32 kScratchResourceSrc = 2;

SCError Allocate(MachineIrFixture& f) {
  const SCError error = f.compiler->Try([&] { AllocateRegisters(f.cfg); });
  if (error == SCError::None) {
    EXPECT_EQ(VerifyMachineIr(f.cfg, MachineIrForm::Allocated), "");
  }
  return error;
}

std::vector<SCMachineInst*> Find(const MachineIrFixture& f, MachineOp opcode) {
  std::vector<SCMachineInst*> found;
  for (const SCMachineBlock* block : f.cfg.Blocks()) {
    for (SCMachineInst* inst : block->Insts()) {
      if (inst->Is(opcode)) found.push_back(inst);
    }
  }
  return found;
}

void Store(MachineIrFixture& f, MachineSrc value) {
  AtByteOffset(f.b.Emit(BufferStoreDword, 0, 0, value, 0))->SetKept();
}

// A reload counts five times as much for each loop around it.
TEST(Spilling, AReloadTwoLoopsDeepCountsTwentyFive) {
  MachineIrFixture f;
  SCMachineInst* const after = f.b.Emit(VMovB32, 0);
  BuildDominators(f.cfg);
  SCLoopRegion* const outer = CreateLoopBefore(after);
  SCMachineInst* const inOuter = MachineBuilder::AtEnd(outer->header->succs[0]).Emit(VMovB32, 1);
  SCLoopRegion* const inner = CreateLoopBefore(inOuter);
  EXPECT_EQ(ReloadWeight(*f.entry), 1u);
  EXPECT_EQ(ReloadWeight(*inOuter->Block()), 5u);
  EXPECT_EQ(ReloadWeight(*inner->header->succs[0]), 25u);
}

TEST(Spilling, RandomProgramsKeepTheirResults) {
  constexpr u32 kSeeds = 200;
  u32 withBoth = 0;
  for (u32 seed = 0; seed < kSeeds && !HasFailure(); ++seed) {
    SCOPED_TRACE(seed);
    RandomProgram program(seed, {.vectorVariables = 2 + seed % 17 % (seed % 2 ? 4 : 17),
                                 .scalarVariables = 4 + seed % 7,
                                 .invariants = seed % 19 == 0 ? 80 : seed % 19,
                                 .depth = 1 + seed % 3,
                                 .statements = 4});
    program.compiler.chip.vgprLimit = seed % 11 < 7 ? 12 : 16;
    program.compiler.chip.sgprLimit = program.isa.GetExtraSgprs() + 20 + seed % 7 + seed % 4;
    if (seed % 2) program.compiler->Options().Clear(Option::CoalesceRegisters);
    if (seed % 5 == 0) program.compiler->Options().Clear(Option::CompactSpillSlots);
    if (seed % 13 < 3) program.compiler->Builder().AddScratchSegment(4, 255);  // Most offsets will need a register.
    const bool retries = seed % 3 == 0;
    if (retries) program.compiler->Options().Set(Option::Xnack);
    const u64 exec = seed % 7 < 4 ? ~u64{0} : 0x8000000100000136;
    const auto expected = program.Run(exec);
    ASSERT_EQ(Allocate(program), SCError::None) << program.compiler->LastFailure() << "\n"
                                                << PrintMachineIr(program.cfg);
    ASSERT_TRUE(program.Run(exec) == expected) << PrintMachineIr(program.cfg);
    if (retries) {
      ASSERT_EQ(test::FindClauseFault(program.cfg), "") << PrintMachineIr(program.cfg);
    }
    withBoth += !Find(program, VReadlaneB32).empty() && !Find(program, BufferLoadDword).empty();
  }
  EXPECT_GT(withBoth, kSeeds / 4);
}

TEST(Spilling, ScalarsGoToMemoryIfAskedTo) {
  u32 spilled = 0;
  for (u32 seed = 0; seed < 40 && !HasFailure(); ++seed) {
    SCOPED_TRACE(seed);
    RandomProgram program(
        seed, {.vectorVariables = 9, .scalarVariables = 8, .invariants = 12, .depth = 2, .generation = 15 + seed % 2});
    program.compiler->Options().Set(Option::SpillToScalarMemory);
    program.compiler.chip.vgprLimit = 8;
    program.compiler.chip.sgprLimit = program.isa.GetExtraSgprs() + 26;
    const auto expected = program.Run(~u64{0});
    if (Allocate(program) != SCError::None) {
      EXPECT_THAT(std::string(program.compiler->LastFailure()), testing::HasSubstr("SCC"));
      continue;
    }
    ASSERT_TRUE(program.Run(~u64{0}) == expected) << PrintMachineIr(program.cfg);
    EXPECT_THAT(Find(program, VWritelaneB32), testing::IsEmpty());
    spilled += !Find(program, SBufferLoadDwordx).empty() && Find(program, SDcacheWb).size() == 1;
  }
  EXPECT_GT(spilled, 10);
}

// Under memory clauses, the reload of the mask that a join puts back into EXEC is bracketed by clause bounds. The
// join's phis are saved after it all the same, with the lanes of both arms.
TEST(Spilling, PhisAreSavedOnceEveryLaneIsBack) {
  u32 withScalarReloads = 0;
  for (u32 seed = 0; seed < 400; ++seed) {
    RandomProgram program(seed, {.vectorVariables = 4 + seed % 9,
                                 .scalarVariables = 3 + seed % 5,
                                 .invariants = seed % 7,
                                 .depth = 2 + seed % 2,
                                 .generation = 15});
    program.compiler->Options().Set(Option::SpillToScalarMemory);
    program.compiler->Options().Set(Option::Xnack);
    program.compiler.chip.vgprLimit = 9 + seed % 3;
    program.compiler.chip.sgprLimit = program.isa.GetExtraSgprs() + 20 + seed % 5;
    const auto expected = program.Run(~u64{0});
    if (Allocate(program) != SCError::None) continue;
    EXPECT_TRUE(program.Run(~u64{0}) == expected) << "seed " << seed;
    EXPECT_EQ(test::FindClauseFault(program.cfg), "") << "seed " << seed << "\n" << PrintMachineIr(program.cfg);
    withScalarReloads += !Find(program, SBufferLoadDwordx).empty();
  }
  EXPECT_GT(withScalarReloads, 50u);
}

// Straight-line code, with scratch memory and eight VGPRs.
struct TightProgram : MachineIrFixture {
  TightProgram() {
    compiler->shader.builder = &builder;
    compiler.chip.vgprLimit = 8;
    cfg.scratchOffsetInput = Input(MachineReg::Sgpr(4));
    cfg.scratchDescriptorInput = Input(MachineReg::Sgpr(0, 16));
  }

  SCShaderResultBuilder builder{compiler};
  SCMachineInst* id = Input(MachineReg::Vgpr(0));
};

TEST(Spilling, ConstantsAreBuiltAgainWithoutScratchMemory) {
  TightProgram p;
  std::vector<SCMachineInst*> pairs;
  for (u32 i = 0; i < 10; ++i) pairs.push_back(p.b.Emit(Merge, p.b.Emit(VMovB32, 100 + i), 7));
  for (SCMachineInst* pair : pairs) AtByteOffset(p.b.Emit(BufferStoreDwordx2, p.id, 0, pair, 0))->SetKept();
  ASSERT_EQ(Allocate(p), SCError::None) << p.compiler->LastFailure();
  EXPECT_THAT(Find(p, BufferLoadDword), testing::IsEmpty());
  EXPECT_EQ(p.builder.ScratchEnd(), 0);
  EXPECT_EQ(p.cfg.scratchDescriptorInput, nullptr);
  EXPECT_EQ(p.builder.scratchResourceReg, std::nullopt);
  EXPECT_EQ(p.builder.scratchOffsetReg, std::nullopt);
}

// Without spill code the scratch set-up goes, and with it what only the set-up read: the copy of the table from which
// the descriptor is loaded stays only where the program reads it too.
TEST(Spilling, TheSetUpGoesWithWhatOnlyItRead) {
  for (const bool isTableRead : {false, true}) {
    SCOPED_TRACE(isTableRead);
    MachineIrFixture f;
    SCShaderResultBuilder builder{f.compiler};
    f.compiler->shader.builder = &builder;
    f.cfg.scratchOffsetInput = f.Input(MachineReg::Sgpr(4));
    SCMachineInst* const lane = f.Input(MachineReg::Vgpr(0));
    SCMachineInst* const table = f.b.EmitTo(MachineReg::NewSgpr(8), SMovB64, f.Input(MachineReg::Sgpr(0, 8)));
    SCMachineInst* const descriptor = f.cfg.scratchDescriptorInput =
        f.b.EmitTo(MachineReg::NewSgpr(16), SLoadDwordx, table, 0, 0);
    for (SCMachineInst* input : {f.cfg.scratchOffsetInput, descriptor}) input->SetKept();
    Store(f, f.b.Emit(VAddU32, 1, lane));
    if (isTableRead) Store(f, f.b.Emit(VMovB32, Lo(table)));
    ASSERT_EQ(Allocate(f), SCError::None) << f.compiler->LastFailure();
    EXPECT_FALSE(descriptor->IsLinked());
    EXPECT_EQ(f.cfg.scratchDescriptorInput, nullptr);
    EXPECT_EQ(table->IsLinked(), isTableRead);
  }
}

// Without a descriptor there is no set-up; without spill code the wave's scratch offset then goes unless the program
// reads it itself.
TEST(Spilling, AnOffsetWithoutADescriptorGoesUnlessTheProgramReadsIt) {
  for (const bool isOffsetRead : {false, true}) {
    SCOPED_TRACE(isOffsetRead);
    MachineIrFixture f;
    SCShaderResultBuilder builder{f.compiler};
    f.compiler->shader.builder = &builder;
    SCMachineInst* const offset = f.cfg.scratchOffsetInput = f.Input(MachineReg::Sgpr(4));
    offset->SetKept();
    Store(f, f.b.Emit(VAddU32, 1, f.Input(MachineReg::Vgpr(0))));
    if (isOffsetRead) Store(f, f.b.Emit(VMovB32, offset));
    ASSERT_EQ(Allocate(f), SCError::None) << f.compiler->LastFailure();
    EXPECT_EQ(offset->IsLinked(), isOffsetRead) << PrintMachineIr(f.cfg);
    EXPECT_EQ(f.cfg.scratchOffsetInput != nullptr, isOffsetRead);
  }
}

// Where spill code may need scratch memory, the allocator notes whether the program reads the scratch inputs itself,
// or the table that the descriptor is loaded from. Without spilling it sets up no scratch and removes none; with
// debug information alone it sets the scratch up but notes nothing.
TEST(Spilling, ScratchFactsAreGatheredOnlyWhereSpillingMayNeedScratch) {
  struct Case {
    bool spilling, readsDescriptor, readsTable, debugInfo = false;
  };
  for (const Case& c : {Case{true, false, false}, Case{true, true, false}, Case{true, false, true},
                        Case{false, true, true}, Case{false, true, true, true}}) {
    SCOPED_TRACE(testing::Message() << c.spilling << c.readsDescriptor << c.readsTable << c.debugInfo);
    MachineIrFixture f(14, SCStage::Compute, c.debugInfo ? SCChipFlag::DebugInfo : Flags<SCChipFlag>{});
    SCShaderResultBuilder builder{f.compiler};
    f.compiler->shader.builder = &builder;
    if (!c.spilling) f.compiler->Options().Clear(Option::RegisterSpilling);
    f.cfg.scratchOffsetInput = f.Input(MachineReg::Sgpr(4));
    SCMachineInst* const table = f.b.EmitTo(MachineReg::NewSgpr(8), SMovB64, f.Input(MachineReg::Sgpr(0, 8)));
    SCMachineInst* const descriptor = f.cfg.scratchDescriptorInput =
        f.b.EmitTo(MachineReg::NewSgpr(16), SLoadDwordx, table, 0, 0);
    for (SCMachineInst* input : {f.cfg.scratchOffsetInput, descriptor}) input->SetKept();
    if (c.readsDescriptor) Store(f, f.b.Emit(VMovB32, Dword(descriptor, 3)));
    if (c.readsTable) Store(f, f.b.Emit(VMovB32, Lo(table)));
    {
      SCLatePass pass(f.cfg);
      PrepareAllocation(pass);
      EXPECT_EQ(pass.scratchRegUsed, c.spilling && c.readsDescriptor);
      EXPECT_EQ(pass.scratchOffsetUsed, c.spilling && c.readsTable);
    }
    if (c.debugInfo) continue;
    ASSERT_EQ(Allocate(f), SCError::None) << f.compiler->LastFailure();
    EXPECT_EQ(descriptor->IsLinked(), !c.spilling || c.readsDescriptor);
    EXPECT_EQ(builder.scratchResourceReg.has_value(), c.readsDescriptor && c.spilling);
  }
}

TEST(Spilling, SlotsAreSharedAndEachReloadFollowsItsOwnSave) {
  const auto scratchDwords = [](u32 rounds) {
    TightProgram p;
    p.builder.AddScratchSegment(4, 3);
    for (u32 round = 0; round < rounds; ++round) {
      std::vector<SCMachineInst*> sums;
      for (u32 i = 0; i < 12; ++i) sums.push_back(p.b.Emit(VAddU32, i, p.id));
      for (SCMachineInst* sum : sums) Store(p, sum);
    }
    EXPECT_EQ(Allocate(p), SCError::None) << p.compiler->LastFailure();
    std::vector<SCMachineInst*> tokenDefs = Find(p, InitOpnd);
    std::erase_if(tokenDefs, [](const SCMachineInst* def) { return def->GetDstKind() != OperandKind::ScratchToken; });
    EXPECT_FALSE(tokenDefs.empty());
    for (const SCMachineInst* load : Find(p, BufferLoadDword)) {
      const SCMachineInst* const save = load->Srcs().back().operand->def;
      EXPECT_TRUE(save->IsStore() && save->GetDstKind() == OperandKind::ScratchToken && !tokenDefs.empty() &&
                  save->GetDstRegister() == tokenDefs.front()->GetDstRegister());
      EXPECT_EQ(save->Cast<SCMachineInstBuffer>().offset, load->Cast<SCMachineInstBuffer>().offset);
      EXPECT_GE(load->Cast<SCMachineInstBuffer>().offset, 48);
    }
    return p.builder.ScratchEnd() - 12;
  };
  EXPECT_GT(scratchDwords(2), 0);
  EXPECT_LE(scratchDwords(6), 13);
}

// Each function notes which of its files needed the spilling walk: here only the vector file, which is too small.
TEST(Spilling, AFunctionNotesTheFilesThatTheWalkSpilled) {
  TightProgram p;
  std::vector<SCMachineInst*> sums;
  for (u32 i = 0; i < 12; ++i) sums.push_back(p.b.Emit(VAddU32, i, p.id));
  for (SCMachineInst* sum : sums) Store(p, sum);
  SCLatePass pass(p.cfg);
  ASSERT_EQ(p.compiler->Try([&] { pass.Run(); }), SCError::None) << p.compiler->LastFailure();
  ASSERT_EQ(pass.functions.size(), 1u);
  EXPECT_TRUE(pass.functions[0]->walked[RegFile::Vector]);
  EXPECT_FALSE(pass.functions[0]->walked[RegFile::Scalar]);
}

// A slot whose byte offset is past the largest immediate offset is addressed through a VGPR that holds the offset; up
// to that the offset is immediate. So it stays after the slots are compacted.
TEST(Spilling, SlotsPastTheImmediateOffsetAreAddressedThroughARegister) {
  for (const bool compacts : {false, true}) {
    SCOPED_TRACE(compacts ? "compacted" : "as spilled");
    TightProgram p;
    if (!compacts) p.compiler->Options().Clear(Option::CompactSpillSlots);
    constexpr u32 kFirstSpillDword = SCMachineInstBuffer::kMaxOffset / 4 - 2;
    p.builder.AddScratchSegment(kFirstSpillDword, 1);
    for (u32 round = 0; round < 3; ++round) {
      std::vector<SCMachineInst*> sums;
      for (u32 i = 0; i < 12; ++i) sums.push_back(p.b.Emit(VAddU32, i, p.id));
      for (SCMachineInst* sum : sums) Store(p, sum);
    }
    ASSERT_EQ(Allocate(p), SCError::None) << p.compiler->LastFailure();

    u32 immediate = 0, inRegister = 0;
    const auto offsetOf = [&](const SCMachineInst* access) {
      const SCMachineInstBuffer& buffer = access->Cast<SCMachineInstBuffer>();
      if (!buffer.offen) {
        ++immediate;
        EXPECT_LE(buffer.offset, u32(SCMachineInstBuffer::kMaxOffset));
        return buffer.offset;
      }
      ++inRegister;
      const SCMachineInst* const setup = access->GetSrcDef(memory_src::kAddress);
      EXPECT_TRUE(setup && setup->Is(VMovB32)) << PrintMachineIr(p.cfg);
      const u32 offset = setup ? setup->GetSrc(0)->Imm32() : 0;
      EXPECT_GT(offset, u32(SCMachineInstBuffer::kMaxOffset));
      return offset;
    };
    for (const SCMachineInst* load : Find(p, BufferLoadDword)) {
      const SCMachineInst* const save = load->Srcs().back().operand->def;
      ASSERT_TRUE(save->IsStore()) << PrintMachineIr(p.cfg);
      EXPECT_EQ(offsetOf(load), offsetOf(save));
      EXPECT_GE(offsetOf(load), 4 * kFirstSpillDword);
    }
    EXPECT_GT(immediate, 0u);
    EXPECT_GT(inRegister, 0u);
  }
}

// Under retried accesses a clause's end reads the registers that died inside it, the offsets of spills among them. A
// spill that compaction brings under the largest immediate offset loses its offset's set-up, and the clause's end then
// reads a 0 in its place.
TEST(Spilling, AClauseEndReadsZeroForAnOffsetThatCompactionMadeImmediate) {
  TightProgram p;
  p.compiler->Options().Set(Option::Xnack);
  constexpr u32 kFirstSpillDword = SCMachineInstBuffer::kMaxOffset / 4 - 2;
  p.builder.AddScratchSegment(kFirstSpillDword, 1);
  for (u32 round = 0; round < 3; ++round) {
    std::vector<SCMachineInst*> sums;
    for (u32 i = 0; i < 12; ++i) sums.push_back(p.b.Emit(VAddU32, i, p.id));
    for (SCMachineInst* sum : sums) Store(p, sum);
  }
  ASSERT_EQ(Allocate(p), SCError::None) << p.compiler->LastFailure();
  u32 zeros = 0;
  for (const SCMachineInst* note : Find(p, Note)) {
    if (note->Cast<SCMachineInstNote>().noteKind != ToUnderlying(NoteKind::VectorClauseEnd)) continue;
    for (u32 i = 0; i < note->GetNumSrcSlots(); ++i) {
      const SCMachineOperand* const src = note->GetSrc(i);
      if (src->IsImmediate()) {
        EXPECT_EQ(src->Imm32(), 0u);
        ++zeros;
        continue;
      }
      EXPECT_TRUE(!src->def || src->def->IsLinked()) << PrintMachineIr(p.cfg);
    }
  }
  EXPECT_GT(zeros, 0u) << PrintMachineIr(p.cfg);
}

// The slots reloaded most often move into the LDS that the client grants, 4 bytes for each thread of the group from the
// end of what the shader uses already; a grant smaller than one slot moves nothing.
// Only where the slots are compacted, which counts their reloads. M0 bounds the accesses by the size of the LDS, with
// the entry block's move of that size where it has one; the reads follow the entry's LDS token where it has one.
TEST(Spilling, HotSlotsMoveIntoTheLdsThatTheClientGrants) {
  struct Case {
    u32 grantedDwords;
    bool compacted;
    bool hasLimit;
  };
  for (const auto& [grantedDwords, compacted, hasLimit] :
       {Case{32, true, false}, {128, true, false}, {128, false, false}, {128, true, true}}) {
    SCOPED_TRACE(testing::Message() << grantedDwords << " " << compacted << " " << hasLimit);
    TightProgram p;
    const u32 ldsSize = p.compiler->Isa().GetLdsBytesPerComputeUnit();
    SCMachineInst* const existing = hasLimit ? p.b.EmitTo(MachineReg::NewM0(), SMovB32, ldsSize) : nullptr;
    if (existing) existing->SetKept();
    SCMachineInst* const token = hasLimit ? p.b.EmitTo(MachineReg::Of(OperandKind::LdsToken), InitOpnd) : nullptr;
    if (token) token->SetKept();
    p.compiler->Options().Set(Option::CompactSpillSlots, compacted);
    constexpr u32 kThreads = 64, kUsedBefore = 10, kFirstOffset = 12;
    p.compiler.chip.tuning.ldsSpillDwords = grantedDwords;
    p.cfg.groupThreadCount = kThreads;
    p.builder.sharedMemoryBytes = kUsedBefore;
    SCMachineInst* const byteOffset = p.b.Emit(VLshlB32, p.id, 2);
    for (u32 round = 0; round < 3; ++round) {
      std::vector<SCMachineInst*> sums;
      for (u32 i = 0; i < 12; ++i) sums.push_back(p.b.Emit(VAddU32, i, p.id));
      for (SCMachineInst* sum : sums) Store(p, sum);
    }
    p.cfg.ldsSpillBase = MachineBuilder::BeforeBranch(p.entry).EmitTo(kPlaceholderReg, TermOpnd, byteOffset);
    p.cfg.ldsSpillBase->SetKept();
    ASSERT_EQ(Allocate(p), SCError::None) << p.compiler->LastFailure();
    EXPECT_THAT(Find(p, BufferLoadDword), testing::Not(testing::IsEmpty()));

    const u32 movable = compacted ? 4 * grantedDwords / (4 * kThreads) : 0;
    std::set<u32> offsets;
    for (const SCMachineInst* read : Find(p, DsReadB32)) offsets.insert(read->Cast<SCMachineInstDs>().offset0);
    for (const SCMachineInst* write : Find(p, DsWriteB32)) {
      EXPECT_TRUE(offsets.contains(write->Cast<SCMachineInstDs>().offset0)) << PrintMachineIr(p.cfg);
    }
    EXPECT_EQ(offsets.size(), movable) << PrintMachineIr(p.cfg);
    std::vector<SCMachineInst*> limits;
    for (SCMachineInst* move : Find(p, SMovB32)) {
      if (move->GetDst()->IsM0()) limits.push_back(move);
    }
    EXPECT_EQ(limits.size(), movable == 0 && !existing ? 0u : 1u) << PrintMachineIr(p.cfg);
    for (const SCMachineInst* limit : limits) {
      EXPECT_EQ(limit->GetSrc(0)->Imm32(), ldsSize);
      EXPECT_EQ(limit->flags.Has(MachineInstFlag::Flag4), limit != existing);
    }
    if (existing) {
      EXPECT_THAT(limits, testing::ElementsAre(existing));
    }
    std::vector<SCMachineInst*> tokens;
    for (SCMachineInst* input : Find(p, InitOpnd)) {
      if (input->GetDst()->kind == OperandKind::LdsToken) tokens.push_back(input);
    }
    EXPECT_EQ(tokens.size(), movable == 0 && !token ? 0u : 1u) << PrintMachineIr(p.cfg);
    for (const SCMachineInst* read : Find(p, DsReadB32)) EXPECT_EQ(read->GetSrcDef(1), tokens.at(0));
    if (token) {
      EXPECT_THAT(tokens, testing::ElementsAre(token));
    }
    u32 expected = kFirstOffset;
    for (const u32 offset : offsets) {
      EXPECT_EQ(offset, expected);
      expected += 4 * kThreads;
    }
    EXPECT_EQ(p.builder.sharedMemoryBytes, movable == 0 ? kUsedBefore : kFirstOffset + movable * 4 * kThreads);
  }
}

// Spill code that moved into the LDS reads M0 as the size of the LDS. Where the program has put another value there in
// between, M0 is loaded with the size again in front of the access.
TEST(Spilling, AccessesMovedIntoTheLdsFindItsSizeInM0) {
  TightProgram p;
  const u32 ldsSize = p.compiler->Isa().GetLdsBytesPerComputeUnit();
  p.compiler.chip.tuning.ldsSpillDwords = 1024;
  p.cfg.groupThreadCount = 64;
  SCMachineInst* const byteOffset = p.b.Emit(VLshlB32, p.id, 2);
  for (u32 round = 0; round < 3; ++round) {
    std::vector<SCMachineInst*> sums;
    for (u32 i = 0; i < 12; ++i) sums.push_back(p.b.Emit(VAddU32, i, p.id));
    SCMachineInst* const other = p.b.EmitTo(MachineReg::NewM0(), SMovB32, 7 + round);
    Store(p, p.b.Emit(VMovrelsB32, MachineReg::Vgpr(0), other));
    for (SCMachineInst* sum : sums) Store(p, sum);
  }
  p.cfg.ldsSpillBase = MachineBuilder::BeforeBranch(p.entry).EmitTo(kPlaceholderReg, TermOpnd, byteOffset);
  p.cfg.ldsSpillBase->SetKept();
  ASSERT_EQ(Allocate(p), SCError::None) << p.compiler->LastFailure();
  ASSERT_THAT(Find(p, DsReadB32), testing::Not(testing::IsEmpty())) << PrintMachineIr(p.cfg);

  const SCMachineInst* m0 = nullptr;
  for (const SCMachineInst* inst : p.entry->Insts()) {
    if (inst->Is(DsReadB32, DsWriteB32)) {
      ASSERT_TRUE(m0 && m0->Is(SMovB32) && m0->GetSrc(0)->Imm32() == ldsSize) << PrintMachineIr(p.cfg);
      EXPECT_EQ(inst->Srcs().back().operand, m0->GetDst()) << PrintMachineInst(inst);
    }
    if (inst->GetDstKind() == OperandKind::M0) m0 = inst;
  }
}

TEST(Spilling, FailsWhenOneInstructionDoesNotFit) {
  TightProgram p;
  Store(p, Dword(AtByteOffset(p.b.EmitTo(MachineReg::NewVgpr(48), BufferLoadDwordx4, p.id, 0, 0)), 1));
  EXPECT_EQ(Allocate(p), SCError::OutOfRegisters);
  EXPECT_THAT(std::string(p.compiler->LastFailure()), testing::HasSubstr("needs 12 at once"));
}

TEST(Spilling, WideScalarLoadsAreRepeatedAndNarrowed) {
  struct Case {
    std::vector<std::pair<u32, u32>> reads;  // First dword and count.
    bool hasRegisterOffset;
    u32 skipped, dwords;
  };
  const Case cases[] = {
      {{{2, 2}}, false, 2, 2},           {{{0, 1}, {5, 1}}, false, 0, 8},         {{{1, 1}, {4, 1}}, false, 1, 4},
      {{{1, 1}, {4, 1}}, true, 0, 8},    {{{1, 1}, {2, 2}, {4, 1}}, false, 0, 8},  // The pair stays aligned.
      {{{11, 1}, {15, 1}}, false, 8, 8},
  };
  for (const Case& each : cases) {
    TightProgram p;
    p.compiler.chip.sgprLimit = p.isa.GetExtraSgprs() + 40;
    p.compiler->Options().Clear(Option::SplitWideSgprs);
    SCMachineInst* const table = p.Input(MachineReg::Sgpr(6, 8));
    std::vector<SCMachineInst*> loads;
    for (u32 i = 0; i < 20; ++i) {
      const MachineSrc offset = each.hasRegisterOffset ? Lo(table) : MachineSrc(16);
      loads.push_back(p.b.EmitTo(MachineReg::NewSgpr(64), SLoadDwordx, table, offset, 0));
    }
    for (SCMachineInst* load : loads) {
      for (const auto& [first, count] : each.reads) {
        const MachineSrc part = Part(load, 4 * first, 4 * count);
        Store(p, count == 1 ? p.b.Emit(VMovB32, part) : Lo(p.b.Emit(VLshlB64, part, 1)));
      }
    }
    const SCMachineInst* const firstReader = loads.back()->Next();
    ASSERT_EQ(Allocate(p), SCError::None) << p.compiler->LastFailure() << PrintMachineIr(p.cfg);
    const SCMachineInst* const copy = firstReader->GetSrcDef(0);
    EXPECT_EQ(copy->Next(), firstReader);
    EXPECT_EQ(copy->GetDst()->Dwords(), each.dwords);
    EXPECT_EQ(each.hasRegisterOffset ? 16 : copy->GetSrc(1)->Imm32(), 16 + 4 * each.skipped);
  }
}

// The loads are picked until the pressure is at most 12 below the budget, or, with the option to aim at the count that
// the failed colouring reported, at most that count: aiming lower repeats more loads.
TEST(Spilling, WideScalarLoadsAimBelowTheBudgetOrAtTheReportedCount) {
  std::array<u32, 2> repeated{};
  for (const bool toReportedCount : {false, true}) {
    TightProgram p;
    p.compiler.chip.sgprLimit = p.isa.GetExtraSgprs() + 40;
    p.compiler->Options().Clear(Option::SplitWideSgprs);
    if (toReportedCount) p.compiler->Options().Set(Option::RematerializeToReportedCount);
    SCMachineInst* const table = p.Input(MachineReg::Sgpr(6, 8));
    std::vector<SCMachineInst*> loads;
    for (u32 i = 0; i < 20; ++i) loads.push_back(p.b.EmitTo(MachineReg::NewSgpr(16), SLoadDwordx, table, 16 * i, 0));
    for (SCMachineInst* load : loads) Store(p, p.b.Emit(VAddU32, Part(load, 0, 4), Part(load, 12, 4)));
    ASSERT_EQ(Allocate(p), SCError::None) << p.compiler->LastFailure() << PrintMachineIr(p.cfg);
    for (const SCMachineBlock* block : p.cfg.Blocks()) {
      for (const SCMachineInst* inst : block->Insts()) {
        repeated[toReportedCount] += inst->Is(SLoadDwordx) && inst->Next() && inst->Next()->Is(VAddU32);
      }
    }
  }
  EXPECT_GT(repeated[0], 0u);
  EXPECT_GT(repeated[1], repeated[0]);
}

// A program that may spill into scratch memory, run on a wave whose lanes start from different values.
struct ScratchProgram : MachineIrFixture {
  ScratchProgram() {
    compiler->shader.builder = &builder;
    cfg.scratchOffsetInput = Input(MachineReg::Sgpr(4));
    cfg.scratchDescriptorInput = Input(MachineReg::Sgpr(0, 16));
    for (SCMachineInst* input : {cfg.scratchOffsetInput, cfg.scratchDescriptorInput}) input->SetKept();
  }

  std::array<std::vector<u32>, test::WaveInterpreter::kLanes> Run() const {
    test::WaveInterpreter wave;
    test::WaveInterpreter::Lanes lanes{};
    for (u32 lane = 0; lane < lanes.size(); ++lane) lanes[lane] = lane * 0x9E3779B9u >> 7;
    wave.Set(lane, lanes);
    wave.Set(scalar, {0x7654321});
    EXPECT_EQ(wave.Run(cfg), "");
    return wave.stored;
  }

  // Sums values that all live at once.
  static MachineSrc Crowd(MachineBuilder& at, MachineOp opcode, MachineSrc seed, u32 count) {
    std::vector<SCMachineInst*> values;
    for (u32 i = 1; i <= count; ++i) values.push_back(at.Emit(opcode, seed, 0x9E37B * i));
    MachineSrc sum = values[0];
    for (u32 i = 1; i < count; ++i) sum = at.Emit(opcode == VXorB32 ? VAddU32 : SAddU32, sum, values[i]);
    return sum;
  }

  static u32 Count(const SCMachineBlock* block, MachineOp opcode) {
    u32 count = 0;
    for (const SCMachineInst* inst : block->Insts()) count += inst->Is(opcode);
    return count;
  }

  SCShaderResultBuilder builder{compiler};
  SCMachineInst* lane = Input(MachineReg::Vgpr(0));
  SCMachineInst* scalar = Input(MachineReg::Sgpr(6));
};

// A scratch descriptor that the shader loads from a table is loaded straight into the set-up's registers, even where
// the inputs leave no run of four apart from the table's address, which a retried load must not overwrite. The
// shader's own scratch accesses read the set-up, and so does what read a copy of an input.
TEST(Spilling, ALoadedScratchDescriptorTakesTheRegistersOfTheSetUp) {
  MachineIrFixture f;
  SCShaderResultBuilder builder{f.compiler};
  f.compiler->shader.builder = &builder;
  f.compiler->Options().Set(Option::Xnack);
  f.compiler.chip.sgprLimit = f.isa.GetExtraSgprs() + 24;  // Sixteen beside the set-up's eight.
  SCMachineInst* const table = f.Input(MachineReg::Sgpr(0, 8));
  std::vector<SCMachineInst*> waiting;
  for (const MachineReg input : {MachineReg::Sgpr(4, 8), MachineReg::Sgpr(6), MachineReg::Sgpr(8, 8)}) {
    waiting.push_back(f.Input(input));
  }
  f.cfg.scratchOffsetInput = f.Input(MachineReg::Sgpr(12));
  SCMachineInst* const lane = f.Input(MachineReg::Vgpr(0));
  SCMachineInst* const descriptor = f.cfg.scratchDescriptorInput =
      f.b.EmitTo(MachineReg::NewSgpr(16), SLoadDwordx, table, 0, 0);
  for (SCMachineInst* input : {f.cfg.scratchOffsetInput, descriptor}) input->SetKept();
  SCMachineInst* const offsetCopy = f.b.EmitTo(MachineReg::NewSgpr(), SMovB32, f.cfg.scratchOffsetInput);
  SCMachineInst* const own = AtByteOffset(f.b.Emit(BufferStoreDword, 0, offsetCopy, lane, descriptor));
  own->SetKept();
  for (SCMachineInst* input : waiting)
    AtByteOffset(f.b.Emit(BufferStoreDword, lane, 0, f.b.Emit(VMovB32, Lo(input)), 0))->SetKept();

  ASSERT_EQ(Allocate(f), SCError::None) << f.compiler->LastFailure() << PrintMachineIr(f.cfg);
  ASSERT_TRUE(builder.scratchResourceReg && builder.scratchOffsetReg);
  EXPECT_EQ(descriptor->GetDstRegister(), i32(*builder.scratchResourceReg)) << PrintMachineIr(f.cfg);
  EXPECT_EQ(own->GetSrcSlot(3).FirstReg(), i32(*builder.scratchResourceReg));
  EXPECT_EQ(own->GetSrcSlot(memory_src::kOffset).FirstReg(), i32(*builder.scratchOffsetReg));
  EXPECT_FALSE(offsetCopy->IsLinked());
}

// Three uniform rounds: entry -> header -> body -> latch -> header, and header -> leave -> after -> exit. The caller
// fills the blocks and then calls Finish.
struct LoopProgram : ScratchProgram {
  LoopProgram() {
    entry->RemoveEdge(exit);
    for (auto [from, to] : {std::pair{entry, header},
                            {header, body},
                            {body, latch},
                            {latch, header},
                            {header, leave},
                            {leave, after},
                            {after, exit}}) {
      from->AddEdge(to);
    }
    for (SCMachineBlock* block : {header, body, latch, leave}) block->region = loop;
    loop->parent = function;
    MachineBuilder at = MachineBuilder::AtEnd(header);
    round = at.EmitTo(MachineReg::NewSgpr(), Phi, 0);
    at.Compare(IfWvU32, SCCompareCond::Lt, round, 3)->SetKept();
    round->AppendSrc(MachineBuilder::AtEnd(latch).Emit(SAddU32, 1, round)->GetDst());
  }

  void Finish() {
    loop->ClaimBlocks();
    BuildDominators(cfg);
    LowerExecMask(cfg);
    ASSERT_EQ(VerifyMachineIr(cfg), "");
  }

  SCMachineBlock* header = NewBlock();
  SCMachineBlock* body = NewBlock();
  SCMachineBlock* latch = NewBlock();
  SCMachineBlock* leave = NewBlock();
  SCMachineBlock* after = NewBlock();
  SCLoopRegion* loop = cfg.Arena().New<SCLoopRegion>(header, after, latch);
  SCMachineInst* round = nullptr;
};

// What a phi takes from a predecessor: the moves that carry it to the phi's register, where some are left, are looked
// through.
const SCMachineInst* IncomingValue(const SCMachineInst* phi, const SCMachineBlock* pred) {
  const SCMachineInst* def = phi->GetSrcDef(phi->Block()->FindPredIndex(pred));
  while (def && IsPlainMove(*def) && def->GetSrcDef(0)) def = def->GetSrcDef(0);
  return def;
}

// Allocates the program's registers, and it computes what it computed before.
void AllocateKeepingResults(ScratchProgram& p) {
  const auto expected = p.Run();
  ASSERT_EQ(Allocate(p), SCError::None) << p.compiler->LastFailure() << PrintMachineIr(p.cfg);
  EXPECT_TRUE(p.Run() == expected);
}

// Where both arms of an if reload a vector, each through its own load, the join takes the two loads through a new phi
// at its head, in a register, and the reader after the join reads that phi without a reload of its own.
TEST(Spilling, AJoinOfTwoReloadsTakesThemThroughANewPhi) {
  ScratchProgram p;
  p.compiler.chip.vgprLimit = 8;
  SCMachineInst* const kept = p.b.Emit(VAddU32, 5, p.lane);
  SCMachineInst* const reader = p.b.Emit(VXorB32, kept, 3);
  AtByteOffset(p.b.Emit(BufferStoreDword, 0, 0, reader, 0))->SetKept();
  BuildDominators(p.cfg);
  const SCIfRegion* const region = CreateIfElseBefore(reader);
  MachineBuilder::AtEnd(region->header).Compare(IfWvU32, SCCompareCond::Lt, p.scalar, 3)->SetKept();
  std::array<SCMachineInst*, 2> armReaders{};
  for (u32 arm = 0; arm < armReaders.size(); ++arm) {
    MachineBuilder at = MachineBuilder::AtEnd(region->header->succs[arm]);
    armReaders[arm] = at.Emit(VAddU32, p.Crowd(at, VXorB32, p.lane, 9), kept);
    AtByteOffset(at.Emit(BufferStoreDword, 0, 0, armReaders[arm], 0))->SetKept();
  }
  BuildDominators(p.cfg);
  LowerExecMask(p.cfg);
  ASSERT_EQ(VerifyMachineIr(p.cfg), "");
  ASSERT_NO_FATAL_FAILURE(AllocateKeepingResults(p));
  EXPECT_EQ(p.Count(region->exit, BufferLoadDword), 0u) << PrintMachineIr(p.cfg);
  const SCMachineInst* const joined = reader->GetSrcDef(0);
  ASSERT_TRUE(joined->IsPhi() && joined->Block() == region->exit) << PrintMachineIr(p.cfg);
  for (u32 arm = 0; arm < armReaders.size(); ++arm) {
    const SCMachineInst* const reload = armReaders[arm]->GetSrcDef(1);
    EXPECT_TRUE(reload->Is(BufferLoadDword) && reload->Block() == region->header->succs[arm]) << PrintMachineIr(p.cfg);
    EXPECT_EQ(IncomingValue(joined, reload->Block()), reload) << PrintMachineIr(p.cfg);
  }
}

// Where both arms of an if reload a scalar, the join takes no phi: the scalar is out of registers there, and the reader
// after the join reloads it in its own block. The scalars are saved into the lanes of one vector register.
TEST(Spilling, AJoinOfTwoScalarReloadsReloadsAgain) {
  ScratchProgram p;
  p.compiler.chip.sgprLimit = p.isa.GetExtraSgprs() + 24;
  SCMachineInst* const kept = p.b.Emit(SAddU32, p.scalar, 7);
  SCMachineInst* const reader = p.b.Emit(VMovB32, kept);
  AtByteOffset(p.b.Emit(BufferStoreDword, 0, 0, reader, 0))->SetKept();
  BuildDominators(p.cfg);
  const SCIfRegion* const region = CreateIfElseBefore(reader);
  MachineBuilder::AtEnd(region->header).Compare(IfWvU32, SCCompareCond::Lt, p.scalar, 3)->SetKept();
  for (SCMachineBlock* arm : region->header->succs) {
    MachineBuilder at = MachineBuilder::AtEnd(arm);
    AtByteOffset(at.Emit(BufferStoreDword, 0, 0,
                         at.Emit(VMovB32, at.Emit(SAddU32, p.Crowd(at, SAddU32, p.scalar, 16), kept)), 0))
        ->SetKept();
  }
  BuildDominators(p.cfg);
  LowerExecMask(p.cfg);
  ASSERT_EQ(VerifyMachineIr(p.cfg), "");
  ASSERT_NO_FATAL_FAILURE(AllocateKeepingResults(p));
  EXPECT_EQ(p.Count(region->exit, Phi), 0u) << PrintMachineIr(p.cfg);
  const SCMachineInst* const reload = reader->GetSrcDef(0);
  EXPECT_TRUE(reload->Is(VReadlaneB32) && reload->Block() == reader->Block()) << PrintMachineIr(p.cfg);
  // The saved scalars share one vector register, lane by lane from lane 0.
  const std::vector<SCMachineInst*> saves = Find(p, VWritelaneB32);
  ASSERT_GE(saves.size(), 2u) << PrintMachineIr(p.cfg);
  for (u32 i = 0; i < saves.size(); ++i) {
    EXPECT_EQ(saves[i]->GetDst()->reg, saves[0]->GetDst()->reg) << PrintMachineIr(p.cfg);
    EXPECT_EQ(saves[i]->GetSrc(1)->Imm32(), i) << PrintMachineIr(p.cfg);
  }
}

// A vector that the loop body has to give up is reloaded once a round, at the end of the latch, and comes back to the
// header through a phi, which the readers in the loop and after it read. So it is when the loop itself never reads it,
// and when the slots keep the offsets that the spill code gave them, with no compaction to place them again.
TEST(Spilling, AValueThatTheLoopLosesIsReloadedAtTheLatch) {
  for (const auto& [isReadInLoop, compacts] : {std::pair{true, true}, {false, true}, {true, false}}) {
    SCOPED_TRACE(testing::Message() << (isReadInLoop ? "read in the loop" : "read after it")
                                    << (compacts ? "" : ", slots not compacted"));
    LoopProgram p;
    p.compiler.chip.vgprLimit = 8;
    if (!compacts) p.compiler->Options().Clear(Option::CompactSpillSlots);
    SCMachineInst* const kept = p.b.Emit(VAddU32, 5, p.lane);
    MachineBuilder at = MachineBuilder::AtEnd(p.body);
    SCMachineInst* const seed = at.Emit(VAddU32, p.round, isReadInLoop ? kept : p.lane);
    AtByteOffset(at.Emit(BufferStoreDword, 0, 0, p.Crowd(at, VXorB32, seed, 9), 0))->SetKept();
    MachineBuilder end = MachineBuilder::AtEnd(p.after);
    SCMachineInst* const store = AtByteOffset(end.Emit(BufferStoreDword, 0, 0, kept, 0));
    store->SetKept();
    AtByteOffset(end.Emit(BufferStoreDword, 0, 0, p.lane, 0))->SetKept();
    p.Finish();
    ASSERT_NO_FATAL_FAILURE(AllocateKeepingResults(p));
    EXPECT_EQ(p.Count(p.after, BufferLoadDword), 0u) << PrintMachineIr(p.cfg);
    const SCMachineInst* const joined = store->GetSrcDef(memory_src::kData);
    ASSERT_TRUE(joined->IsPhi() && joined->Block() == p.header) << PrintMachineIr(p.cfg);
    const SCMachineInst* const reload = IncomingValue(joined, p.latch);
    EXPECT_TRUE(reload->Is(BufferLoadDword) && reload->Block() == p.latch) << PrintMachineIr(p.cfg);
    EXPECT_EQ(IncomingValue(joined, p.entry), kept) << PrintMachineIr(p.cfg);
    if (isReadInLoop) {
      EXPECT_EQ(seed->GetSrcDef(1), joined);
    }
  }
}

// A vector that the loop body gives up and reads again further on is reloaded there, and that reload is what the latch
// hands back to the header: the header's phi joins it with the definition from the way in, and the readers after the
// loop read the phi.
TEST(Spilling, AValueReloadedInTheLoopBodyReachesTheHeaderFromTheLatch) {
  LoopProgram p;
  p.compiler.chip.vgprLimit = 8;
  SCMachineInst* const kept = p.b.Emit(VAddU32, 5, p.lane);
  MachineBuilder at = MachineBuilder::AtEnd(p.body);
  SCMachineInst* const seed = at.Emit(VAddU32, p.round, p.lane);
  SCMachineInst* const reader = at.Emit(VAddU32, p.Crowd(at, VXorB32, seed, 9), kept);
  AtByteOffset(at.Emit(BufferStoreDword, 0, 0, reader, 0))->SetKept();
  SCMachineInst* const after = AtByteOffset(MachineBuilder::AtEnd(p.after).Emit(BufferStoreDword, 0, 0, kept, 0));
  after->SetKept();
  p.Finish();
  ASSERT_NO_FATAL_FAILURE(AllocateKeepingResults(p));
  const SCMachineInst* const reloaded = reader->GetSrcDef(1);
  ASSERT_TRUE(reloaded->Is(BufferLoadDword) && reloaded->Block() == p.body) << PrintMachineIr(p.cfg);
  const SCMachineInst* const joined = after->GetSrcDef(memory_src::kData);
  ASSERT_TRUE(joined->IsPhi() && joined->Block() == p.header) << PrintMachineIr(p.cfg);
  EXPECT_EQ(IncomingValue(joined, p.entry), kept) << PrintMachineIr(p.cfg);
  EXPECT_EQ(IncomingValue(joined, p.latch), reloaded) << PrintMachineIr(p.cfg);
  EXPECT_EQ(p.builder.scratchOffsetReg, u32(reloaded->GetSrcSlot(kScratchOffsetSrc).FirstReg()));
  EXPECT_EQ(p.builder.scratchResourceReg, u32(reloaded->GetSrcSlot(kScratchResourceSrc).FirstReg()));
}

// A vector that the loop body defines anew each round, gives up, and reads again in the latch, is reloaded there; it
// does not live round the loop, so the header, which its block does not dominate, takes no phi for it.
TEST(Spilling, AValueDefinedInTheLoopTakesNoPhiAtItsHeader) {
  LoopProgram p;
  p.compiler.chip.vgprLimit = 8;
  MachineBuilder at = MachineBuilder::AtEnd(p.body);
  SCMachineInst* const local = at.Emit(VAddU32, p.round, 7);
  AtByteOffset(at.Emit(BufferStoreDword, 0, 0, p.Crowd(at, VXorB32, local, 9), 0))->SetKept();
  SCMachineInst* const reader = MachineBuilder::AtEnd(p.latch).Emit(VXorB32, local, 5);
  AtByteOffset(MachineBuilder::AtEnd(p.latch).Emit(BufferStoreDword, 0, 0, reader, 0))->SetKept();
  p.Finish();
  ASSERT_NO_FATAL_FAILURE(AllocateKeepingResults(p));
  const SCMachineInst* const reload = reader->GetSrcDef(0);
  EXPECT_TRUE(reload->Is(BufferLoadDword) && reload->Block() == p.latch) << PrintMachineIr(p.cfg);
  for (const SCMachineInst* inst : p.header->Insts()) {
    EXPECT_FALSE(inst->IsPhi() && inst->GetDst()->IsVgpr()) << PrintMachineIr(p.cfg);
  }
}

// A vector that the loop loses and that is given up again after the loop before its reader is reloaded there: the phi
// that the header took for it is read by nothing, and goes with the latch's reload.
TEST(Spilling, AHeaderPhiThatNothingReadsGoesWithItsReload) {
  LoopProgram p;
  p.compiler.chip.vgprLimit = 8;
  SCMachineInst* const kept = p.b.Emit(VAddU32, 5, p.lane);
  MachineBuilder at = MachineBuilder::AtEnd(p.body);
  AtByteOffset(at.Emit(BufferStoreDword, 0, 0, p.Crowd(at, VXorB32, at.Emit(VAddU32, p.round, 7), 9), 0))->SetKept();
  MachineBuilder end = MachineBuilder::AtEnd(p.after);
  AtByteOffset(end.Emit(BufferStoreDword, 0, 0, p.Crowd(end, VXorB32, end.Emit(VAddU32, p.round, 3), 9), 0))->SetKept();
  SCMachineInst* const reader = end.Emit(VXorB32, kept, 1);
  AtByteOffset(end.Emit(BufferStoreDword, 0, 0, reader, 0))->SetKept();
  p.Finish();
  ASSERT_NO_FATAL_FAILURE(AllocateKeepingResults(p));
  EXPECT_TRUE(reader->GetSrcDef(0)->Is(BufferLoadDword)) << PrintMachineIr(p.cfg);
  for (const SCMachineInst* inst : p.header->Insts()) {
    EXPECT_FALSE(inst->IsPhi() && inst->GetDst()->IsVgpr()) << PrintMachineIr(p.cfg);
  }
  EXPECT_EQ(p.Count(p.latch, BufferLoadDword), 0u) << PrintMachineIr(p.cfg);
}

// A phi that takes one dword of a pair from the latch, where the pair's other dword is read on its own, brings back
// just that dword: one single-dword reload at the latch, not the pair.
TEST(Spilling, APhiTakingOneDwordOfAPairReloadsJustThatDword) {
  LoopProgram p;
  p.compiler.chip.vgprLimit = 8;
  MachineBuilder head = MachineBuilder::After(p.round);
  SCMachineInst* const carried = head.EmitTo(MachineReg::NewVgpr(), Phi, p.b.Emit(VAddU32, 5, p.lane));
  MachineBuilder at = MachineBuilder::AtEnd(p.body);
  SCMachineInst* const pair = at.Emit(Merge, at.Emit(VXorB32, carried, 7), at.Emit(VAddU32, carried, p.round));
  SCMachineInst* const seed = at.Emit(VAddU32, p.round, Lo(pair));
  AtByteOffset(at.Emit(BufferStoreDword, 0, 0, at.Emit(VAddU32, p.Crowd(at, VXorB32, seed, 9), Lo(pair)), 0))
      ->SetKept();
  carried->AppendSrc(pair->GetDst());
  carried->MutableSrcSlot(1) = Hi(pair).slot;
  AtByteOffset(MachineBuilder::AtEnd(p.after).Emit(BufferStoreDword, 0, 0, carried, 0))->SetKept();
  p.Finish();
  ASSERT_NO_FATAL_FAILURE(AllocateKeepingResults(p));
  const std::vector<SCMachineInst*> latchLoads = [&] {
    std::vector<SCMachineInst*> loads;
    for (SCMachineInst* inst : p.latch->Insts()) {
      if (inst->IsLoad()) loads.push_back(inst);
    }
    return loads;
  }();
  ASSERT_EQ(latchLoads.size(), 1u) << PrintMachineIr(p.cfg);
  EXPECT_TRUE(latchLoads[0]->Is(BufferLoadDword)) << PrintMachineIr(p.cfg);
}

// A loop that keeps every value it carries in the register it entered with reloads nothing on the way back, and joins
// nothing at its header but what the program joins there.
TEST(Spilling, ALoopThatKeepsItsValuesReloadsNothingAtTheLatch) {
  LoopProgram p;
  SCMachineInst* const kept = p.b.Emit(VAddU32, 5, p.lane);
  SCMachineInst* const wide = p.b.Emit(Merge, p.b.Emit(VXorB32, p.lane, 3), kept);
  MachineBuilder at = MachineBuilder::AtEnd(p.body);
  AtByteOffset(at.Emit(BufferStoreDword, 0, 0, at.Emit(VAddU32, p.round, kept), 0))->SetKept();
  AtByteOffset(at.Emit(BufferStoreDword, 0, 0, at.Emit(VAddU32, Lo(wide), Hi(wide)), 0))->SetKept();
  AtByteOffset(MachineBuilder::AtEnd(p.after).Emit(BufferStoreDword, 0, 0, kept, 0))->SetKept();
  p.Finish();
  const u32 phisBefore = p.Count(p.header, Phi);
  ASSERT_NO_FATAL_FAILURE(AllocateKeepingResults(p));
  for (const SCMachineBlock* block : p.cfg.Blocks()) {
    EXPECT_EQ(p.Count(block, BufferLoadDword), 0u) << PrintMachineIr(p.cfg);
  }
  EXPECT_EQ(p.Count(p.header, Phi), phisBefore) << PrintMachineIr(p.cfg);
}

// A scalar that a loop counted on keeping and lost is reloaded, for each block that read it in its register, in front
// of the first of them, and nothing is added on the way back to the header.
TEST(Spilling, AScalarThatTheLoopLosesIsReloadedInEachBlockThatReadsIt) {
  LoopProgram p;
  p.compiler.chip.sgprLimit = p.isa.GetExtraSgprs() + 24;
  SCMachineInst* const kept = p.b.Emit(SAddU32, p.scalar, 7);
  MachineBuilder at = MachineBuilder::AtEnd(p.body);
  SCMachineInst* const first = at.Emit(SAddU32, kept, p.round);
  SCMachineInst* const second = at.Emit(SXorB32, kept, first);
  AtByteOffset(at.Emit(BufferStoreDword, 0, 0, at.Emit(VMovB32, p.Crowd(at, SAddU32, second, 16)), 0))->SetKept();
  SCMachineInst* const last = MachineBuilder::AtEnd(p.after).Emit(VMovB32, kept);
  AtByteOffset(MachineBuilder::AtEnd(p.after).Emit(BufferStoreDword, 0, 0, last, 0))->SetKept();
  p.Finish();
  ASSERT_NO_FATAL_FAILURE(AllocateKeepingResults(p));
  const SCMachineInst* const reload = first->GetSrcDef(0);
  EXPECT_TRUE(reload->Is(VReadlaneB32) && reload->Block() == p.body) << PrintMachineIr(p.cfg);
  EXPECT_EQ(second->GetSrcDef(0), reload);
  EXPECT_TRUE(last->GetSrcDef(0)->Is(VReadlaneB32) && last->GetSrcDef(0)->Block() == p.after);
  for (const SCMachineInst* inst : p.latch->Insts()) {
    const bool readsTheLane = inst->Is(VReadlaneB32) && inst->GetSrc(0)->reg == reload->GetSrc(0)->reg &&
                              inst->GetSrc(1)->Imm32() == reload->GetSrc(1)->Imm32();
    EXPECT_FALSE(readsTheLane) << PrintMachineIr(p.cfg);
  }
}

// Under spilling, a call evicts what lives on in the registers that its callee clobbers, but not the copies that it
// reads as its arguments: those die at the call and are never saved. What lives on comes back from its slot.
TEST(Spilling, ACallEvictsWhatItsCalleeClobbersButNotTheArgumentsThatItKills) {
  ScratchProgram p;
  p.compiler.chip.vgprLimit = 8;
  SCFunctionInterface* const handler = p.cfg.NewAnalysisRecord();
  for (u32 reg : {2u, 3u}) {
    handler->arguments.push_back(p.cfg.Arena().New<SCArgLocation>(0u, ArgLocationKind::Vector, reg, 4u));
  }
  handler->returnValues.push_back(p.cfg.Arena().New<SCArgLocation>(0u, ArgLocationKind::Vector, 2u, 4u));
  handler->clobberVector.SetRange(0, 8);
  SCMachineInst* const killed = p.b.Emit(VAddU32, 1, p.lane);
  SCMachineInst* const kept = p.b.Emit(VAddU32, 5, p.lane);
  SCMachineInst* const across = p.b.Emit(VAddU32, 9, p.lane);
  SCMachineInst* const trap = p.b.EmitTo(MachineReg::NewVgpr(), STrap, 1, 0, killed, kept);
  trap->SetSrcFunction(1, handler);
  SCMachineInst* const reader = p.b.Emit(VAddU32, p.b.Emit(VAddU32, trap, kept), across);
  AtByteOffset(p.b.Emit(BufferStoreDword, 0, 0, reader, 0))->SetKept();

  ASSERT_EQ(Allocate(p), SCError::None) << p.compiler->LastFailure() << PrintMachineIr(p.cfg);
  EXPECT_EQ(trap->GetSrcSlot(2).FirstReg(), 2) << PrintMachineIr(p.cfg);
  EXPECT_EQ(trap->GetSrcSlot(3).FirstReg(), 3);
  EXPECT_TRUE(reader->GetSrcDef(0)->GetSrcDef(1)->Is(BufferLoadDword)) << PrintMachineIr(p.cfg);
  EXPECT_TRUE(reader->GetSrcDef(1)->Is(BufferLoadDword)) << PrintMachineIr(p.cfg);
  std::set<const SCMachineInst*> saved;
  for (const SCMachineInst* store : Find(p, BufferStoreDword)) {
    if (store->GetNumDsts() != 0) saved.insert(store->Prev());
  }
  EXPECT_EQ(saved, (std::set<const SCMachineInst*>{kept, across})) << PrintMachineIr(p.cfg);
}

// The spilling walk's register choice, on six VGPRs, each holding a value: a run that is free comes first even where
// the value would rather not have it; then the lowest-numbered value that can be built again gives way, wherever it
// is; what is locked or pinned never does, and a lock stays while any set holds it. Lanes share a register.
struct EightVgprs : MachineIrFixture {
  EightVgprs() { compiler.chip.vgprLimit = 8; }  // Two of them are kept for spill code.
};

struct Occupied : EightVgprs {
  Occupied() {
    for (u32 i = 0; i < 5; ++i) values.push_back(b.Emit(VMovB32, 100 + i));
    values.push_back(b.Emit(VAddU32, 1, Input()));
    request = b.Emit(VAddU32, values[0], values[5]);
    for (SCMachineInst* value : values)
      AtByteOffset(b.Emit(BufferStoreDword, 0, 0, b.Emit(VAddU32, value, request), 0))->SetKept();
    PrepareAllocation(pass);
    pass.function = pass.functions[0];
    pass.file = RegFile::Vector;
    RenumberFile(pass);
    MarkRematerializable(pass);
    pieces = pass.arena.New<SpillPieceTable>(pass);
  }

  u32 Reg(const SCMachineInst* inst) const { return u32(inst->GetDst()->reg); }
  SpillPiece& Piece(const SCMachineInst* inst) { return pieces->Of(Reg(inst)); }

  // Into register `at`, the values from the highest number down.
  void Fill(RegisterOccupancy& occupancy, std::vector<u32> at) {
    for (u32 i = 0; i < values.size(); ++i) {
      occupancy.Occupy(pass.arena.New<Residence>(Residence{&Piece(values[i]), RegLocation::Of(at[i])}),
                       [](u32) { return true; });
    }
  }

  std::vector<SCMachineInst*> values;
  SCMachineInst* request = nullptr;
  SCLatePass pass{cfg};
  SpillPieceTable* pieces = nullptr;
};

TEST(Spilling, ARegisterIsFreedByTheCheapestValueThatCanGiveWay) {
  {
    Occupied o;
    RegisterOccupancy occupancy(o.pass, *o.pieces);
    ASSERT_EQ(occupancy.Limit(), 6u);
    ASSERT_TRUE(o.Piece(o.values[1]).IsRematerializable());
    ASSERT_FALSE(o.Piece(o.values[5]).IsRematerializable());
    o.Fill(occupancy, {5, 4, 3, 2, 1, 0});
    EXPECT_EQ(occupancy.ChooseRegister({.value = o.Reg(o.request)}).reg, 5);  // Lowest value, highest register.
    EXPECT_EQ(o.Piece(o.values[0]).current, nullptr);
    EXPECT_EQ(occupancy.CountAvailable(), 6u);
  }
  {
    Occupied o;
    RegisterOccupancy occupancy(o.pass, *o.pieces);
    o.Fill(occupancy, {0, 1, 2, 3, 4, 5});
    occupancy.Vacate(o.Reg(o.values[3]));
    o.pass.State().conflicts.AddRange(o.Reg(o.request), 3, 1);
    EXPECT_EQ(occupancy.ChooseRegister({.value = o.Reg(o.request)}).reg, 3);              // Free, though it conflicts.
    for (u32 i : {0, 1, 2, 4, 5}) EXPECT_NE(o.Piece(o.values[i]).current, nullptr) << i;  // Nothing evicted.
  }
  {
    Occupied o;
    RegisterOccupancy occupancy(o.pass, *o.pieces);
    o.Fill(occupancy, {0, 1, 2, 3, 4, 5});
    for (u32 i = 0; i < 2; ++i) occupancy.Lock(LockSet::Sources, o.Piece(o.values[i]));
    occupancy.Lock(LockSet::Instruction, o.Piece(o.values[1]));
    o.Piece(o.values[2]).isPinned = true;
    EXPECT_EQ(occupancy.ChooseRegister({.value = o.Reg(o.request)}).reg, 3);  // Not the locked or the pinned.
    occupancy.Lock(LockSet::Sources, o.Piece(o.values[4]));
    occupancy.Lock(LockSet::Sources, o.Piece(o.values[4]));
    // Every run of three holds a locked or a pinned value.
    EXPECT_FALSE(occupancy.ChooseRegister({.value = o.Reg(o.values[3]), .count = 3}).IsValid());
    EXPECT_FALSE(occupancy.ChooseRegister({.value = o.Reg(o.values[3]), .count = 2, .mayEvict = false}).IsValid());
    occupancy.Release(LockSet::Sources);
    EXPECT_EQ(occupancy.ChooseRegister({.value = o.Reg(o.values[3]), .count = 2, .alignment = 2}).reg, 4);
    EXPECT_EQ(o.Piece(o.values[4]).current, nullptr);
    EXPECT_TRUE(RegisterOccupancy::IsLocked(LockSet::Instruction, o.Piece(o.values[1])));
    EXPECT_EQ(o.Piece(o.values[5]).current, nullptr);
    EXPECT_EQ(occupancy.CountAvailable(), 4u);  // All but the locked v1 and the pinned v2.
  }
  {
    // Spilled scalars fill the lanes of one register, the first from the top of the file; it is free again once the
    // last of them has been read back.
    Occupied o;
    RegisterOccupancy occupancy(o.pass, *o.pieces);
    std::vector<RegLocation> lanes;
    for (u32 i = 0; i < 2; ++i) {
      lanes.push_back(occupancy.ChooseLane({.value = o.Reg(o.values[i])}));
      occupancy.Occupy(o.pass.arena.New<Residence>(Residence{&o.Piece(o.values[i]), lanes.back()}),
                       [](u32) { return true; });
    }
    EXPECT_EQ(lanes, (std::vector<RegLocation>{{5, 0}, {5, 1}}));
    EXPECT_EQ(occupancy.CountPinned(), 1u);
    occupancy.Vacate(o.Reg(o.values[0]));
    EXPECT_FALSE(occupancy.IsFree(5));
    occupancy.Vacate(o.Reg(o.values[1]));
    EXPECT_TRUE(occupancy.IsFree(5));
  }
}

// A copy of a value is built part by part from the start of its registers, so the parts must come from the most
// aligned to the least; and only so many definitions deep.
TEST(Spilling, WhatCanBeBuiltAgainDependsOnTheAlignmentOfItsPartsAndTheirDepth) {
  MachineIrFixture f;
  const auto pair = [&] { return f.b.EmitTo(MachineReg::NewSgpr(8), SMovB64, 7); };
  const auto quad = [&] { return f.b.EmitTo(MachineReg::NewSgpr(16), Undefined); };
  SCMachineInst* const widestFirst = f.b.EmitTo(MachineReg::NewSgpr(32), Merge, quad(), pair(), pair());
  SCMachineInst* const widestLast = f.b.EmitTo(MachineReg::NewSgpr(32), Merge, pair(), pair(), quad());
  SCMachineInst* const single = f.b.EmitTo(MachineReg::NewSgpr(), SMovB32, 3);
  SCMachineInst* const pairOfSingle = f.b.EmitTo(MachineReg::NewSgpr(8), Merge, single, single);
  SCMachineInst* const tooDeep = f.b.EmitTo(MachineReg::NewSgpr(16), Merge, pairOfSingle, pair());
  SCLatePass pass(f.cfg);
  PrepareAllocation(pass);
  pass.function = pass.functions[0];
  pass.file = RegFile::Scalar;
  RenumberFile(pass);
  MarkRematerializable(pass);

  const auto isRematerializable = [](const SCMachineInst* inst) {
    return LateInfo(inst).Has(LateInstFlag::Rematerializable);
  };
  EXPECT_TRUE(isRematerializable(widestFirst)) << PrintMachineIr(f.cfg);
  EXPECT_FALSE(isRematerializable(widestLast));  // The quad would start two registers in.
  EXPECT_TRUE(isRematerializable(pairOfSingle));
  EXPECT_FALSE(isRematerializable(tooDeep));  // Its constants are two definitions below it.
}

// A scalar saved dword by dword gives a lane write of its own for each, in order, each into a new vector value; a
// range comes back one lane read for each dword, joined by a merge that follows them, and a single dword by one read.
TEST(Spilling, LaneSavesWriteOneValueEachAndRangesComeBackThroughAMerge) {
  MachineIrFixture f;
  std::vector<MachineSrc> parts;
  for (u32 i = 0; i < 4; ++i) parts.push_back(f.b.EmitTo(MachineReg::NewSgpr(), SMovB32, 10 + i));
  SCMachineInst* const wide = f.b.EmitTo(MachineReg::NewSgpr(16), Merge, parts[0], parts[1], parts[2], parts[3]);
  SCMachineInst* const reader = f.b.Emit(VMovB32, Dword(wide, 3));
  Store(f, reader);
  SCLatePass pass(f.cfg);
  PrepareAllocation(pass);
  pass.function = pass.functions[0];
  pass.file = RegFile::Scalar;
  RenumberFile(pass);
  const u32 first = u32(wide->GetDst()->reg);

  SCSpillEmitter& emitter = SCSpillEmitter::Create(pass);
  MachineBuilder save = MachineBuilder::After(wide);
  std::vector<SCMachineInst*> writes;
  for (u32 i = 0; i < 4; ++i) writes.push_back(emitter.Save(save, first + i, Dword(wide, i)));
  std::set<const SCMachineOperand*> holders;
  for (u32 i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(writes[i]->Is(VWritelaneB32));
    EXPECT_EQ(writes[i]->GetSrcSlot(0).offset, 4 * i);
    EXPECT_EQ(LateInfo(writes[i]).spillRecord->reg, first + i);
    EXPECT_EQ(LateInfo(writes[i]).spillRecord->slot, SCSpillRecord::kNoSlot);
    holders.insert(writes[i]->GetDst());
    EXPECT_EQ(writes[i]->Prev(), i == 0 ? wide : writes[i - 1]);
  }
  EXPECT_EQ(holders.size(), 4u);
  EXPECT_TRUE(pass.State().spilled);

  MachineBuilder reload = MachineBuilder::Before(reader);
  SCMachineInst* const one = emitter.ReloadRange(reload, first + 3, 1, RegLocation::Of(7));
  EXPECT_TRUE(one->Is(VReadlaneB32));
  EXPECT_EQ(one->GetSrcDef(0), writes[3]);
  EXPECT_EQ(LateInfo(one).dsts[0].location, RegLocation::Of(7));
  SCMachineInst* const three = emitter.ReloadRange(reload, first, 3, RegLocation::Of(8));
  ASSERT_TRUE(three->Is(Merge));
  EXPECT_EQ(three->Next(), reader);
  EXPECT_EQ(three->GetDst()->size, 12);
  EXPECT_EQ(LateInfo(three).dsts[0].location, RegLocation::Of(8));
  for (u32 i = 0; i < 3; ++i) {
    const SCMachineInst* const read = three->GetSrcDef(i);
    EXPECT_TRUE(read->Is(VReadlaneB32));
    EXPECT_EQ(read->GetSrcDef(0), writes[i]);
    EXPECT_EQ(LateInfo(read).dsts[0].location, RegLocation::Of(8 + i));
  }
  EXPECT_EQ(three->Prev(), three->GetSrcDef(2));
}

// Under spilling too, a load with a status dword writes over the zeros that it reads: its result takes their
// registers, while the values around it go to memory.
TEST(Spilling, AResultTiedToASourceTakesItsRegisters) {
  ScratchProgram p;
  p.compiler.chip.vgprLimit = 10;
  SCMachineInst* const kept = p.b.Emit(VAddU32, 5, p.lane);
  SCMachineInst* const load = AtByteOffset(p.b.EmitTo(MachineReg::NewVgpr(20), BufferLoadDwordx4, p.lane, 0, 0));
  load->Cast<SCMachineInstBuffer>().tfe = true;
  MachineBuilder at = MachineBuilder::AtEnd(p.entry);
  SCMachineInst* const sum = at.Emit(VAddU32, p.Crowd(at, VXorB32, Dword(load, 4), 9), kept);
  Store(p, sum);
  Store(p, Dword(load, 0));

  ASSERT_EQ(Allocate(p), SCError::None) << p.compiler->LastFailure() << PrintMachineIr(p.cfg);
  ASSERT_THAT(Find(p, BufferLoadDword), testing::Not(testing::IsEmpty())) << PrintMachineIr(p.cfg);
  EXPECT_EQ(load->Srcs().back().FirstReg(), load->GetDstRegister()) << PrintMachineIr(p.cfg);
  EXPECT_EQ(load->Srcs().back().Dwords(), 5u);
}
// A pair whose dwords are read apart comes back a dword at a time: the reader of the high dword, once the crowd has
// pushed it out, reloads just that dword, and the low one, still in its register, stays there for its own reader.
TEST(Spilling, AReaderOfOneDwordOfAPairReloadsJustThatDword) {
  ScratchProgram p;
  p.compiler.chip.vgprLimit = 8;
  MachineBuilder& at = p.b;
  SCMachineInst* const pair = at.Emit(Merge, at.Emit(VXorB32, p.lane, 7), at.Emit(VAddU32, p.lane, 3));
  SCMachineInst* const crowd = at.Emit(VAddU32, p.Crowd(at, VXorB32, Lo(pair), 9), Lo(pair));
  SCMachineInst* const high = at.Emit(VAddU32, crowd, Hi(pair));
  Store(p, at.Emit(VXorB32, high, Lo(pair)));
  LowerExecMask(p.cfg);
  ASSERT_NO_FATAL_FAILURE(AllocateKeepingResults(p));
  u32 reloads = 0;
  for (const SCMachineInst* inst = crowd->Next(); inst; inst = inst->Next()) reloads += inst->IsLoad();
  EXPECT_EQ(reloads, 1u) << PrintMachineIr(p.cfg);
  EXPECT_TRUE(high->GetSrcDef(1)->Is(BufferLoadDword)) << PrintMachineIr(p.cfg);
}

// A source that is read after the result is written keeps its registers until the result has its own, also where it
// dies there: the walk that spills gives the result no dword of the sources that a quad sum of differences reads late,
// though it may take the registers of the one that it reads first.
TEST(Spilling, ASourceReadLateKeepsItsRegistersFromTheResult) {
  ScratchProgram p;
  p.compiler.chip.vgprLimit = 8;
  MachineBuilder& at = p.b;
  SCMachineInst* const kept = at.Emit(VAddU32, 5, p.lane);
  SCMachineInst* const early = at.Emit(Merge, at.Emit(VXorB32, p.lane, 7), at.Emit(VAddU32, p.lane, 3));
  SCMachineInst* const reference = at.Emit(VXorB32, p.lane, 11);
  SCMachineInst* const accumulator = at.Emit(Merge, at.Emit(VAddU32, p.lane, 1), at.Emit(VXorB32, p.lane, 2));
  SCMachineInst* const crowd = at.Emit(VAddU32, ScratchProgram::Crowd(at, VXorB32, p.lane, 9), kept);
  SCMachineInst* const sad = at.EmitTo(MachineReg::NewVgpr(8), VQsadPkU16U8, early, reference, accumulator);
  Store(p, at.Emit(VAddU32, Lo(sad), crowd));
  Store(p, Hi(sad));
  ASSERT_EQ(Allocate(p), SCError::None) << p.compiler->LastFailure() << PrintMachineIr(p.cfg);
  ASSERT_THAT(Find(p, BufferLoadDword), testing::Not(testing::IsEmpty())) << PrintMachineIr(p.cfg);
  const auto overlaps = [&](u32 src) {
    const SCMachineSrcSlot slot = sad->GetSrcSlot(src);
    const i32 first = slot.FirstReg(), end = first + i32(slot.Dwords());
    return first < sad->GetDstRegister() + 2 && sad->GetDstRegister() < end;
  };
  EXPECT_FALSE(overlaps(0)) << PrintMachineIr(p.cfg);
  EXPECT_FALSE(overlaps(1)) << PrintMachineIr(p.cfg);
}

TEST(MachineSsa, JoinsDefinitionsAndNamesWhatHasNone) {
  MachineIrFixture f;
  f.entry->RemoveEdge(f.exit);
  std::vector<SCMachineInst*> writes;
  for (SCMachineBlock* arm : {f.NewBlock(), f.NewBlock()}) {
    f.entry->AddEdge(arm);
    arm->AddEdge(f.exit);
    f.b = MachineBuilder::AtEnd(arm);
    f.b.EmitTo(MachineReg::Vgpr(1), VMovB32, 5);
    writes.push_back(f.b.EmitTo(MachineReg::Vgpr(0), VMovB32, MachineReg::Vgpr(1)));
  }
  const SCMachineInst* const reader =
      MachineBuilder::AtEnd(f.exit).EmitTo(MachineReg::Vgpr(3), VAddU32, MachineReg::Vgpr(0), MachineReg::Vgpr(2));
  for (u32 round = 0; round < 2; ++round) {
    SCMachineValueTable values(f.cfg);
    values.CollectValues();
    values.BuildSsa();
    ASSERT_THAT(Find(f, Phi), testing::ElementsAre(reader->GetSrcDef(0)));
    for (u32 i = 0; i < 2; ++i) EXPECT_EQ(reader->GetSrcDef(0)->GetSrcDef(i), writes[i]);
    EXPECT_EQ(writes[0]->GetSrcDef(0), writes[0]->Prev());
    EXPECT_THAT(Find(f, Undefined), testing::ElementsAre(reader->GetSrcDef(1)));
  }
}

}  // namespace
}  // namespace qor::sc
