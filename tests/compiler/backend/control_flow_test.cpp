// Random nests of control flow, lowered and run on a wave, against each lane's own run of the source.
#include <gmock/gmock.h>

#include <random>

#include "compiler/backend/control_flow/exec_mask_lowering.h"
#include "compiler/machine/cfg/dominators.h"
#include "compiler/machine/cfg/waterfall.h"
#include "compiler/machine/encode/final_code.h"
#include "compiler/machine/result/result_builder.h"
#include "tests/support/machine_ir_fixture.h"
#include "tests/support/wave_interpreter.h"

namespace qor::sc {
namespace {

using enum MachineOp;
using test::WaveInterpreter;

// Each lane has one variable, x.
struct Statement {
  enum Kind { Mix, Store, Waterfall, Kill, LaneIf, UniformIf, Switch, Loop, CountedLoop, WhileLoop, Break, Continue };

  Kind kind;
  u32 number;
  std::vector<std::vector<Statement>> bodies{};

  bool IsLoop() const { return kind >= Loop && kind <= WhileLoop; }
  u32 Shift() const { return number % 16; }
};
using Body = std::vector<Statement>;

constexpr u32 kFactor = 0x9E37B;
constexpr u32 kUniformInput = 2;

// How a uniform if tests the uniform input: by a scalar compare, by a vector compare of a copy in a VGPR, or by one of
// its bits.
enum class UniformTest { Scalar, Vector, Bit };

UniformTest UniformTestOf(const Statement& s) { return UniformTest(s.number / 6 % 3); }

bool TestsClearBit(const Statement& s) { return s.number % 4 >= 2; }

bool TakesThenArm(const Statement& s) {
  if (UniformTestOf(s) == UniformTest::Bit) {
    const bool isSet = (kUniformInput >> s.number % 2 & 1) != 0;
    return isSet != TestsClearBit(s);
  }
  return kUniformInput < s.number % 6;
}

Body RandomBody(std::mt19937& random, u32 depth, bool inLoop, bool mayKill) {
  Body body;
  for (u32 count = random() % 4; count-- > 0;) {
    Statement s{Statement::Kind(random() % (depth == 0 ? Statement::LaneIf : Statement::Break)), u32(random() % 4096)};
    if (s.kind == Statement::Kill && (!mayKill || random() % 2))
      s.kind = depth == 0 ? Statement::Mix : Statement::LaneIf;
    const u32 bodies = s.kind < Statement::LaneIf ? 0 : s.IsLoop() ? 1 : s.kind == Statement::Switch ? 3 : 2;
    const bool mayLeave = s.IsLoop() ? s.kind != Statement::CountedLoop || random() % 2 : inLoop;
    for (u32 i = 0; i < bodies; ++i) s.bodies.push_back(RandomBody(random, depth - 1, mayLeave, mayKill));
    body.push_back(s);
  }
  if (inLoop && random() % 3 == 0) body.push_back({random() % 2 ? Statement::Break : Statement::Continue, 0});
  return body;
}

struct Lane {
  // Answers the Break, Continue or Kill that ended the body, else Mix.
  Statement::Kind Run(const Body& body) {
    for (const Statement& s : body) {
      if (const Statement::Kind end = Run(s); end != Statement::Mix) return end;
    }
    return Statement::Mix;
  }

  Statement::Kind Run(const Statement& s) {
    const u32 bits = x >> s.Shift() & 3;
    switch (s.kind) {
      case Statement::Mix: x = (x & 0xFFFFFF) * kFactor + s.number; break;
      case Statement::Store: stored.push_back(x); break;
      case Statement::Waterfall: x += bits; break;
      case Statement::Kill: return bits == 0 ? Statement::Kill : Statement::Mix;
      case Statement::LaneIf: return Run(s.bodies[bits < 2 ? 0 : 1]);
      case Statement::UniformIf: return Run(s.bodies[TakesThenArm(s) ? 0 : 1]);
      case Statement::Switch: return Run(s.bodies[(kUniformInput + 3 - s.number % 3) % 3]);
      case Statement::Break:
      case Statement::Continue: return s.kind;
      default: return RunLoop(s, bits);
    }
    return Statement::Mix;
  }

  Statement::Kind RunLoop(const Statement& s, u32 bits) {
    bool lastTest = false;
    for (u32 i = 0; lastTest = (x & 8) != 0, i < (s.kind == Statement::Loop ? s.number % 4 : bits); ++i) {
      const Statement::Kind end = Run(s.bodies[0]);
      if (end == Statement::Kill) return end;
      if (end == Statement::Break) break;
    }
    x += lastTest;
    return Statement::Mix;
  }

  u32 x;
  std::vector<u32> stored{};
};

// Lays the statements out as the reader and instruction selection do, with the blocks that nothing reaches.
class Program : public test::MachineIrFixture {
 public:
  Program(const Body& body, SCStage stage) : MachineIrFixture(14, stage) {
    compiler->shader.builder = &builder;
    entry->RemoveEdge(exit);
    Path path{entry, input->GetDst()};
    EmitBody(body, path, function);
    Emit({Statement::Store, 0}, path, function);
    path.block->AddEdge(exit);
    BuildDominators(cfg);
    for (SCMachineInst* inst : waterfalls_) BuildWaterfallLoop(inst, 1);
    cfg.EliminateDeadCode();
  }

  SCShaderResultBuilder builder{compiler};
  SCMachineInst* input = Input();
  SCMachineInst* uniform = Input(MachineReg::NewSgpr());

 private:
  struct Path {
    SCMachineBlock* block;
    SCMachineOperand* x;  // Null where no lane gets.
  };
  using Paths = std::vector<Path>;
  struct OpenLoop {
    Paths breaks, continues;
  };

  void Extend(Path& path, SCRegion* region) {
    SCMachineBlock* const block = NewBlock();
    block->region = region;
    if (path.x) path.block->AddEdge(block);
    path.block = block;
  }

  Path Join(const Paths& paths, SCRegion* region) {
    Path joined{NewBlock(), nullptr};
    joined.block->region = region;
    for (const Path& path : paths) {
      if (!path.x) continue;
      path.block->AddEdge(joined.block);
      if (!joined.x) joined.x = MachineBuilder::AtEnd(joined.block).EmitTo(MachineReg::NewVgpr(), Phi)->GetDst();
      joined.x->def->AppendSrc(path.x);
    }
    return joined;
  }

  void EmitBody(const Body& body, Path& path, SCRegion* region) {
    Extend(path, region);
    for (const Statement& s : body) {
      if (path.x) Emit(s, path, region);
    }
  }

  void Emit(const Statement& s, Path& path, SCRegion* region) {
    b = MachineBuilder::AtEnd(path.block);
    SCMachineInst* const bits = b.Emit(VBfeU32, path.x, s.Shift(), 2);
    switch (s.kind) {
      case Statement::Mix: path.x = b.Emit(VMadU32U24, path.x, kFactor, s.number)->GetDst(); return;
      case Statement::Store: return AtByteOffset(b.Emit(BufferStoreDword, 0, 0, path.x, 0, Live()))->SetKept();
      case Statement::Waterfall: path.x = waterfalls_.emplace_back(b.Emit(VAddU32, path.x, bits))->GetDst(); return;
      case Statement::Kill:
        return b.EmitTo(kLive, Killz, b.Compare(VCmpU32, SCCompareCond::Ne, 0, bits), Live())->SetKept();
      case Statement::Break:
      case Statement::Continue:
        Extend(path, region);
        (s.kind == Statement::Break ? loops_.back().breaks : loops_.back().continues).push_back(path);
        path.x = nullptr;
        return;
      default: s.IsLoop() ? EmitLoop(s, bits, path, region) : EmitChoice(s, bits, path, region);
    }
    Extend(path, region);
  }

  void EmitChoice(const Statement& s, SCMachineInst* bits, Path& path, SCRegion* parent) {
    Extend(path, parent);
    b = MachineBuilder::AtEnd(path.block);
    SCRegion* region = nullptr;
    if (s.kind == Statement::Switch) {
      b.Emit(Tabjmp, uniform)->SetKept();
      auto* const table = cfg.Arena().New<SCSwitchRegion>(path.block, nullptr);
      for (u32 i = 0; i < 3; ++i) table->caseValues.push_back((s.number + i) % 3);
      region = table;
    } else {
      if (s.kind == Statement::UniformIf) {
        EmitUniformTest(s);
      } else if (s.number % 2) {
        b.Emit(IfThBit1, b.Compare(VCmpU32, SCCompareCond::Lt, bits, 2))->SetKept();
      } else {
        b.Emit(IfThBit0, b.Compare(VCmpU32, SCCompareCond::Ge, bits, 2))->SetKept();
      }
      region = cfg.Arena().New<SCIfRegion>(RegionKind::IfThen, path.block, nullptr);
    }
    region->parent = parent;
    Paths arms(s.bodies.size(), path);
    for (u32 i = 0; i < arms.size(); ++i) EmitBody(s.bodies[i], arms[i], region);
    path = Join(arms, region);
    region->exit = path.block;
    region->ClaimBlocks();
  }

  void EmitUniformTest(const Statement& s) {
    switch (UniformTestOf(s)) {
      case UniformTest::Scalar: b.Compare(IfWvU32, SCCompareCond::Lt, uniform, s.number % 6)->SetKept(); return;
      case UniformTest::Vector:
        b.Compare(IfWvU32, SCCompareCond::Lt, b.Emit(VMovB32, uniform), s.number % 6)->SetKept();
        return;
      case UniformTest::Bit: b.Emit(TestsClearBit(s) ? IfWvBit0 : IfWvBit1, uniform, s.number % 2)->SetKept(); return;
    }
  }

  void EmitCountedExit(SCMachineInst* goesOn, Path& path, SCLoopRegion* loop) {
    Extend(path, loop);
    MachineBuilder::AtEnd(path.block).Emit(IfThBit0, goesOn)->SetKept();
    auto* const test = cfg.Arena().New<SCIfRegion>(RegionKind::IfThen, path.block, nullptr);
    test->parent = loop;
    EmitBody({{Statement::Break, 0}}, *cfg.Arena().New<Path>(path), test);
    Extend(path, test);
    test->exit = path.block;
    test->ClaimBlocks();
  }

  // The mask that each iteration computes at the top is read after the loop.
  void EmitLoop(const Statement& s, SCMachineInst* bits, Path& path, SCRegion* parent) {
    Path top = path = Join({path}, parent);
    auto* const loop = cfg.Arena().New<SCLoopRegion>(top.block, nullptr, nullptr);
    loop->parent = parent;
    loops_.emplace_back();
    b = MachineBuilder::AtEnd(top.block);
    SCMachineInst* const i = b.EmitTo(MachineReg::NewVgpr(), Phi, 0);
    SCMachineInst* const isClear = b.Compare(VCmpU32, SCCompareCond::Eq, 0, b.Emit(VAndB32, 8, top.x));
    SCMachineInst* const lastTest = b.EmitMask(SNotB64, isClear);
    SCMachineInst* const goesOn = b.Compare(VCmpU32, SCCompareCond::Lt, i, bits);
    if (s.kind == Statement::Loop) b.Compare(IfWvU32, SCCompareCond::Lt, i, s.number % 4)->SetKept();
    if (s.kind == Statement::WhileLoop) b.Emit(IfThBit1, goesOn)->SetKept();
    if (s.kind == Statement::CountedLoop) EmitCountedExit(goesOn, path, loop);

    EmitBody(s.bodies[0], path, loop);
    loops_.back().continues.push_back(path);
    const Path footer = Join(loops_.back().continues, loop);
    if (footer.x) {
      footer.block->AddEdge(top.block);
      top.x->def->AppendSrc(footer.x);
      i->AppendSrc(MachineBuilder::AtEnd(footer.block).Emit(VAddU32, i, 1)->GetDst());
    }
    Extend(top, loop);
    loops_.back().breaks.push_back(top);
    path = Join(loops_.back().breaks, loop);
    loops_.pop_back();
    loop->footer = footer.block;
    loop->exit = path.block;
    loop->ClaimBlocks();
    b = MachineBuilder::AtEnd(path.block);
    path.x = b.Emit(VAddU32, path.x, b.Emit(VCndmaskB32, lastTest, 0, 1))->GetDst();
  }

  MachineSrc Live() { return compiler->Stage() == SCStage::Pixel ? MachineSrc(kLive) : MachineSrc(); }

  static constexpr MachineReg kLive = MachineReg::Of(OperandKind::LiveMask);
  std::vector<OpenLoop> loops_;
  std::vector<SCMachineInst*> waterfalls_;
};

// With few lanes, masks run empty often.
void ExpectEveryLaneStoresWhatItsStatementsGive(Program& program, const Body& body, std::mt19937& random) {
  for (const u64 lanes : {~u64{0}, u64{0x8000000100000013}, u64{0x30}}) {
    WaveInterpreter wave;
    WaveInterpreter::Lanes inputs;
    for (u64& input : inputs) input = u32(random());
    wave.Set(program.input, inputs);
    wave.Set(program.uniform, {kUniformInput});
    wave.exec = lanes;
    ASSERT_EQ(wave.Run(program.cfg), "") << PrintMachineIr(program.cfg);
    for (u32 i = 0; i < WaveInterpreter::kLanes; ++i) {
      Lane lane{u32(inputs[i])};
      if ((lanes >> i & 1) && lane.Run(body) != Statement::Kill) lane.stored.push_back(lane.x);
      ASSERT_EQ(wave.stored[i], lane.stored) << "lane " << i << "\n" << PrintMachineIr(program.cfg);
    }
  }
}

void CheckRandomProgram(u32 seed, SCStage stage) {
  std::mt19937 random(seed);
  Body body;
  while (body.empty()) body = RandomBody(random, 1 + seed % 4, /*inLoop=*/false, stage == SCStage::Pixel);
  Program program(body, stage);
  program.builder.pixel.needsWholeQuads = seed % 3 == 0;
  ASSERT_EQ(VerifyMachineIr(program.cfg), "");
  LowerExecMask(program.cfg);
  ASSERT_EQ(VerifyMachineIr(program.cfg, MachineIrForm::Lowered), "");

  SCOPED_TRACE(seed);
  ExpectEveryLaneStoresWhatItsStatementsGive(program, body, random);
}

// An instruction of a loop's latch that needs a waterfall loop splits the latch, and the back edge goes with its end.
// Where continues reach the latch, their target and the source of the back edge would be two blocks, which the loop
// cannot name: keeping the latch at the first half leaves a loop that never ends, and moving it to the second leaves
// the continues at a block that restores no lanes. That split fails loudly.
TEST(ExecMaskLowering, ALatchIsSplitForAWaterfallUnlessContinuesReachIt) {
  for (const bool continues : {false, true}) {
    SCOPED_TRACE(continues);
    const Statement choice{
        Statement::LaneIf, 1, {{{continues ? Statement::Continue : Statement::Mix, 5}}, {{Statement::Mix, 7}}}};
    const Body body{{Statement::Loop, 3, {{choice, {Statement::Mix, 3}}}}};
    Program program(body, SCStage::Compute);
    SCLoopRegion* loop = nullptr;
    for (SCMachineBlock* block : program.cfg.Blocks()) {
      if (block->IsLoopHeader()) loop = block->region->As<SCLoopRegion>();
    }
    ASSERT_NE(loop, nullptr);
    ASSERT_EQ(loop->footer->preds.size(), continues ? 2u : 1u) << PrintMachineIr(program.cfg);
    SCMachineInst* step = nullptr;
    for (SCMachineInst* inst : loop->footer->Insts()) {
      if (inst->Is(VAddU32)) step = inst;
    }
    ASSERT_NE(step, nullptr) << PrintMachineIr(program.cfg);
    const SCError built = program.compiler->Try([&] { BuildWaterfallLoop(step, 0); });
    if (continues) {
      EXPECT_EQ(built, SCError::Internal);
      continue;
    }
    ASSERT_EQ(built, SCError::None) << program.compiler->LastFailure();
    LowerExecMask(program.cfg);
    ASSERT_EQ(VerifyMachineIr(program.cfg, MachineIrForm::Lowered), "");
    std::mt19937 random(1);
    ExpectEveryLaneStoresWhatItsStatementsGive(program, body, random);
  }
}

TEST(ExecMaskLowering, EachLaneTakesItsOwnWay) {
  for (u32 seed = 0; seed < 600 && !HasFailure(); ++seed) CheckRandomProgram(seed, SCStage::Compute);
}

TEST(ExecMaskLowering, KilledLanesAndHelpersStoreNothing) {
  for (u32 seed = 0; seed < 600 && !HasFailure(); ++seed) CheckRandomProgram(seed, SCStage::Pixel);
}

// An if that follows the join of a per-lane if, with a few vector instructions and no write of EXEC between, narrows
// EXEC from the mask that the join restored it from: one save serves both.
TEST(ExecMaskLowering, AnIfAfterAJoinReusesItsSave) {
  const Statement lanes{Statement::LaneIf, 1, {{{Statement::Mix, 3}}, {{Statement::Mix, 5}}}};
  Program program({lanes, lanes}, SCStage::Compute);
  LowerExecMask(program.cfg);
  ASSERT_EQ(VerifyMachineIr(program.cfg, MachineIrForm::Lowered), "");
  u32 saves = 0, narrows = 0;
  for (const SCMachineBlock* block : program.cfg.Blocks()) {
    for (const SCMachineInst* inst : block->Insts()) {
      saves += inst->Is(SMovB64) && inst->GetSrcKind(0) == OperandKind::Exec;
      narrows += inst->Is(SAndB64) && inst->GetDstKind() == OperandKind::Exec;
    }
  }
  EXPECT_EQ(narrows, 2u) << PrintMachineIr(program.cfg);
  EXPECT_EQ(saves, 1u) << PrintMachineIr(program.cfg);
}

// A switch of three cases becomes a chain of three blocks: two compare the value with their case and branch to it
// when it is equal, the last goes to its case outright. Each case leaves for the exit by a branch or by falling
// through.
TEST(ExecMaskLowering, ASwitchBecomesAChainOfTests) {
  const Body arms{{Statement::Mix, 3}};
  Program program({{Statement::Switch, 7, {arms, arms, arms}}}, SCStage::Compute);
  SCSwitchRegion* table = nullptr;
  for (SCMachineBlock* block : program.cfg.Blocks()) {
    if (block->region && block->region->IsSwitch()) table = block->region->As<SCSwitchRegion>();
  }
  ASSERT_NE(table, nullptr);
  LowerExecMask(program.cfg);
  ASSERT_EQ(VerifyMachineIr(program.cfg, MachineIrForm::Lowered), "");

  std::vector<MachineOp> chain;
  std::vector<const SCMachineBlock*> tests;
  for (const SCMachineBlock* block = table->header->Next(); tests.size() < 3; block = block->Next()) {
    tests.push_back(block);
    for (const SCMachineInst* inst : block->Insts()) chain.push_back(inst->Opcode());
  }
  EXPECT_THAT(chain, testing::ElementsAre(SCmpU32, SCbranchScc1, SCmpU32, SCbranchScc1, SBranch))
      << PrintMachineIr(program.cfg);
  for (u32 i = 0; i < tests.size(); ++i) {
    EXPECT_EQ(NamedBlock(*tests[i]->GetBranch()), tests[i]->succs.back());
    if (i + 1 < tests.size()) {
      EXPECT_EQ(tests[i]->GetBranch()->Prev()->GetSrc(1)->value, table->caseValues[i]);
    }
  }
  for (const SCMachineBlock* pred : table->exit->preds) {
    const SCMachineInst* const branch = pred->GetBranch();
    EXPECT_TRUE(pred->Next() == table->exit || (branch && branch->Is(SBranch) && NamedBlock(*branch) == table->exit))
        << PrintMachineIr(program.cfg);
  }
}

// A loop that the whole wave leaves together keeps EXEC as it is: it saves nothing, and its breaks and its back edge
// are scalar branches.
TEST(ExecMaskLowering, AUniformLoopSavesNoExec) {
  const Statement leave{Statement::UniformIf, 1, {{{Statement::Break, 0}}, {{Statement::Mix, 5}}}};
  Program program({{Statement::Loop, 2, {{{Statement::Mix, 3}, leave}}}}, SCStage::Compute);
  LowerExecMask(program.cfg);
  ASSERT_EQ(VerifyMachineIr(program.cfg, MachineIrForm::Lowered), "");
  u32 backEdges = 0;
  for (const SCMachineBlock* block : program.cfg.Blocks()) {
    for (const SCMachineInst* inst : block->Insts()) {
      EXPECT_FALSE((inst->WritesExec() && !inst->Is(SysInput)) || inst->Is(Break, Continue))
          << PrintMachineIr(program.cfg);
      if (inst->Is(SBranch) && block->IsLoopFooter()) ++backEdges;
    }
  }
  EXPECT_EQ(backEdges, 1u) << PrintMachineIr(program.cfg);
}

// The first per-lane break makes the loop save EXEC before it and start the break mask there, once for all breaks; the
// exit restores the save.
TEST(ExecMaskLowering, PerLaneBreaksShareOneSaveAndOneBreakMask) {
  const Statement leave{Statement::LaneIf, 1, {{{Statement::Break, 0}}, {{Statement::Mix, 5}}}};
  Program program({{Statement::Loop, 2, {{leave, leave}}}}, SCStage::Compute);
  LowerExecMask(program.cfg);
  ASSERT_EQ(VerifyMachineIr(program.cfg, MachineIrForm::Lowered), "");

  const SCLoopRegion* loop = nullptr;
  std::vector<const SCMachineInst*> breaks;
  for (const SCMachineBlock* block : program.cfg.Blocks()) {
    if (block->IsLoopHeader()) loop = block->region->As<SCLoopRegion>();
    for (const SCMachineInst* inst : block->Insts()) {
      if (inst->Is(Break)) breaks.push_back(inst);
    }
  }
  ASSERT_NE(loop, nullptr);
  std::vector<const SCMachineInst*> saves;
  for (const SCMachineInst* inst : loop->header->Prev()->Insts()) {
    if (inst->Is(SMovB64) && inst->GetSrcKind(0) == OperandKind::Exec) saves.push_back(inst);
  }
  ASSERT_EQ(saves.size(), 2u) << PrintMachineIr(program.cfg);
  ASSERT_EQ(breaks.size(), 2u) << PrintMachineIr(program.cfg);
  const SCMachineInst* const breakMask = breaks[0]->GetSrcDef(1);
  EXPECT_EQ(breaks[1]->GetSrcDef(1), breakMask);
  ASSERT_TRUE(breakMask == saves[0] || breakMask == saves[1]) << PrintMachineIr(program.cfg);
  const SCMachineInst* const restore = loop->exit->GetFirstNonPhi();
  ASSERT_TRUE(restore && restore->Is(SMovB64) && restore->GetDstKind() == OperandKind::Exec);
  EXPECT_EQ(restore->GetSrcDef(0), breakMask == saves[0] ? saves[1] : saves[0]);
}

// With breaks and continues, the footer gives the next iteration the lanes that have not broken: EXEC from the break
// mask, which the back edge carries too.
TEST(ExecMaskLowering, TheFooterOfALoopWithBreaksAndContinuesResumesFromTheBreakMask) {
  const Statement leave{Statement::LaneIf, 1, {{{Statement::Break, 0}}, {{Statement::Mix, 5}}}};
  const Statement skip{Statement::LaneIf, 1, {{{Statement::Continue, 0}}, {{Statement::Mix, 7}}}};
  Program program({{Statement::Loop, 2, {{leave, skip}}}}, SCStage::Compute);
  LowerExecMask(program.cfg);
  ASSERT_EQ(VerifyMachineIr(program.cfg, MachineIrForm::Lowered), "");

  const SCLoopRegion* loop = nullptr;
  const SCMachineInst* breakMask = nullptr;
  for (const SCMachineBlock* block : program.cfg.Blocks()) {
    if (block->IsLoopHeader()) loop = block->region->As<SCLoopRegion>();
    for (const SCMachineInst* inst : block->Insts()) {
      if (inst->Is(Break)) breakMask = inst->GetSrcDef(1);
    }
  }
  ASSERT_TRUE(loop && breakMask) << PrintMachineIr(program.cfg);
  const SCMachineInst* const resume = loop->footer->GetFirstNonPhi();
  ASSERT_TRUE(resume && resume->Is(SMovB64) && resume->GetDstKind() == OperandKind::Exec)
      << PrintMachineIr(program.cfg);
  EXPECT_EQ(resume->GetSrcDef(0), breakMask);
  const SCMachineInst* const back = loop->footer->GetBranch();
  ASSERT_TRUE(back && back->Is(SBranch) && NamedBlock(*back) == loop->header) << PrintMachineIr(program.cfg);
  EXPECT_EQ(back->GetSrcDef(1), breakMask);
}

// A loop counts when its one exit is a lane test of a stepped counter against a bound that the loop does not change,
// by an ordered compare: an equality test may be passed over by a counter that steps by more than one.
TEST(ExecMaskLowering, OnlyAnOrderedTestOfACounterCountsALoop) {
  for (const auto& [condition, isCounted] :
       {std::pair(SCCompareCond::Lt, true), std::pair(SCCompareCond::Ge, true), std::pair(SCCompareCond::Eq, false),
        std::pair(SCCompareCond::Ne, false)}) {
    SCOPED_TRACE(u32(condition));
    Program program({{Statement::CountedLoop, 0, {{{Statement::Store, 0}}}}}, SCStage::Compute);
    SCLoopRegion* loop = nullptr;
    for (SCMachineBlock* block : program.cfg.Blocks()) {
      if (block->region && block->region->As<SCLoopRegion>()) loop = block->region->As<SCLoopRegion>();
    }
    ASSERT_NE(loop, nullptr);
    SCMachineInst* counterTest = nullptr;
    for (SCMachineInst* inst : loop->header->Insts()) {
      if (inst->IsCompare() && inst->GetSrcDef(0) && inst->GetSrcDef(0)->IsPhi()) counterTest = inst;
    }
    ASSERT_NE(counterTest, nullptr);
    counterTest->SetCondition(condition);
    LowerExecMask(program.cfg);
    ASSERT_EQ(VerifyMachineIr(program.cfg, MachineIrForm::Lowered), "");
    EXPECT_EQ(loop->hasCountedExit, isCounted);
    // A counted loop's exit test narrows EXEC, and the loop is left once it is empty: no break.
    u32 breaks = 0, exitsWhenEmpty = 0;
    for (const SCMachineBlock* block : program.cfg.Blocks()) {
      for (const SCMachineInst* inst : block->Insts()) {
        breaks += inst->Is(Break);
        exitsWhenEmpty += inst->Is(SCbranchExecz) && NamedBlock(*inst) == loop->exit;
      }
    }
    EXPECT_EQ(breaks == 0, isCounted) << PrintMachineIr(program.cfg);
    EXPECT_EQ(exitsWhenEmpty, isCounted ? 1u : 0u) << PrintMachineIr(program.cfg);
  }
}

// A pixel shader's loop that kills lanes is not counted: a counter would run it on as long as the count has not run
// out, after every lane has left, where a loop that is not counted ends once no live lane is left in it.
TEST(ExecMaskLowering, ALoopThatKillsLanesIsNotCounted) {
  for (const auto& [kills, isCounted] : {std::pair(false, true), std::pair(true, false)}) {
    SCOPED_TRACE(kills);
    Body body{{Statement::Store, 0}};
    if (kills) body.insert(body.begin(), {Statement::Kill, 1});
    Program program({{Statement::CountedLoop, 0, {body}}}, SCStage::Pixel);
    SCLoopRegion* loop = nullptr;
    for (SCMachineBlock* block : program.cfg.Blocks()) {
      if (block->region && block->region->As<SCLoopRegion>()) loop = block->region->As<SCLoopRegion>();
    }
    ASSERT_NE(loop, nullptr);
    LowerExecMask(program.cfg);
    ASSERT_EQ(VerifyMachineIr(program.cfg, MachineIrForm::Lowered), "");
    EXPECT_EQ(loop->hasCountedExit, isCounted) << PrintMachineIr(program.cfg);
  }
}

}  // namespace
}  // namespace qor::sc
