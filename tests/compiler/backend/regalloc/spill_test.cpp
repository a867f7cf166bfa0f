// Spilling: random programs under tiny register limits, run before and after, and the choices that they cannot show.
#include <gmock/gmock.h>

#include "compiler/backend/regalloc/late_pass.h"
#include "compiler/backend/regalloc/spill/spill.h"
#include "compiler/backend/regalloc/spill/ssa_builder.h"
#include "compiler/backend/structure/region_builders.h"
#include "compiler/cfg/machine/dominators.h"
#include "tests/compiler/backend/regalloc/clause_check.h"
#include "tests/compiler/backend/regalloc/random_program.h"

namespace qor::sc {
namespace {

using enum MachineOp;
using test::MachineIrFixture;
using test::RandomProgram;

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

void Store(MachineIrFixture& f, MachineSrc value) { f.b.Emit(BufferStoreDword, 0, 0, value, 0)->SetKept(); }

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
  for (SCMachineInst* pair : pairs) p.b.Emit(BufferStoreDwordx2, p.id, 0, pair, 0)->SetKept();
  ASSERT_EQ(Allocate(p), SCError::None) << p.compiler->LastFailure();
  EXPECT_THAT(Find(p, BufferLoadDword), testing::IsEmpty());
  EXPECT_EQ(p.builder.ScratchEnd(), 0);
  EXPECT_EQ(p.cfg.scratchDescriptorInput, nullptr);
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
    for (const SCMachineInst* load : Find(p, BufferLoadDword)) {
      const SCMachineInst* const save = load->Srcs().back().operand->def;
      EXPECT_TRUE(save->IsStore() && save->GetDstRegister() == 1);
      EXPECT_EQ(save->Cast<SCMachineInstBuffer>().offset, load->Cast<SCMachineInstBuffer>().offset);
      EXPECT_GE(load->Cast<SCMachineInstBuffer>().offset, 48);
    }
    return p.builder.ScratchEnd() - 12;
  };
  EXPECT_GT(scratchDwords(2), 0);
  EXPECT_LE(scratchDwords(6), 13);
}

TEST(Spilling, FailsWhenOneInstructionDoesNotFit) {
  TightProgram p;
  Store(p, Dword(p.b.EmitTo(MachineReg::NewVgpr(48), BufferLoadDwordx4, p.id, 0, 0), 1));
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
