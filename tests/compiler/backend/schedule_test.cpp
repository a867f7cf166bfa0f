// The instruction scheduler, on random programs: every order it makes keeps each dependence that a pairwise comparison
// of the block's instructions finds, and the reordered program stores what it stored before.
#include <gmock/gmock.h>

#include <map>
#include <set>

#include "common/wave_timing.h"
#include "compiler/backend/regalloc/steps.h"
#include "compiler/backend/schedule/schedule_graph.h"
#include "compiler/backend/schedule/scheduler.h"
#include "compiler/machine/result/result_builder.h"
#include "tests/compiler/backend/regalloc/random_program.h"
#include "tests/support/machine_ir_fixture.h"

namespace qor::sc {
namespace {

using enum MachineOp;
using test::RandomProgram;

// A register as the pairwise comparison sees it: kinds with a single register count as one.
using Location = std::pair<OperandKind, i32>;

bool IsSingleLocation(OperandKind kind) {
  return kind == OperandKind::M0 || kind == OperandKind::Exec || kind == OperandKind::Vcc || kind == OperandKind::Scc ||
         kind == OperandKind::FlatScratch || kind == OperandKind::LiveMask ||
         (kind >= OperandKind::LdsToken && kind <= OperandKind::Token27 && kind != OperandKind::ScratchToken);
}

bool IsHardwareLocation(OperandKind kind) {
  return (kind >= OperandKind::Vgpr && kind <= OperandKind::FlatScratch) ||
         (kind >= OperandKind::LdsToken && kind <= OperandKind::LiveMask && kind != OperandKind::StackObject);
}

void AddLocations(std::set<Location>& out, const SCMachineOperand* operand, i32 first, u32 dwords) {
  if (!operand || !IsHardwareLocation(operand->kind)) return;
  if (IsSingleLocation(operand->kind)) {
    out.insert({operand->kind, 0});
    return;
  }
  for (u32 dword = 0; dword < dwords; ++dword) out.insert({operand->kind, first + i32(dword)});
}

bool IsToken(const Location& location) {
  return location.first >= OperandKind::LdsToken && location.first <= OperandKind::Token27;
}

struct Access {
  std::set<Location> reads, writes;
  bool implicitVcc =
      false;  // The carry that a vector instruction leaves in VCC, which nothing reads before allocation.
};

Access AccessOf(const SCMachineInst& inst) {
  Access access;
  if (!inst.IsEntryPseudo()) {
    for (const SCMachineSrcSlot& slot : inst.Srcs()) {
      if (slot.operand) AddLocations(access.reads, slot.operand, slot.FirstReg(), slot.Dwords());
    }
    const auto dsts = inst.Dsts();
    const bool writesVgpr = std::any_of(dsts.begin(), dsts.end(), [](const auto* d) { return d && d->IsVgpr(); });
    if (inst.IsVector() || inst.Is(SSendmsg) || writesVgpr) access.reads.insert({OperandKind::Exec, 0});
    if (inst.IsDs() || inst.IsInterp() || inst.Is(SSendmsg, VMovreldB32, VMovrelsdB32, VMovrelsB32)) {
      access.reads.insert({OperandKind::M0, 0});
    }
  }
  for (const SCMachineOperand* dst : inst.Dsts()) {
    if (dst) AddLocations(access.writes, dst, dst->reg, dst->Dwords());
  }
  access.implicitVcc = inst.Info().Has(MachineOpTrait::ImplicitMaskDst) && inst.GetLaneMaskDstIndex() < 0;
  if (inst.IsKill()) access.writes.insert({OperandKind::Exec, 0});
  const Location untokenedMemory = {OperandKind::None, -1};
  const bool hasToken = std::any_of(access.reads.begin(), access.reads.end(), IsToken) ||
                        std::any_of(access.writes.begin(), access.writes.end(), IsToken);
  if ((inst.IsMemory() || inst.IsDs()) && !hasToken) {
    (inst.IsStore() || inst.IsAtomic() ? access.writes : access.reads).insert(untokenedMemory);
  }
  return access;
}

bool Meet(const std::set<Location>& a, const std::set<Location>& b) {
  return std::any_of(a.begin(), a.end(), [&](const Location& location) { return b.contains(location); });
}

bool DefinesValueOf(const SCMachineInst& writer, const SCMachineInst& reader) {
  if (reader.IsEntryPseudo()) return false;
  const auto srcs = reader.Srcs();
  return std::any_of(srcs.begin(), srcs.end(), [&](const auto& slot) {
    return slot.operand && slot.operand->IsVirtual() && slot.operand->def == &writer;
  });
}

// Whether `later` must stay after `earlier`, by what the two instructions name.
bool MustFollow(const SCMachineInst& earlier, const SCMachineInst& later, bool laterIsLast) {
  if (laterIsLast && later.IsBranch()) return true;
  if (earlier.IsEntryPseudo() && !later.IsEntryPseudo()) return true;
  if (DefinesValueOf(earlier, later)) return true;
  const Access a = AccessOf(earlier), b = AccessOf(later);
  const bool bothKills = earlier.IsKill() && later.IsKill();
  if (!bothKills && (Meet(a.writes, b.reads) || Meet(a.reads, b.writes) || Meet(a.writes, b.writes))) return true;
  const std::set<Location> vcc = {{OperandKind::Vcc, 0}};
  if ((a.implicitVcc && (Meet(b.reads, vcc) || Meet(b.writes, vcc))) ||
      (b.implicitVcc && (Meet(a.reads, vcc) || Meet(a.writes, vcc)))) {
    return true;
  }
  const auto dependsOnMode = [](const SCMachineInst& inst) {
    return inst.Info().traits.HasAny(MachineOpTrait::Rounds | MachineOpTrait::FloatMode | MachineOpTrait::MinMax);
  };
  const auto writesMode = [](const SCMachineInst& inst) { return inst.Is(SSetregB32, SSetregImm32B32); };
  return (writesMode(earlier) && (writesMode(later) || dependsOnMode(later))) ||
         (writesMode(later) && dependsOnMode(earlier));
}

// The first pair of the block's initial order that `order` puts the wrong way round, or nothing.
std::string FindBrokenDependence(const SCMachineBlock& block, std::span<SCSchedNode* const> order) {
  std::vector<const SCMachineInst*> initial;
  for (const SCMachineInst* inst : block.Insts()) initial.push_back(inst);
  if (order.size() != initial.size()) return "the order has " + std::to_string(order.size()) + " instructions";
  std::map<const SCMachineInst*, u32> position;
  for (u32 index = 0; index < order.size(); ++index) position[&order[index]->inst] = index;
  if (position.size() != initial.size()) return "the order places an instruction twice";
  for (u32 j = 0; j < initial.size(); ++j) {
    for (u32 i = 0; i < j; ++i) {
      if (MustFollow(*initial[i], *initial[j], j + 1 == initial.size()) &&
          position[initial[j]] < position[initial[i]]) {
        return "B" + std::to_string(block.Id()) + ": instruction " + std::to_string(j) + " before " + std::to_string(i);
      }
    }
  }
  return "";
}

// A block's scheduler with its dependence graph built. The block points to it while it lives, as in the pass, so that
// NodeOf finds the nodes of the block's instructions.
class BlockGraph : public SCBlockScheduler {
 public:
  BlockGraph(SCCompiler& compiler, SCMachineBlock& block, bool loadLatency = false, Budgets budgets = {104, 256})
      : SCBlockScheduler(compiler, block, false, loadLatency, budgets), block_(block) {
    block.passData = static_cast<SCBlockScheduler*>(this);
    ResetLists();
    BuildGraph();
  }
  ~BlockGraph() { block_.passData = nullptr; }

 private:
  SCMachineBlock& block_;
};

enum class Strategy { InOrder, TopDown, Bursts, Latency, Clusters };

// As the pass does after counting uses: each block's graph in turn, handed to `visit`; then the instructions' pass
// records cleared for what runs next.
template <typename Visit>
void ForEachBlockGraph(SCCompiler& compiler, Visit visit, bool loadLatency = false) {
  SCCfg& cfg = compiler.Cfg();
  CreateUseCounts(cfg, compiler.PassArena());
  for (SCMachineBlock* block : cfg.Blocks()) {
    BlockGraph scheduler(compiler, *block, loadLatency);
    visit(*block, scheduler);
  }
  for (SCMachineBlock* block : cfg.Blocks()) {
    for (SCMachineInst* inst : block->Insts()) inst->passData = nullptr;
  }
}

// Every strategy on every block; the block then takes the order of `applied`.
std::string ScheduleEachBlock(SCCompiler& compiler, Strategy applied, bool afterAllocation) {
  std::string fault;
  ForEachBlockGraph(
      compiler,
      [&](SCMachineBlock& block, BlockGraph& scheduler) {
        std::vector<SCSchedNode*> chosen;
        for (Strategy strategy :
             {Strategy::InOrder, Strategy::TopDown, Strategy::Bursts, Strategy::Latency, Strategy::Clusters}) {
          if (!fault.empty() || (strategy == Strategy::Clusters && !IsClusterMode(compiler))) continue;
          scheduler.result.clear();
          scheduler.ClearScheduled();
          switch (strategy) {
            case Strategy::InOrder: scheduler.ScheduleInOrder(false); break;
            case Strategy::TopDown: scheduler.ScheduleTopDown(false); break;
            case Strategy::Bursts: scheduler.ScheduleBursts(false); break;
            case Strategy::Latency: scheduler.ScheduleLatency(); break;
            case Strategy::Clusters: scheduler.ScheduleClusters(); break;
          }
          SCScheduleStats stats;
          scheduler.Simulate(stats, strategy == Strategy::Latency);
          fault = FindBrokenDependence(block, scheduler.result);
          if (strategy == applied) chosen.assign(scheduler.result.begin(), scheduler.result.end());
        }
        for (SCSchedNode* node : chosen) node->inst.Unlink();
        for (SCSchedNode* node : chosen) block.Append(&node->inst);
      },
      afterAllocation);
  return fault;
}

TEST(InstScheduler, EveryOrderKeepsEveryDependenceAndTheResults) {
  for (u32 seed = 0; seed < 120 && !HasFailure(); ++seed) {
    SCOPED_TRACE(seed);
    RandomProgram program(seed, {.depth = 1 + seed % 3, .statements = 8});
    const u64 exec = seed % 3 ? ~u64{0} : 0x8000000100000136;
    const auto expected = program.Run(exec);
    const Strategy applied = std::array{Strategy::TopDown, Strategy::Bursts, Strategy::Clusters}[seed % 3];
    if (applied == Strategy::Clusters) program.compiler->Options().Set(Option::MinRegisterSchedule);
    ASSERT_EQ(ScheduleEachBlock(program.compiler, applied, false), "") << PrintMachineIr(program.cfg);
    ASSERT_TRUE(program.Run(exec) == expected) << PrintMachineIr(program.cfg);
    ASSERT_EQ(program.compiler->Try([&] { AllocateRegisters(program.cfg); }), SCError::None)
        << program.compiler->LastFailure();
    program.compiler->Options().Clear(Option::MinRegisterSchedule);
    ASSERT_EQ(ScheduleEachBlock(program.compiler, Strategy::Latency, true), "") << PrintMachineIr(program.cfg);
    ASSERT_TRUE(program.Run(exec) == expected) << PrintMachineIr(program.cfg);
  }
}

// After allocation, each placed instruction takes one issue, however long its unit stays busy, and what reads a
// transcendental result waits one issue for it, as for any ALU result.
TEST(InstScheduler, TheLatencyOrderFillsTheWaitForALongResult) {
  using sc::MachineReg;
  test::MachineIrFixture f;
  SCMachineInst* const input = f.Input();
  SCMachineInst* const exp = f.b.EmitTo(MachineReg::NewVgpr(), VExpF32, input);
  SCMachineInst* const independent = f.b.EmitTo(MachineReg::NewVgpr(), VAddU32, input, 1);
  independent->SetKept();
  SCMachineInst* const reader = f.b.EmitTo(MachineReg::NewVgpr(), VAddU32, exp, 1);
  SCMachineInst* const last = f.b.EmitTo(MachineReg::NewVgpr(), VAddU32, reader, 1);
  last->SetKept();

  CreateUseCounts(f.cfg, f.compiler->PassArena());
  BlockGraph scheduler(f.compiler, *f.entry, /*loadLatency=*/true);
  // A node counts its issues as the opcode table does; the timing counts them in cycles.
  EXPECT_EQ(NodeOf(exp)->issueCost, 4u);
  EXPECT_EQ(NodeOf(independent)->issueCost, 1u);
  EXPECT_EQ(NodeOf(input)->issueCost, 0u);
  ASSERT_EQ(NodeOf(exp)->IssueCycles(), 4 * wave_timing::kIssuePeriod);
  scheduler.ClearScheduled();
  scheduler.ScheduleLatency();
  std::vector<const SCMachineInst*> order;
  for (const SCSchedNode* node : scheduler.result) order.push_back(&node->inst);
  const auto at = [&](const SCMachineInst* inst) { return std::ranges::find(order, inst) - order.begin(); };
  EXPECT_LT(at(exp), at(reader));
  EXPECT_LT(at(reader), at(last));
  ASSERT_EQ(NodeOf(exp)->succs.size(), 1u);
  EXPECT_EQ(NodeOf(exp)->succs[0].latency, wave_timing::WaitStateCycles(1));
  EXPECT_EQ(NodeOf(reader)->issueCycle, NodeOf(exp)->issueCycle + wave_timing::kIssuePeriod);
}

// A node's depth is the longest chain below it, edges that the cluster mode adds to order readers included, whatever
// the positions of their ends.
std::string FindStaleDepth(const SCBlockScheduler& scheduler) {
  for (const SCSchedNode* node : scheduler.nodes) {
    i32 deepest = 1;
    for (const SCSchedEdge& edge : node->succs) {
      if (edge.kind != SchedEdgeKind::ExecRead && edge.kind != SchedEdgeKind::Pin) {
        deepest = std::max(deepest, edge.node->cluster->depth);
      }
    }
    const i32 expected = node->succs.empty() ? 1 : 1 + deepest;
    if (node->cluster->depth != expected) {
      return "node " + std::to_string(node->origIndex) + ": depth " + std::to_string(node->cluster->depth) +
             ", expected " + std::to_string(expected);
    }
  }
  return "";
}

// After colouring, the ready order is the rank of each node in the finishing order of a walk from the roots, which
// reaches every node.
TEST(InstScheduler, ClusterDepthsCountTheEdgesThatOrderReadersAndEveryNodeIsRanked) {
  for (u32 seed = 0; seed < 120 && !HasFailure(); ++seed) {
    SCOPED_TRACE(seed);
    RandomProgram program(seed, {.depth = 1 + seed % 3, .statements = 12});
    program.compiler->Options().Set(Option::MinRegisterSchedule);
    ForEachBlockGraph(program.compiler, [&](SCMachineBlock&, BlockGraph& scheduler) {
      scheduler.ClearScheduled();
      scheduler.ScheduleClusters();
      EXPECT_EQ(FindStaleDepth(scheduler), "") << PrintMachineIr(program.cfg);
      std::vector<i32> ranks, expected;
      for (const SCSchedNode* node : scheduler.nodes) {
        ranks.push_back(node->cluster->clusterOrder);
        expected.push_back(i32(expected.size()) + 1);
      }
      std::ranges::sort(ranks);
      EXPECT_EQ(ranks, expected) << PrintMachineIr(program.cfg);
    });
  }
}

// The graph's latencies are cycles, counted in issues of four: an ALU result is there for its ALU reader one issue
// later, however long the instruction keeps its unit busy.
TEST(InstScheduler, AnAluResultReachesItsAluReaderOneIssueLater) {
  u32 aluEdges = 0;
  for (u32 seed = 0; seed < 60 && !HasFailure(); ++seed) {
    SCOPED_TRACE(seed);
    RandomProgram program(seed, {.depth = 1 + seed % 3, .statements = 8});
    ForEachBlockGraph(program.compiler, [&](SCMachineBlock&, BlockGraph& scheduler) {
      for (const SCSchedNode* node : scheduler.nodes) {
        const SCMachineInst& from = node->inst;
        for (const SCSchedEdge& edge : node->succs) {
          const SCMachineInst& to = edge.node->inst;
          if (edge.kind != SchedEdgeKind::Data || !from.IsValu() || !to.IsValu() || !DefinesValueOf(from, to)) continue;
          EXPECT_EQ(edge.latency, wave_timing::WaitStateCycles(1)) << PrintMachineIr(program.cfg);
          ++aluEdges;
        }
      }
    });
  }
  EXPECT_GT(aluEdges, 0u);
}

// The latency of an edge, in issues, by what its source is and what reads it; any other result is there one issue
// later, however long its unit stays busy.
TEST(InstScheduler, EdgeLatenciesFollowTheSourceAndTheReader) {
  using sc::MachineReg;
  struct Case {
    const char* name;
    u32 generation;
    u32 issues;
    // Emits the source and its reader, and returns them.
    std::pair<SCMachineInst*, SCMachineInst*> (*build)(test::MachineIrFixture& f);
  };
  const auto vectorLoad = [](test::MachineIrFixture& f) {
    SCMachineInst* const load =
        AtByteOffset(f.b.EmitTo(MachineReg::NewVgpr(), BufferLoadDword, f.Input(MachineReg::NewSgpr(16)), 0, 0));
    return std::pair{load, f.b.EmitTo(MachineReg::NewVgpr(), VAddF32, load, load)};
  };
  const auto sharedLoad = [](test::MachineIrFixture& f) {
    SCMachineInst* const load = f.b.EmitTo(MachineReg::NewVgpr(), DsReadB32, f.Input());
    return std::pair{load, f.b.EmitTo(MachineReg::NewVgpr(), VAddF32, load, load)};
  };
  const auto scalarLoad = [](test::MachineIrFixture& f) {
    SCMachineInst* const load =
        f.b.EmitTo(MachineReg::NewSgpr(), SBufferLoadDwordx, f.Input(MachineReg::NewSgpr(16)), 0, 0);
    return std::pair{load, f.b.EmitTo(MachineReg::NewVgpr(), VAddU32, load, f.Input())};
  };
  const auto compareToScalar = [](test::MachineIrFixture& f) {
    SCMachineInst* const compare = f.b.EmitTo(MachineReg::NewSgpr(8), VCmpU32, f.Input(), 1);
    return std::pair{compare, f.b.EmitTo(MachineReg::NewSgpr(8), SAndB64, compare, compare)};
  };
  const auto aluToStore = [](test::MachineIrFixture& f) {
    SCMachineInst* const value = f.b.EmitTo(MachineReg::NewVgpr(), VAddU32, f.Input(), 1);
    return std::pair{value, AtByteOffset(f.b.Emit(BufferStoreDword, 0, 0, value, f.Input(MachineReg::NewSgpr(16))))};
  };
  const auto aluToExport = [](test::MachineIrFixture& f) {
    SCMachineInst* const value = f.b.EmitTo(MachineReg::NewVgpr(), VAddF32, f.Input(), f.Input());
    return std::pair{value, f.b.EmitTo(MachineReg::Of(OperandKind::PositionExport), Exp, value, value, value, value)};
  };
  const auto quarterRate = [](test::MachineIrFixture& f) {
    SCMachineInst* const value = f.b.EmitTo(MachineReg::NewVgpr(), VExpF32, f.Input());
    return std::pair{value, f.b.EmitTo(MachineReg::NewVgpr(), VAddF32, value, value)};
  };
  const auto entryToVectorLoad = [](test::MachineIrFixture& f) {
    SCMachineInst* const descriptor = f.Input(MachineReg::NewSgpr(16));
    return std::pair{descriptor, AtByteOffset(f.b.EmitTo(MachineReg::NewVgpr(), BufferLoadDword, descriptor, 0, 0))};
  };
  const Case cases[] = {
      {"vector load", 14, 80, vectorLoad},
      {"shared memory load", 14, 5, sharedLoad},
      {"scalar load", 14, 5, scalarLoad},
      {"vector compare to scalar ALU", 14, 4, compareToScalar},
      {"vector ALU to vector store, gen 13", 13, 4, aluToStore},
      {"vector ALU to vector store", 14, 3, aluToStore},
      {"vector ALU to export, gen 13", 13, 3, aluToExport},
      {"vector ALU to export", 14, 1, aluToExport},
      {"quarter-rate ALU", 14, 1, quarterRate},
      {"entry input to vector load", 14, 5, entryToVectorLoad},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::MachineIrFixture f(c.generation, SCStage::Pixel);
    SCShaderResultBuilder results(f.compiler);
    f.compiler->shader.builder = &results;
    const auto [from, to] = c.build(f);
    to->SetKept();
    CreateUseCounts(f.cfg, f.compiler->PassArena());
    BlockGraph scheduler(f.compiler, *f.entry);
    const auto edge = std::ranges::find(NodeOf(from)->succs, NodeOf(to), &SCSchedEdge::node);
    ASSERT_NE(edge, NodeOf(from)->succs.end()) << PrintMachineIr(f.cfg);
    EXPECT_EQ(edge->latency, wave_timing::WaitStateCycles(c.issues)) << PrintMachineIr(f.cfg);
  }
}

// Only a move that the allocator marked as a copy of a register to itself is not encoded, and has its readers wait for
// nothing; a move that negates its source, or that nothing marked, is an instruction like any other.
TEST(InstScheduler, OnlyAMarkedMoveOfARegisterToItselfCostsItsReadersNothing) {
  test::MachineIrFixture f;
  const MachineReg v1 = MachineReg::Vgpr(1, 4);
  SCMachineInst* const marked = f.b.EmitTo(v1, VMovB32, v1);
  marked->flags.Set(MachineInstFlag::Elidable);
  SCMachineInst* const afterMarked = f.b.EmitTo(MachineReg::Vgpr(2, 4), VAddU32, v1, 1);
  SCMachineInst* const unmarked = f.b.EmitTo(v1, VMovB32, v1);
  SCMachineInst* const afterUnmarked = f.b.EmitTo(MachineReg::Vgpr(3, 4), VAddU32, v1, 2);
  SCMachineInst* const negated = f.b.EmitTo(v1, VMovB32, v1);
  negated->AsValu()->SetSrcNeg(0);
  f.b.EmitTo(MachineReg::Vgpr(4, 4), VAddU32, v1, 3)->SetKept();
  // The register that the move keeps may be any of its destinations, not only the first.
  const MachineReg v5 = MachineReg::Vgpr(5, 4);
  SCMachineInst* const secondMarked = f.b.EmitTo(MachineReg::NewVgpr(), VMovB32, v5);
  secondMarked->SetDst(1, OperandKind::Vgpr, 5, 4);
  secondMarked->flags.Set(MachineInstFlag::Elidable);
  SCMachineInst* const afterSecond = f.b.EmitTo(MachineReg::Vgpr(6, 4), VAddU32, v5, 4);
  afterSecond->SetKept();
  CreateUseCounts(f.cfg, f.compiler->PassArena());
  BlockGraph scheduler(f.compiler, *f.entry);
  const auto latency = [&](const SCMachineInst* from, const SCMachineInst* to) {
    const auto edge = std::ranges::find(NodeOf(from)->succs, NodeOf(to), &SCSchedEdge::node);
    return edge == NodeOf(from)->succs.end() ? -1 : i32(edge->latency);
  };
  const i32 oneIssue = i32(wave_timing::WaitStateCycles(1));
  EXPECT_EQ(latency(marked, afterMarked), 0);
  EXPECT_EQ(latency(secondMarked, afterSecond), 0);
  EXPECT_EQ(latency(unmarked, afterUnmarked), oneIssue);
  EXPECT_EQ(latency(negated, negated->Next()), oneIssue);
}

// On chips whose scalar loads may clobber VCC's zero flag, they issue before the write of VCC that the block's branch
// tests; before any other branch they keep their freedom.
TEST(InstScheduler, ScalarLoadsGoBeforeTheWriteOfVccThatTheBranchTests) {
  for (const MachineOp opcode : {SCbranchVccz, SBranch}) {
    for (const bool workaround : {false, true}) {
      SCOPED_TRACE(testing::Message() << (opcode == SBranch ? "s_branch" : "s_cbranch_vccz") << " " << workaround);
      test::MachineIrFixture f;
      if (workaround) f.compiler->Options().Set(Option::VccZeroClobberWorkaround);
      SCMachineInst* const pointer = f.Input(MachineReg::Sgpr(0, 8));
      SCMachineInst* const load = f.b.EmitTo(MachineReg::NewSgpr(), SLoadDwordx, pointer, 0, 0);
      SCMachineInst* const condition = f.b.EmitTo(MachineReg::Of(OperandKind::Vcc), SMovB64, 0);
      f.b.EmitVoid(opcode, f.exit);
      CreateUseCounts(f.cfg, f.compiler->PassArena());
      BlockGraph scheduler(f.compiler, *f.entry);
      EXPECT_EQ(NodeOf(load)->HasEdgeTo(*NodeOf(condition), SchedEdgeKind::Output),
                workaround && opcode == SCbranchVccz);
    }
  }
}

// The first and the last block of a vertex shader are scheduled with their neighbours: what the first computes moves
// down into its successor, ahead of the successor's own code, and what the last computes moves up into its
// predecessor; the entry's inputs stay.
TEST(InstScheduler, TheEndsOfAVertexShaderJoinTheirNeighbours) {
  test::MachineIrFixture f(14, SCStage::Vertex);
  SCShaderResultBuilder results(f.compiler);
  f.compiler->shader.builder = &results;
  SCMachineBlock* const body = f.NewBlock();
  f.entry->RemoveEdge(f.exit);
  f.entry->AddEdge(body);
  body->AddEdge(f.exit);
  SCMachineInst* const input = f.Input();
  SCMachineInst* const first = f.b.Emit(VAddU32, input, 1);
  SCMachineInst* const second = f.b.Emit(VAddU32, first, 2);
  MachineBuilder inBody = MachineBuilder::AtEnd(body);
  SCMachineInst* const own = inBody.Emit(VAddU32, second, 3);
  SCMachineInst* const last = MachineBuilder::AtEnd(f.exit).Emit(VAddU32, own, 4);
  last->SetKept();
  ScheduleInsts(f.compiler);
  EXPECT_EQ(input->Block(), f.entry);
  std::vector<const SCMachineInst*> inBodyOrder;
  for (const SCMachineInst* inst : body->Insts()) inBodyOrder.push_back(inst);
  EXPECT_THAT(inBodyOrder, testing::ElementsAre(first, second, own, last));
}

// Each run takes a budget record of its own from the generation, with the client's limits, and leaves in it the counts
// that the last block it scheduled carries on; the compiler keeps the latest.
TEST(InstScheduler, EachRunWorksWithinABudgetRecordOfItsOwn) {
  test::MachineIrFixture f;
  SCShaderResultBuilder results(f.compiler);
  f.compiler->shader.builder = &results;
  f.compiler.chip.tuning.schedulerVgprLimit = 40;
  SCMachineInst* const input = f.Input();
  SCMachineInst* const sum = f.b.Emit(VAddU32, input, 1);
  f.b.Emit(VMulLoU32, sum, input)->SetKept();
  ScheduleInsts(f.compiler);
  const SCRegisterBudget* const first = f.compiler->shader.registerBudget;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ((std::array{first->sgprLimit, first->vgprLimit}), (std::array{f.isa.GetAvailableSgprs(), 40u}));
  EXPECT_GT(first->carriedMaxVgpr, 0);
  ScheduleAllocatedInsts(f.compiler);
  EXPECT_NE(f.compiler->shader.registerBudget, first);
}

// A merge that only gathers parts goes down to just before its first reader, wherever the schedule put it; one that
// builds a wide value from parts that feed nothing else, for several readers, stays in the schedule's place.
TEST(InstScheduler, AMergeOfPartsGoesDownToItsFirstReader) {
  test::MachineIrFixture f;
  SCShaderResultBuilder results(f.compiler);
  f.compiler->shader.builder = &results;
  SCMachineInst* const input = f.Input();
  SCMachineInst* const low = f.b.Emit(VAddU32, input, 1);
  SCMachineInst* const high = f.b.Emit(VAddU32, input, 2);
  SCMachineInst* const pair = f.b.Emit(Merge, low, high);
  SCMachineInst* work = input;
  for (u32 i = 0; i < 6; ++i) work = f.b.Emit(VMulLoU32, work, work);
  SCMachineInst* const reader = f.b.Emit(VAddU32, Lo(pair), work);
  f.b.Emit(VAddU32, Hi(pair), reader)->SetKept();
  ScheduleInsts(f.compiler);
  EXPECT_EQ(pair->Next(), reader) << PrintMachineIr(f.cfg);
}

// A fence waits eighty issues for the store that it orders, unless it orders only what the group sees and the group is
// one wave, which sees its own accesses in order.
TEST(InstScheduler, AFenceWaitsForAStoreThatOtherWavesMaySee) {
  for (const bool groupScope : {false, true}) {
    for (const u32 threads : {64u, 128u}) {
      SCOPED_TRACE(testing::Message() << groupScope << " " << threads);
      test::MachineIrFixture f;
      SCShaderResultBuilder results(f.compiler);
      f.compiler->shader.builder = &results;
      results.compute.groupSize = {threads, 1, 1};
      SCMachineInst* const descriptor = f.Input(MachineReg::NewSgpr(16));
      SCMachineInst* const store = AtByteOffset(f.b.Emit(BufferStoreDword, 0, 0, f.Input(), descriptor));
      store->SetDst(0, OperandKind::UavToken, 0, 4);
      SCMachineInst* const fence = f.b.EmitVoid(Fence, MachineReg::Of(OperandKind::UavToken));
      fence->Cast<SCMachineInstFence>().groupScope = groupScope;
      CreateUseCounts(f.cfg, f.compiler->PassArena());
      BlockGraph scheduler(f.compiler, *f.entry);
      const auto edge = std::ranges::find(NodeOf(store)->succs, NodeOf(fence), &SCSchedEdge::node);
      ASSERT_NE(edge, NodeOf(store)->succs.end());
      const bool waits = !groupScope || threads > 64;
      EXPECT_EQ(edge->latency, wave_timing::WaitStateCycles(waits ? 80 : 1));
    }
  }
}

// One edge for each kind of dependence between two instructions of the block, however often the dependence is met.
TEST(InstScheduler, ADependenceIsOneEdgeOfEachKind) {
  test::MachineIrFixture f;
  const MachineReg v1 = MachineReg::Vgpr(1, 4);
  SCMachineInst* const earlier = MachineBuilder::AtEnd(f.NewBlock()).EmitTo(v1, VMovB32, 3);
  SCMachineInst* const writer = f.b.EmitTo(v1, VMovB32, 1);
  SCMachineInst* const overwriter = f.b.EmitTo(v1, VAddU32, v1, v1);
  CreateUseCounts(f.cfg, f.compiler->PassArena());
  BlockGraph scheduler(f.compiler, *f.entry);
  const SCSchedNode& from = *NodeOf(writer);
  EXPECT_EQ(std::ranges::count(from.succs, SchedEdgeKind::Data, &SCSchedEdge::kind), 1);
  EXPECT_TRUE(from.HasEdgeTo(*NodeOf(overwriter), SchedEdgeKind::Output));
  EXPECT_EQ(from.succs.size(), 2u);
  for (const SCSchedEdge& edge : NodeOf(overwriter)->preds) EXPECT_NE(&edge.node->inst, earlier);

  // Asked for, an edge of another kind joins the first; none goes from a node to itself or to another block.
  BlockGraph other(f.compiler, *earlier->Block());
  SCSchedNode& overwrite = *NodeOf(overwriter);
  const u32 before = overwrite.preds.size();
  scheduler.AddEdge(*NodeOf(writer), overwrite, SchedEdgeKind::Control, false);
  scheduler.AddEdge(*NodeOf(writer), overwrite, SchedEdgeKind::Control, false);
  scheduler.AddEdge(overwrite, overwrite, SchedEdgeKind::Control, false);
  scheduler.AddEdge(*NodeOf(earlier), overwrite, SchedEdgeKind::Data, false);
  scheduler.AddEdge(overwrite, *NodeOf(earlier), SchedEdgeKind::Anti, false);
  EXPECT_EQ(overwrite.preds.size(), before + 1);
  EXPECT_TRUE(NodeOf(writer)->HasEdgeTo(overwrite, SchedEdgeKind::Output));
  EXPECT_TRUE(NodeOf(writer)->HasEdgeTo(overwrite, SchedEdgeKind::Control));
  EXPECT_TRUE(overwrite.succs.empty());
  EXPECT_TRUE(NodeOf(earlier)->preds.empty());
}

// Export targets are not tracked; each read of a register between two writes is noted once.
TEST(InstScheduler, TheRegisterTableKeepsEachReaderOnce) {
  test::MachineIrFixture f;
  SCSchedRegTable table(f.compiler->PassArena());
  for (const OperandKind kind : {OperandKind::PositionExport, OperandKind::ColorExport, OperandKind::ParamExport}) {
    EXPECT_EQ(table.Lookup(kind, 0), nullptr);
  }
  SCSchedRegEntry& entry = *table.Lookup(OperandKind::Vgpr, 7);
  EXPECT_EQ(table.Lookup(OperandKind::Vgpr, 7), &entry);
  SCMachineInst* const first = f.b.EmitTo(MachineReg::NewVgpr(), VMovB32, 1);
  SCMachineInst* const second = f.b.EmitTo(MachineReg::NewVgpr(), VMovB32, 2);
  for (SCMachineInst* const reader : {first, first, second, first}) entry.AddReader(reader);
  EXPECT_THAT(entry.readers, testing::ElementsAre(first, second));
  table.Reset();
  EXPECT_TRUE(entry.readers.empty());
  EXPECT_EQ(entry.lastWriter, nullptr);
}

// A wait for an entry of a counter retires it and everything older. Where older entries are of another kind, whose
// order against it the counter does not keep, the wait retires the whole queue and lasts until the latest completes.
TEST(InstScheduler, TheWaitQueueRetiresUpToTheAwaitedEntryOrAllOfAMixedOne) {
  test::MachineIrFixture f;
  std::array<SCMachineInst*, 4> insts{};
  for (u32 i = 0; i < insts.size(); ++i) insts[i] = f.b.EmitTo(MachineReg::NewVgpr(), VMovB32, i);
  CreateUseCounts(f.cfg, f.compiler->PassArena());
  BlockGraph scheduler(f.compiler, *f.entry);
  std::array<SCSchedNode*, 4> nodes{};
  for (u32 i = 0; i < nodes.size(); ++i) nodes[i] = NodeOf(insts[i]);
  const u32 vector = u32(WaitType::VectorMemory), lds = u32(WaitType::Lds), scalar = u32(WaitType::ScalarMemory);

  SCWaitQueue same(f.compiler->PassArena(), 3);
  for (const auto& [node, completion] : {std::pair{nodes[0], 80u}, {nodes[1], 90u}, {nodes[2], 70u}}) {
    same.Push({node, completion, vector});
  }
  EXPECT_TRUE(same.IsFull());
  EXPECT_EQ(same.Retire(nodes[1]), 90u);
  EXPECT_EQ(same.Oldest(), nodes[2]);
  EXPECT_EQ(same.Retire(nodes[0]), 0u);  // Retired already.
  EXPECT_FALSE(same.IsFull());

  SCWaitQueue mixed(f.compiler->PassArena(), 15);
  mixed.Push({nodes[0], 100, lds});
  mixed.Push({nodes[1], 50, scalar});
  mixed.Push({nodes[2], 60, scalar});
  mixed.Push({nodes[3], 120, lds});
  EXPECT_EQ(mixed.Retire(nodes[2]), 120u);
  EXPECT_EQ(mixed.Oldest(), nullptr);
}

// The simulation issues a reader of a vector load the edge's latency after the load and retires the load's entry; a
// sixteenth load waits until the oldest of the fifteen in flight completes; and a block that ends sooner than a load's
// latency after its last vector load stalls for the rest.
TEST(InstScheduler, TheSimulationWaitsForLoadsAndTheQueueThatHoldsThem) {
  for (const u32 loadCount : {1u, 15u, 16u}) {
    SCOPED_TRACE(loadCount);
    test::MachineIrFixture f;
    SCShaderResultBuilder results(f.compiler);
    f.compiler->shader.builder = &results;
    SCMachineInst* const base = f.Input(MachineReg::Sgpr(0, 16));
    std::vector<SCMachineInst*> loads;
    for (u32 i = 0; i < loadCount; ++i)
      loads.push_back(AtByteOffset(f.b.EmitTo(MachineReg::NewVgpr(), BufferLoadDword, base, 0, 0)));
    SCMachineInst* const reader = loadCount > 1 ? f.b.Emit(VAddF32, loads[0], loads[0]) : nullptr;
    CreateUseCounts(f.cfg, f.compiler->PassArena());
    BlockGraph scheduler(f.compiler, *f.entry);
    scheduler.ScheduleInOrder(false);
    SCScheduleStats stats;
    scheduler.Simulate(stats, true);
    const SCSchedNode& first = *NodeOf(loads[0]);
    if (loadCount == 1) {
      // Nothing reads the load: after the wait for its address the block stalls out the rest of its latency.
      EXPECT_EQ(stats.stall, first.issueCycle + wave_timing::WaitStateCycles(80) - first.IssueCycles());
      continue;
    }
    const SCSchedNode& read = *NodeOf(reader);
    ASSERT_EQ(first.succs.size(), 1u);
    const u32 completion = first.issueCycle + first.succs[0].latency;
    const SCSchedNode& last = *NodeOf(loads.back());
    if (loadCount == 16) {
      EXPECT_EQ(last.issueCycle, completion) << "the sixteenth load waits for the oldest";
      EXPECT_EQ(read.issueCycle, last.issueCycle + last.IssueCycles()) << "the oldest is retired already";
    } else {
      EXPECT_LT(last.issueCycle, completion);
      EXPECT_EQ(read.issueCycle, completion);
    }
  }
}

// Where the chip needs a wait state between a scalar write of M0 and a message that reads it, the encoder puts one in,
// so the message issues two wait states after the write however soon it could go.
TEST(InstScheduler, AMessageIssuesAWaitStateLaterAfterAWriteOfM0) {
  for (const u32 generation : {14u, 15u}) {
    SCOPED_TRACE(generation);
    test::MachineIrFixture f(generation, SCStage::Geometry);
    SCShaderResultBuilder results(f.compiler);
    f.compiler->shader.builder = &results;
    SCMachineInst* const m0 = f.b.EmitTo(kM0Reg, SMovB32, 1);
    SCMachineInst* const message = f.b.EmitVoid(SSendmsg, m0);
    message->Cast<SCMachineInstSopp>().message = MessageKind::GsEmit;
    CreateUseCounts(f.cfg, f.compiler->PassArena());
    BlockGraph scheduler(f.compiler, *f.entry);
    scheduler.ScheduleInOrder(false);
    SCScheduleStats stats;
    scheduler.Simulate(stats, true);
    const u32 waitStates = generation >= 15 ? 2 : 1;
    EXPECT_EQ(NodeOf(message)->issueCycle - NodeOf(m0)->issueCycle, wave_timing::WaitStateCycles(waitStates));
  }
}

// Apart from the edge of what it reads, a message waits out a scalar write of M0 only where it would issue with the
// write: one that comes an issue after it is left where it is.
TEST(InstScheduler, AMessageWaitsOutAWriteOfM0OnlyWhereItWouldIssueWithIt) {
  for (const bool writerTakesAnIssue : {false, true}) {
    SCOPED_TRACE(writerTakesAnIssue);
    test::MachineIrFixture f(15, SCStage::Geometry);
    SCShaderResultBuilder results(f.compiler);
    f.compiler->shader.builder = &results;
    SCMachineInst* const m0 = f.b.EmitTo(MachineReg::NewM0(), SMovB32, 1);
    m0->SetKept();
    SCMachineInst* const message = f.b.EmitVoid(SSendmsg, f.Input(kM0Reg));
    message->Cast<SCMachineInstSopp>().message = MessageKind::GsEmit;
    CreateUseCounts(f.cfg, f.compiler->PassArena());
    BlockGraph scheduler(f.compiler, *f.entry);
    SCSchedNode& writer = *NodeOf(m0);
    ASSERT_FALSE(writer.HasEdgeTo(*NodeOf(message), SchedEdgeKind::Data)) << PrintMachineIr(f.cfg);
    if (!writerTakesAnIssue) {
      writer.issueCost = 0;
      writer.modelFacts.reset();
    }
    scheduler.ScheduleInOrder(false);
    SCScheduleStats stats;
    scheduler.Simulate(stats, true);
    const u32 waitStates = writerTakesAnIssue ? 1 : 2;
    EXPECT_EQ(NodeOf(message)->issueCycle - writer.issueCycle, wave_timing::WaitStateCycles(waitStates));
  }
}

// The price of an order in cycles per wave: the balanced form deals the units' work of `w` waves into w bins, largest
// first; the simple form charges each vector register over the budget as a spill and divides the stalls among waves.
// Registers over the budget, and the dwords of a scalar load that its readers share where scalar registers run short,
// are priced in issues, as the cycles are counted.
TEST(InstScheduler, TheCostSharesWorkAndStallsAmongTheWaves) {
  using wave_timing::WaitStateCycles;
  test::MachineIrFixture f;
  const SCBlockScheduler::Budgets budgets{.sgprs = 104, .vgprs = 96};
  const SCScheduleStats threeUnits{.valu = 100, .vmem = 60, .salu = 60};
  EXPECT_DOUBLE_EQ(ScheduleCost(threeUnits, f.compiler, true, 2, budgets), 110);
  EXPECT_DOUBLE_EQ(ScheduleCost(threeUnits, f.compiler, true, 1, budgets), 220 * 1.05);
  // The last value's 31 is dealt 15 to each bin, and the odd one to the first.
  const SCScheduleStats fourUnits{.valu = 100, .vmem = 60, .lds = 31, .salu = 60};
  EXPECT_DOUBLE_EQ(ScheduleCost(fourUnits, f.compiler, true, 2, budgets), 126);

  const SCScheduleStats overBudget{.valu = 100, .maxVgpr = 96};  // 16 over the 80 that the margin leaves.
  EXPECT_DOUBLE_EQ(ScheduleCost(overBudget, f.compiler, false, 2, budgets), 100 + WaitStateCycles(200) * 16 / 2);
  EXPECT_DOUBLE_EQ(ScheduleCost(overBudget, f.compiler, false, 1, budgets), 100 + WaitStateCycles(200) * 16);
  const SCScheduleStats scalarsOver{.valu = 100, .salu = 20, .maxSgpr = 98};  // 10 over the 88 of the margin.
  EXPECT_DOUBLE_EQ(ScheduleCost(scalarsOver, f.compiler, false, 2, budgets), 20 + WaitStateCycles(8) * 10);

  // Balanced, against the budgets themselves: 8 vector registers over, 6 scalar ones over. Both thresholds are 12
  // registers, and no slack is left of them, so the vector ALU pays for the vector work once more and each scalar
  // load's readers past the first pay in full.
  const SCScheduleStats balancedOver{.valu = 100,
                                     .vmem = 40,
                                     .salu = 10,
                                     .smemCount = 2,
                                     .smemFanout = 8,
                                     .maxVgpr = 104,
                                     .maxSgpr = 110,
                                     .stall = 20};
  const double work = 100 + 140 + WaitStateCycles(8) * 6;
  const double extra = 20 + WaitStateCycles(200) * 8 + 4.0 * WaitStateCycles(4);
  EXPECT_DOUBLE_EQ(ScheduleCost(balancedOver, f.compiler, true, 1, budgets), (work + 40 + 10 + extra) * 1.05);
  EXPECT_DOUBLE_EQ(ScheduleCost(balancedOver, f.compiler, true, 4, budgets), work + extra / 4);
}

// Where the registers live in at the block's start are left out of the count, the cost runs at no more waves than the
// registers of the order leave room for in the generation's register files; the generations from 15 on have 800 scalar
// registers for each SIMD.
TEST(InstScheduler, TheCostRunsAtTheWavesThatTheRegistersAllow) {
  for (const u32 generation : {14u, 15u}) {
    SCOPED_TRACE(generation);
    test::MachineIrFixture f(generation);
    SCMachineInst* const value = f.b.EmitTo(MachineReg::NewVgpr(), VAddU32, f.Input(), 1);
    value->SetKept();
    CreateUseCounts(f.cfg, f.compiler->PassArena());
    BlockGraph scheduler(f.compiler, *f.entry);
    scheduler.ScheduleInOrder(false);
    scheduler.maxSgpr = 100;  // 104 in granules: 4 waves of 512, 7 of 800.
    scheduler.maxVgpr = 20;
    SCScheduleStats stats;
    const double cost = scheduler.Cost(10, stats, true);
    const u32 waves = generation >= 15 ? 7 : 4;
    EXPECT_DOUBLE_EQ(cost, ScheduleCost(stats, f.compiler, false, waves, scheduler.budgets));
    EXPECT_NE(cost, ScheduleCost(stats, f.compiler, false, generation >= 15 ? 4 : 7, scheduler.budgets));
  }
}

// The waves that the registers allow, and where a group's LDS allows fewer, those: with 16 waves to a group, or those
// of a compute group of more than one dimension.
TEST(InstScheduler, TheOccupancyEstimateCountsRegistersAndTheGroupsThatTheLdsHolds) {
  struct Case {
    const char* name;
    u32 ldsBytes;
    std::array<u32, 3> groupSize;
    u32 maxVgpr;
    u32 waves;
  };
  const Case kCases[] = {
      {"registers alone", 0, {64, 0, 0}, 64, 4},
      {"16 waves to a group", 24576, {64, 0, 0}, 24, 8},       // 2 groups of 16 waves over 4 SIMDs.
      {"16 waves, room for more", 16384, {64, 0, 0}, 24, 10},  // 4 groups of 16: the 10 that 24 registers allow.
      {"a group of 256", 16384, {64, 4, 0}, 24, 4},            // 4 groups of 4 waves.
      {"a group of 128", 16384, {64, 2, 1}, 24, 2},            // 4 groups of 2 waves.
      {"LDS too large to count", 32768, {64, 2, 1}, 24, 10},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    test::MachineIrFixture f(14, SCStage::Compute);
    SCShaderResultBuilder results(f.compiler);
    f.compiler->shader.builder = &results;
    results.sharedMemoryBytes = c.ldsBytes;
    results.compute.groupSize = {c.groupSize[0], c.groupSize[1], c.groupSize[2]};
    const SCScheduleStats stats{.maxVgpr = c.maxVgpr, .maxSgpr = 16};
    EXPECT_EQ(EstimateOccupancy(stats, f.compiler, 0, 0, 0, 0), c.waves);
  }
}

// The simulation's counts, in issues: a branch holds the wave for eight; a change of the float mode after the first
// costs one of the scalar unit and two of the vector ALU; a vector write waits four issues after a store whose data
// holds the export counter; a scalar ALU instruction, four after a vector write of a scalar register or EXEC; a vector
// memory access, five after a vector write of EXEC; and a scalar load counts its dwords once for each of its readers
// past the first.
TEST(InstScheduler, TheSimulationCountsEachUnitAndHazardInIssues) {
  using wave_timing::WaitStateCycles;
  struct Built {
    SCMachineInst* from = nullptr;  // The pair whose issue cycles the case checks, if any.
    SCMachineInst* to = nullptr;
  };
  struct Case {
    const char* name;
    u32 generation;
    Built (*build)(test::MachineIrFixture& f);
    void (*check)(const SCScheduleStats& stats, const Built& built);
  };
  const Case kCases[] = {
      {"a branch", 14,
       [](test::MachineIrFixture& f) {
         f.b.EmitVoid(Ret, f.Input(MachineReg::NewSgpr(8)));
         return Built{};
       },
       [](const SCScheduleStats& stats, const Built&) { EXPECT_EQ(stats.branch, WaitStateCycles(8)); }},
      {"two changes of the float mode", 14,
       [](test::MachineIrFixture& f) {
         for (const RoundMode round : {RoundMode::NearestEven, RoundMode::TowardZero, RoundMode::NearestEven}) {
           SCMachineInst* const add = f.b.EmitTo(MachineReg::NewVgpr(), VAddF32, f.Input(), f.Input());
           add->Cast<SCMachineInstValu>().roundMode = round;
           add->SetKept();
         }
         return Built{};
       },
       [](const SCScheduleStats& stats, const Built&) {
         EXPECT_EQ(stats.valu, 3 * WaitStateCycles(1) + 2 * WaitStateCycles(2));
         EXPECT_EQ(stats.salu, 2 * WaitStateCycles(1));
       }},
      {"a vector write after a store, gen 13", 13,
       [](test::MachineIrFixture& f) {
         SCMachineInst* const store =
             AtByteOffset(f.b.Emit(BufferStoreDword, 0, 0, f.Input(), f.Input(MachineReg::NewSgpr(16))));
         SCMachineInst* const write = f.b.EmitTo(MachineReg::NewVgpr(), VAddU32, f.Input(), 1);
         write->SetKept();
         return Built{store, write};
       },
       [](const SCScheduleStats&, const Built& built) {
         EXPECT_EQ(NodeOf(built.to)->issueCycle - NodeOf(built.from)->issueCycle, WaitStateCycles(4));
       }},
      {"a vector write after a store", 14,
       [](test::MachineIrFixture& f) {
         SCMachineInst* const store =
             AtByteOffset(f.b.Emit(BufferStoreDword, 0, 0, f.Input(), f.Input(MachineReg::NewSgpr(16))));
         SCMachineInst* const write = f.b.EmitTo(MachineReg::NewVgpr(), VAddU32, f.Input(), 1);
         write->SetKept();
         return Built{store, write};
       },
       [](const SCScheduleStats&, const Built& built) {
         EXPECT_EQ(NodeOf(built.to)->issueCycle - NodeOf(built.from)->issueCycle, NodeOf(built.from)->IssueCycles());
       }},
      {"a scalar instruction after a vector compare", 14,
       [](test::MachineIrFixture& f) {
         SCMachineInst* const compare = f.b.EmitTo(MachineReg::NewSgpr(8), VCmpU32, f.Input(), 1);
         compare->SetKept();
         SCMachineInst* const scalar = f.b.EmitTo(MachineReg::NewSgpr(), SMovB32, 1);
         scalar->SetKept();
         return Built{compare, scalar};
       },
       [](const SCScheduleStats&, const Built& built) {
         EXPECT_EQ(NodeOf(built.to)->issueCycle - NodeOf(built.from)->issueCycle, WaitStateCycles(4));
       }},
      {"a scalar instruction after a vector write of EXEC", 14,
       [](test::MachineIrFixture& f) {
         SCMachineInst* const compare = f.b.EmitTo(kExecReg, VCmpxU32, f.Input(), 1);
         SCMachineInst* const scalar = f.b.EmitTo(MachineReg::NewSgpr(), SMovB32, 1);
         scalar->SetKept();
         return Built{compare, scalar};
       },
       [](const SCScheduleStats&, const Built& built) {
         EXPECT_EQ(NodeOf(built.to)->issueCycle - NodeOf(built.from)->issueCycle, WaitStateCycles(4));
       }},
      {"a vector load after a vector write of EXEC", 14,
       [](test::MachineIrFixture& f) {
         SCMachineInst* const compare = f.b.EmitTo(kExecReg, VCmpxU32, f.Input(), 1);
         SCMachineInst* const load =
             AtByteOffset(f.b.EmitTo(MachineReg::NewVgpr(), BufferLoadDword, f.Input(MachineReg::NewSgpr(16)), 0, 0));
         load->SetKept();
         return Built{compare, load};
       },
       [](const SCScheduleStats&, const Built& built) {
         EXPECT_EQ(NodeOf(built.to)->issueCycle - NodeOf(built.from)->issueCycle, WaitStateCycles(5));
       }},
      {"a scalar load with three readers", 14,
       [](test::MachineIrFixture& f) {
         SCMachineInst* const load =
             f.b.EmitTo(MachineReg::NewSgpr(8), SBufferLoadDwordx, f.Input(MachineReg::NewSgpr(16)), 0, 0);
         for (u32 i = 0; i < 3; ++i) f.b.EmitTo(MachineReg::NewSgpr(8), SAndB64, load, load)->SetKept();
         return Built{};
       },
       [](const SCScheduleStats& stats, const Built&) {
         EXPECT_EQ(stats.smemCount, 1u);
         EXPECT_EQ(stats.smemFanout, 2u * 2u);
       }},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    test::MachineIrFixture f(c.generation, SCStage::Pixel);
    SCShaderResultBuilder results(f.compiler);
    f.compiler->shader.builder = &results;
    const Built built = c.build(f);
    CreateUseCounts(f.cfg, f.compiler->PassArena());
    BlockGraph scheduler(f.compiler, *f.entry);
    scheduler.ScheduleInOrder(false);
    SCScheduleStats stats;
    scheduler.Simulate(stats, true);
    const bool failedBefore = HasFailure();
    c.check(stats, built);
    if (!failedBefore && HasFailure()) ADD_FAILURE() << PrintMachineIr(f.cfg);
  }
}

// A block that ends 30 issues after its last vector load stalls for the 50 that remain of the load's 80.
TEST(InstScheduler, ABlockEndsNoSoonerThanALoadsLatencyAfterItsLastVectorLoad) {
  using wave_timing::WaitStateCycles;
  test::MachineIrFixture f;
  SCMachineInst* const load =
      AtByteOffset(f.b.EmitTo(MachineReg::NewVgpr(), BufferLoadDword, f.Input(MachineReg::Sgpr(0, 16)), 0, 0));
  load->SetKept();
  std::vector<SCMachineInst*> work;
  for (u32 i = 0; i < 29; ++i) {
    work.push_back(f.b.EmitTo(MachineReg::NewVgpr(), VAddU32, f.Input(), 1));
    work.back()->SetKept();
  }
  CreateUseCounts(f.cfg, f.compiler->PassArena());
  BlockGraph scheduler(f.compiler, *f.entry);
  scheduler.ScheduleInOrder(false);
  SCScheduleStats stats;
  scheduler.Simulate(stats, true);
  const SCSchedNode& loaded = *NodeOf(load);
  ASSERT_EQ(NodeOf(work.back())->issueCycle + WaitStateCycles(1), loaded.issueCycle + WaitStateCycles(30));
  EXPECT_EQ(stats.stall, loaded.issueCycle + WaitStateCycles(50));
}

// On generation 13 a vector store holds the export counter as well, until its data is read; what follows the store
// waits on the memory counter alone, not for an export or global data-share access that is on the export counter
// before it.
TEST(InstScheduler, WhatFollowsAStoreWaitsForItsMemoryCounterAlone) {
  test::MachineIrFixture f(13, SCStage::Compute);
  SCShaderResultBuilder results(f.compiler);
  f.compiler->shader.builder = &results;
  results.compute.groupSize = {256, 1, 1};
  SCMachineInst* const shared = f.b.Emit(DsWriteB32, f.Input(), f.Input());
  shared->Cast<SCMachineInstDs>().gds = true;
  shared->SetDst(0, OperandKind::GdsToken, 0, 4);
  SCMachineInst* const descriptor = f.Input(MachineReg::NewSgpr(16));
  SCMachineInst* const store = AtByteOffset(f.b.Emit(BufferStoreDword, 0, 0, f.Input(), descriptor));
  store->SetDst(0, OperandKind::UavToken, 0, 4);
  SCMachineInst* const next = AtByteOffset(f.b.Emit(BufferStoreDword, 0, 0, f.Input(), descriptor));
  next->SetDst(0, OperandKind::UavToken, 0, 4);
  SCMachineInst* const fence = f.b.EmitVoid(Fence, MachineReg::Of(OperandKind::GdsToken));
  CreateUseCounts(f.cfg, f.compiler->PassArena());
  BlockGraph scheduler(f.compiler, *f.entry);
  scheduler.ScheduleInOrder(false);
  SCScheduleStats stats;
  scheduler.Simulate(stats, true);
  ASSERT_TRUE(NodeOf(store)->HasEdgeTo(*NodeOf(next), SchedEdgeKind::Output)) << PrintMachineIr(f.cfg);
  ASSERT_GT(NodeOf(fence)->issueCycle, NodeOf(store)->issueCycle + NodeOf(store)->IssueCycles());
  EXPECT_EQ(NodeOf(next)->issueCycle, NodeOf(store)->issueCycle + NodeOf(store)->IssueCycles())
      << PrintMachineIr(f.cfg);
}

// Of two equally urgent loads through one base, the lower offset goes first, whatever their initial order.
TEST(InstScheduler, LoadsThroughOneBaseGoInTheOrderOfTheirOffsets) {
  for (const bool lowerFirst : {false, true}) {
    SCOPED_TRACE(lowerFirst);
    test::MachineIrFixture f;
    SCMachineInst* const base = f.Input(MachineReg::Sgpr(0, 16));
    std::array<SCMachineInst*, 2> loads{};
    for (u32 i = 0; i < loads.size(); ++i) {
      loads[i] = AtByteOffset(f.b.EmitTo(MachineReg::NewVgpr(), BufferLoadDword, base, 0, 0));
      loads[i]->Cast<SCMachineInstBuffer>().offset = (i == 0) == lowerFirst ? 0 : 16;
      loads[i]->SetKept();
    }
    const SCMachineInst* const lower = loads[lowerFirst ? 0 : 1];
    CreateUseCounts(f.cfg, f.compiler->PassArena());
    BlockGraph scheduler(f.compiler, *f.entry);
    scheduler.ScheduleTopDown(false);
    ASSERT_EQ(scheduler.result.size(), 3u);
    EXPECT_EQ(&scheduler.result[1]->inst, lower);
  }
}

// Fewer ready vector loads than a burst wait for ALU work that comes soon after them in the initial order. When that
// work lies 100 or more places after the first load, they issue first in one burst, but only once enough other
// instructions have gone since the last vector load and while fewer loaded dwords than the limit wait for their
// readers. With registers near the budget the earliest place in the initial order decides.
TEST(InstScheduler, AShortBurstOfLoadsWaitsOnlyForNearbyWork) {
  struct Case {
    const char* name;
    u32 workAfter;  // Places from the first load to the ALU work that is ready with the loads.
    bool loadsFirst;
    u32 gap = 4;  // Instructions placed before the loads are ready.
    u32 vgprBudget = 256;
    i32 outstanding = 0;  // Loaded dwords still waiting for their readers when the schedule starts.
  };
  const Case kCases[] = {
      {"work close by", 2, false},
      {"work 99 places on", 99, false},
      {"work 100 places on", 100, true},
      {"too short a gap", 100, false, 2},
      {"loaded dwords at the limit", 100, false, 4, 256, 16},
      {"registers near the budget", 100, true, 2, 8},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    test::MachineIrFixture f;
    SCMachineInst* const base = f.Input(MachineReg::Sgpr(0, 16));
    SCMachineInst* const lanes = f.Input();
    for (u32 i = 2; i < c.gap; ++i) f.Input();
    std::array<SCMachineInst*, 2> loads{};
    for (SCMachineInst*& load : loads)
      load = AtByteOffset(f.b.EmitTo(MachineReg::NewVgpr(), BufferLoadDword, base, 0, 0));
    // Readers of the first load, which wait for it: neither ready with the loads nor ALU work near them.
    MachineSrc sum = loads[1];
    for (u32 i = 2; i < c.workAfter; ++i) sum = f.b.Emit(VAddF32, loads[0], sum);
    SCMachineInst* const work = f.b.Emit(VMulF32, lanes, lanes);
    AtByteOffset(f.b.Emit(BufferStoreDword, 0, 0, f.b.Emit(VAddF32, sum, work), base))->SetKept();
    CreateUseCounts(f.cfg, f.compiler->PassArena());
    BlockGraph scheduler(f.compiler, *f.entry, false, {104, c.vgprBudget});
    ASSERT_EQ(NodeOf(work)->origIndex, NodeOf(loads[0])->origIndex + c.workAfter);
    scheduler.params->vmemOutstanding = c.outstanding;
    scheduler.ScheduleBursts(false);
    const auto placeOf = [&](const SCMachineInst* inst) {
      return std::ranges::find(scheduler.result, NodeOf(inst)) - scheduler.result.begin();
    };
    EXPECT_EQ(placeOf(loads[0]) < placeOf(work), c.loadsFirst);
    if (c.loadsFirst) {
      EXPECT_EQ(placeOf(loads[1]), placeOf(loads[0]) + 1) << "one burst";
    }
  }
}

// Where the graph shows that a burst schedule keeps the initial order, the scheduler prices the in-order trial in its
// place; the burst strategy, run, gives that order.
TEST(InstScheduler, BurstsKeepTheInitialOrderWhereTheGraphSaysSo) {
  u32 kept = 0, notKept = 0;
  for (u32 seed = 0; seed < 120 && !HasFailure(); ++seed) {
    SCOPED_TRACE(seed);
    RandomProgram program(seed, {.depth = 1 + seed % 3, .statements = 8});
    ForEachBlockGraph(program.compiler, [&](SCMachineBlock& block, BlockGraph& scheduler) {
      if (scheduler.nodes.empty()) return;
      const bool keeps = scheduler.BurstsKeepInitialOrder();
      ++(keeps ? kept : notKept);
      scheduler.params->StartBursts();
      scheduler.ScheduleBursts(false);
      if (keeps) {
        EXPECT_TRUE(std::ranges::equal(scheduler.result, scheduler.nodes)) << "B" << block.Id();
      }
    });
  }
  EXPECT_GT(kept, 0u);
  EXPECT_GT(notKept, 0u);
}

// Where the graph admits no order but the initial one, the scheduler prices the in-order trial alone; the top-down and
// burst strategies, run, give that order.
TEST(InstScheduler, AGraphThatAdmitsOneOrderGivesItToEveryStrategy) {
  u32 one = 0, more = 0;
  for (u32 seed = 0; seed < 120 && !HasFailure(); ++seed) {
    SCOPED_TRACE(seed);
    RandomProgram program(seed, {.depth = 1 + seed % 3, .statements = 8});
    ForEachBlockGraph(program.compiler, [&](SCMachineBlock& block, BlockGraph& scheduler) {
      if (scheduler.nodes.empty()) return;
      const bool admitsOne = scheduler.AdmitsOnlyInitialOrder();
      ++(admitsOne ? one : more);
      for (const bool bursts : {false, true}) {
        scheduler.ClearScheduled();
        scheduler.result.clear();
        scheduler.params->StartBursts();
        bursts ? scheduler.ScheduleBursts(false) : scheduler.ScheduleTopDown(false);
        scheduler.SettleUseCounts(false);
        if (admitsOne) {
          EXPECT_TRUE(std::ranges::equal(scheduler.result, scheduler.nodes)) << "B" << block.Id();
        }
      }
    });
  }
  EXPECT_GT(one, 0u);
  EXPECT_GT(more, 0u);
}

// A burst schedule notes the rows that would make each of its choices: every row within those bounds, run from the same
// start, makes the same order. Blocks of vector and scalar loads, with no ALU work but their readers or with work near
// them or far from them, take other orders with rows out of the bounds.
TEST(InstScheduler, ARowWithinABurstScheduleBoundsMakesItsOrder) {
  u32 admitted = 0, refusedAndOther = 0;
  for (const u32 vectorLoads : {2u, 5u, 9u}) {
    for (const u32 scalarLoads : {0u, 3u}) {
      for (const u32 workAfter : {0u, 2u, 120u}) {  // Places from the first load to other ALU work; none at 0.
        for (const bool wide : {false, true}) {
          SCOPED_TRACE(testing::Message() << vectorLoads << (wide ? " wide" : "") << " vector loads, " << scalarLoads
                                          << " scalar loads, work " << workAfter << " places on");
          test::MachineIrFixture f;
          SCMachineInst* const base = f.Input(MachineReg::Sgpr(0, 16));
          SCMachineInst* const lanes = f.Input();
          std::vector<SCMachineInst*> loads;
          for (u32 i = 0; i < vectorLoads; ++i) {
            loads.push_back(wide ? AtByteOffset(f.b.EmitTo(MachineReg::NewVgpr(16), BufferLoadDwordx4, base, 0, 0))
                                 : AtByteOffset(f.b.EmitTo(MachineReg::NewVgpr(), BufferLoadDword, base, 0, 0)));
          }
          for (u32 i = 0; i < scalarLoads; ++i) {
            loads.push_back(f.b.EmitTo(MachineReg::NewSgpr(), SLoadDwordx, base, 4 * i, 0));
          }
          MachineSrc sum = lanes;
          for (u32 i = 0; i < std::max<u32>(workAfter, loads.size()); ++i) {
            sum = f.b.Emit(VAddF32, loads[i % loads.size()], sum);
          }
          if (workAfter != 0) sum = f.b.Emit(VAddF32, sum, f.b.Emit(VMulF32, lanes, lanes));
          AtByteOffset(f.b.Emit(BufferStoreDword, 0, 0, sum, base))->SetKept();
          CreateUseCounts(f.cfg, f.compiler->PassArena());
          BlockGraph scheduler(f.compiler, *f.entry);
          const auto run = [&](const SCBurstRow& row) {
            scheduler.ClearScheduled();
            scheduler.result.clear();
            scheduler.StartCounts(0, 0);
            scheduler.params->TakeRow(row);
            scheduler.params->StartBursts();
            scheduler.params->gapCount = 0;
            scheduler.ScheduleBursts(false);
            scheduler.SettleUseCounts(false);
            return std::vector<SCSchedNode*>(scheduler.result.begin(), scheduler.result.end());
          };
          for (const SCBurstRow& noted : kBurstRows) {
            const std::vector<SCSchedNode*> first = run(noted);
            const SCBurstBounds bounds = scheduler.params->bounds;
            for (const SCBurstRow& row : kBurstRows) {
              const std::vector<SCSchedNode*> order = run(row);
              if (bounds.Admits(row)) {
                ++admitted;
                EXPECT_EQ(order, first) << "row " << &row - kBurstRows << " in the bounds of row "
                                        << &noted - kBurstRows;
              } else if (order != first) {
                ++refusedAndOther;
              }
            }
          }
        }
      }
    }
  }
  EXPECT_GT(admitted, std::size(kBurstRows) * std::size(kBurstRows));
  EXPECT_GT(refusedAndOther, 0u);
}

// A burst schedule notes the gaps since the last vector-memory load that it could start with and still make each of its
// choices: every starting gap within them makes the same order, and leaves the gap that the schedule's own end gap
// gives. Vector loads beside ALU work take other orders after gaps out of the bounds.
TEST(InstScheduler, AStartingGapWithinABurstScheduleBoundsMakesItsOrder) {
  u32 admitted = 0, refusedAndOther = 0;
  for (const u32 work : {0u, 3u, 6u}) {
    for (const u32 vectorLoads : {1u, 4u, 9u}) {
      SCOPED_TRACE(testing::Message() << vectorLoads << " vector loads beside " << work << " ALU instructions");
      test::MachineIrFixture f;
      SCMachineInst* const base = f.Input(MachineReg::Sgpr(0, 16));
      SCMachineInst* const lanes = f.Input();
      for (u32 i = 0; i < work; ++i) f.b.Emit(VMulF32, lanes, lanes)->SetKept();
      for (u32 i = 0; i < vectorLoads; ++i) {
        SCMachineInst* const load = AtByteOffset(f.b.EmitTo(MachineReg::NewVgpr(), BufferLoadDword, base, 0, 0));
        f.b.Emit(VAddF32, load, lanes)->SetKept();
      }
      CreateUseCounts(f.cfg, f.compiler->PassArena());
      BlockGraph scheduler(f.compiler, *f.entry);
      struct Run {
        std::vector<SCSchedNode*> order;
        i32 endGap;
        bool gapFromStart;
        SCBurstBounds bounds;
      };
      const auto run = [&](i32 startGap) {
        scheduler.ClearScheduled();
        scheduler.result.clear();
        scheduler.StartCounts(0, 0);
        SCSchedParams& params = *scheduler.params;
        params.TakeRow(kBurstRows[0]);
        params.gapCount = startGap;
        params.StartBursts();
        scheduler.ScheduleBursts(false);
        scheduler.SettleUseCounts(false);
        return Run{
            {scheduler.result.begin(), scheduler.result.end()}, params.gapCount, params.gapFromStart, params.bounds};
      };
      for (i32 noted = 0; noted < 8; ++noted) {
        const Run first = run(noted);
        for (i32 gap = 0; gap < 8; ++gap) {
          const Run other = run(gap);
          if (first.bounds.AdmitsStartGap(gap)) {
            ++admitted;
            EXPECT_EQ(other.order, first.order) << "gap " << gap << " in the bounds of gap " << noted;
            EXPECT_EQ(other.endGap, first.gapFromStart ? gap + first.endGap - noted : first.endGap);
          } else if (other.order != first.order) {
            ++refusedAndOther;
          }
        }
      }
    }
  }
  EXPECT_GT(admitted, 9u * 8u);
  EXPECT_GT(refusedAndOther, 0u);
}

// The reader of a carry goes right after its writer in a burst schedule: where other work lies between them, the burst
// order is not the initial one, and the graph says so.
TEST(InstScheduler, ACarryReadOutOfTurnKeepsBurstsFromTheInitialOrder) {
  for (const bool readerNext : {false, true}) {
    SCOPED_TRACE(readerNext);
    test::MachineIrFixture f;
    SCMachineInst* const x = f.Input();
    SCMachineInst* const add = f.b.EmitWithCarry(VAddCoU32, x, x);
    const auto read = [&] { f.b.Emit(VCndmaskB32, Carry(add), 0, 1)->SetKept(); };
    if (readerNext) read();
    f.b.Emit(VMulF32, x, x)->SetKept();
    if (!readerNext) read();
    add->SetKept();
    CreateUseCounts(f.cfg, f.compiler->PassArena());
    BlockGraph scheduler(f.compiler, *f.entry);
    EXPECT_EQ(scheduler.BurstsKeepInitialOrder(), readerNext);
    scheduler.params->StartBursts();
    scheduler.ScheduleBursts(false);
    EXPECT_EQ(std::ranges::equal(scheduler.result, scheduler.nodes), readerNext);
  }
}

// What leads to a kill comes first in the initial order, which breaks the ready lists' ties; the rest keeps its order
// after it.
TEST(InstScheduler, WhatLeadsToAKillTakesTheFirstPositions) {
  test::MachineIrFixture f(14, SCStage::Pixel);
  SCMachineInst* const live = f.Input(MachineReg::Of(OperandKind::LiveMask, 1));
  SCMachineInst* const unrelated = f.b.EmitTo(MachineReg::NewSgpr(), SMovB32, 1);
  SCMachineInst* const condition = f.b.EmitTo(MachineReg::NewSgpr(8), SMovB64, 0);
  SCMachineInst* const kill = f.b.EmitTo(MachineReg::Of(OperandKind::LiveMask, 2), Killnz, condition, live);
  CreateUseCounts(f.cfg, f.compiler->PassArena());
  BlockGraph scheduler(f.compiler, *f.entry);
  const std::vector<u32> positions{NodeOf(live)->origIndex, NodeOf(condition)->origIndex, NodeOf(kill)->origIndex,
                                   NodeOf(unrelated)->origIndex};
  EXPECT_THAT(positions, testing::ElementsAre(0, 1, 2, 3));
  for (u32 index = 0; index < scheduler.nodes.size(); ++index) EXPECT_EQ(scheduler.nodes[index]->origIndex, index);
}

// The passes themselves, as the pipeline runs them.
TEST(InstScheduler, ThePassesKeepTheResults) {
  for (u32 seed = 0; seed < 60 && !HasFailure(); ++seed) {
    SCOPED_TRACE(seed);
    RandomProgram program(seed, {.depth = 1 + seed % 3, .statements = 8});
    if (seed % 2) program.compiler->Options().Set(Option::MinRegisterSchedule);
    if (seed % 3 == 1) program.compiler->Options().Set(Option::ScheduleByLiveness);
    const auto expected = program.Run(~u64{0});
    ASSERT_EQ(program.compiler->Try([&] { ScheduleInsts(program.compiler); }), SCError::None)
        << program.compiler->LastFailure();
    ASSERT_TRUE(program.Run(~u64{0}) == expected) << PrintMachineIr(program.cfg);
    ASSERT_EQ(program.compiler->Try([&] {
      AllocateRegisters(program.cfg);
      ScheduleAllocatedInsts(program.compiler);
    }),
              SCError::None)
        << program.compiler->LastFailure();
    ASSERT_TRUE(program.Run(~u64{0}) == expected) << PrintMachineIr(program.cfg);
  }
}

// A value is live from its definition to its last read, and not at all when nothing reads it; one that a later block
// also reads stays live; a loaded dword waits for its last reader.
TEST(InstScheduler, PressureCountsAValueFromItsDefinitionToItsLastRead) {
  using sc::MachineReg;
  test::MachineIrFixture f;
  SCMachineBlock* const later = f.NewBlock();
  f.entry->RemoveEdge(f.exit);
  f.entry->AddEdge(later);
  later->AddEdge(f.exit);
  SCMachineInst* const load = AtByteOffset(f.b.EmitTo(MachineReg::NewVgpr(8), BufferLoadDwordx2, 0, 0, 0));
  SCMachineInst* const first = f.b.EmitTo(MachineReg::NewVgpr(), VAddU32, Part(load, 0, 4), 1);
  SCMachineInst* const second = f.b.EmitTo(MachineReg::NewVgpr(), VAddU32, Part(load, 4, 4), 2);
  SCMachineInst* const unread = f.b.EmitTo(MachineReg::NewVgpr(), VMovB32, 5);
  MachineBuilder::AtEnd(later).EmitTo(MachineReg::NewVgpr(), VAddU32, first, 1)->SetKept();
  second->SetKept();
  unread->SetKept();

  CreateUseCounts(f.cfg, f.compiler->PassArena());
  SCBlockScheduler scheduler(f.compiler, *f.entry, false, false, {104, 256});
  scheduler.ResetLists();
  struct Step {
    const SCMachineInst* inst;
    i32 vgprs;
    i32 outstanding;
  };
  const Step steps[] = {{load, 2, 2}, {first, 3, 2}, {second, 1, 0}, {unread, 1, 0}};
  i32 sgprs = 0, vgprs = 0;
  for (const Step& step : steps) {
    scheduler.UpdatePressure(sgprs, vgprs, *step.inst);
    EXPECT_EQ(vgprs, step.vgprs) << PrintMachineInst(step.inst);
    EXPECT_EQ(scheduler.params->vmemOutstanding, step.outstanding) << PrintMachineInst(step.inst);
  }
  EXPECT_EQ(sgprs, 0);
}

// Chains of values that one register can hold one after the other: the deepest chain takes a reader first, and the
// shallower chain that reaches the same reader hands over to it; of two readers, the chain goes on with the shallower,
// which the other then precedes.
TEST(InstScheduler, ClustersFollowTheShallowerReader) {
  using sc::MachineReg;
  test::MachineIrFixture f;
  f.compiler->Options().Set(Option::MinRegisterSchedule);
  const auto chain = [&](SCMachineInst* from, u32 length) {
    for (u32 i = 0; i < length; ++i) from = f.b.EmitTo(MachineReg::NewVgpr(), VAddU32, from, 1);
    return from;
  };
  SCMachineInst* const deepStart = f.b.EmitTo(MachineReg::NewVgpr(), VMovB32, 2);
  SCMachineInst* const deepEnd = chain(deepStart, 4);
  SCMachineInst* const a = f.b.EmitTo(MachineReg::NewVgpr(), VMovB32, 1);
  SCMachineInst* const c = chain(a, 2);
  SCMachineInst* const joinReader = f.b.EmitTo(MachineReg::NewVgpr(), VAddU32, deepEnd, c);
  joinReader->SetKept();
  SCMachineInst* const n = f.b.EmitTo(MachineReg::NewVgpr(), VMovB32, 3);
  SCMachineInst* const shallow = f.b.EmitTo(MachineReg::NewVgpr(), VAddU32, n, 1);
  chain(shallow, 2)->SetKept();
  SCMachineInst* const deep = f.b.EmitTo(MachineReg::NewVgpr(), VAddU32, n, 2);
  chain(deep, 4)->SetKept();

  CreateUseCounts(f.cfg, f.compiler->PassArena());
  BlockGraph scheduler(f.compiler, *f.entry);
  scheduler.ClearScheduled();
  scheduler.ScheduleClusters();
  const auto node = [&](const SCMachineInst* inst) {
    return *std::ranges::find_if(scheduler.nodes, [&](const SCSchedNode* n) { return &n->inst == inst; });
  };
  EXPECT_EQ(node(joinReader)->cluster->clusterId, node(deepStart)->cluster->clusterId);
  EXPECT_EQ(node(c)->cluster->clusterId, node(a)->cluster->clusterId);
  EXPECT_NE(node(a)->cluster->clusterId, node(deepStart)->cluster->clusterId);
  EXPECT_THAT(node(joinReader)->cluster->clusterLinks, testing::Contains(u32(node(a)->cluster->clusterId)));
  EXPECT_EQ(node(shallow)->cluster->clusterId, node(n)->cluster->clusterId);
  EXPECT_NE(node(deep)->cluster->clusterId, node(n)->cluster->clusterId);
  EXPECT_TRUE(std::ranges::any_of(node(deep)->succs, [&](const SCSchedEdge& edge) {
    return edge.kind == SchedEdgeKind::Control && edge.node == node(shallow);
  }));
  EXPECT_EQ(FindBrokenDependence(*f.entry, scheduler.result), "");
}

// A reader that overwrites the register it reads continues the chain by its data edge and by its output edge: two
// continuations, so that a chain far deeper than that reader stops before it and hands over to it.
TEST(InstScheduler, ClusterReaderThatOverwritesCountsTwice) {
  using sc::MachineReg;
  test::MachineIrFixture f;
  f.compiler->Options().Set(Option::MinRegisterSchedule);
  SCMachineInst* const first = f.b.EmitTo(MachineReg::Vgpr(0), VMovB32, MachineReg::Vgpr(5));
  SCMachineInst* const overwrite = f.b.EmitTo(MachineReg::Vgpr(0), VAddU32, first, 1);
  overwrite->SetKept();
  // Overwriting what the first instruction reads, a long chain makes it deep.
  SCMachineInst* work = f.b.EmitTo(MachineReg::Vgpr(5), VMovB32, 7);
  for (u32 i = 0; i < 10; ++i) work = f.b.EmitTo(MachineReg::NewVgpr(), VAddU32, work, 1);
  work->SetKept();

  CreateUseCounts(f.cfg, f.compiler->PassArena());
  BlockGraph scheduler(f.compiler, *f.entry);
  scheduler.ClearScheduled();
  scheduler.ScheduleClusters();
  const SCSchedNode& from = *NodeOf(first);
  const SCSchedNode& to = *NodeOf(overwrite);
  ASSERT_TRUE(from.HasEdgeTo(to, SchedEdgeKind::Data));
  ASSERT_TRUE(from.HasEdgeTo(to, SchedEdgeKind::Output));
  ASSERT_GT(from.cluster->depth, to.cluster->depth + 8);
  EXPECT_NE(to.cluster->clusterId, from.cluster->clusterId);
  EXPECT_THAT(to.cluster->clusterLinks, testing::Contains(u32(from.cluster->clusterId)));
  EXPECT_FALSE(to.HasEdgeTo(to, SchedEdgeKind::Control));
  EXPECT_EQ(FindBrokenDependence(*f.entry, scheduler.result), "");
}

// In the cluster mode every edge enters the reachability sets, those that put scalar loads ahead of the write of VCC
// that the branch tests included. Here the load precedes the save of EXEC that a later reader of the load's address
// waits for, so the chain of the address goes on with the load and the reader is not ordered before it: that would
// close a cycle and leave both unplaced.
TEST(InstScheduler, ClusterOrderEdgesCloseNoCycle) {
  using sc::MachineReg;
  test::MachineIrFixture f;
  f.compiler->Options().Set(Option::MinRegisterSchedule);
  f.compiler->Options().Set(Option::VccZeroClobberWorkaround);
  SCMachineInst* const lanes = f.Input(MachineReg::Sgpr(4, 8));
  SCMachineInst* const value = f.Input();
  SCMachineInst* const base = f.b.EmitTo(MachineReg::NewSgpr(8), SMovB64, 0);
  SCMachineInst* const load = f.b.EmitTo(MachineReg::NewSgpr(), SLoadDwordx, base, 0, 0);
  load->SetKept();
  SCMachineInst* const saved = f.b.EmitTo(kVccReg, SAndSaveexecB64, lanes);
  saved->SetDst(1, kExecReg.kind, kExecReg.reg, kExecReg.size);
  SCMachineInst* const reader = f.b.EmitTo(MachineReg::NewVgpr(), VAddU32, Lo(base), value);
  SCMachineInst* work = reader;
  for (u32 i = 0; i < 3; ++i) work = f.b.EmitTo(MachineReg::NewVgpr(), VMulLoU32, work, work);
  work->SetKept();
  f.b.EmitVoid(SCbranchVccz, f.exit);

  CreateUseCounts(f.cfg, f.compiler->PassArena());
  BlockGraph scheduler(f.compiler, *f.entry);
  const SCSchedNode& loadNode = *NodeOf(load);
  ASSERT_TRUE(loadNode.HasEdgeTo(*NodeOf(saved), SchedEdgeKind::Output));
  EXPECT_TRUE(loadNode.cluster->descendants->Test(NodeOf(reader)->origIndex));
  EXPECT_TRUE(NodeOf(reader)->cluster->ancestors->Test(loadNode.origIndex));
  scheduler.ClearScheduled();
  scheduler.ScheduleClusters();
  EXPECT_FALSE(NodeOf(reader)->HasEdgeTo(loadNode, SchedEdgeKind::Control));
  EXPECT_EQ(FindBrokenDependence(*f.entry, scheduler.result), "") << PrintMachineIr(f.cfg);
}

// Chains that may hold their values at once take different colours, from 0, and a chain of a physical register keeps
// that register as its colour.
TEST(InstScheduler, ClusterColoursKeepPhysicalRegisters) {
  using sc::MachineReg;
  test::MachineIrFixture f;
  f.compiler->Options().Set(Option::MinRegisterSchedule);
  SCMachineInst* const a = f.b.EmitTo(MachineReg::NewVgpr(), VMovB32, 1);
  SCMachineInst* const b = f.b.EmitTo(MachineReg::NewVgpr(), VMovB32, 2);
  SCMachineInst* const p = f.b.EmitTo(MachineReg::Vgpr(5), VMovB32, 3);
  SCMachineInst* const a2 = f.b.EmitTo(MachineReg::NewVgpr(), VAddU32, a, 1);
  SCMachineInst* const b2 = f.b.EmitTo(MachineReg::NewVgpr(), VAddU32, b, 1);
  SCMachineInst* const p2 = f.b.EmitTo(MachineReg::Vgpr(5), VAddU32, p, 1);
  f.b.EmitTo(MachineReg::NewVgpr(), VAddU32, a2, b2)->SetKept();
  p2->SetKept();

  CreateUseCounts(f.cfg, f.compiler->PassArena());
  BlockGraph scheduler(f.compiler, *f.entry);
  scheduler.ClearScheduled();
  scheduler.ScheduleClusters();
  const auto color = [&](const SCMachineInst* inst) {
    return (*std::ranges::find_if(scheduler.nodes, [&](const SCSchedNode* n) { return &n->inst == inst; }))
        ->cluster->color;
  };
  EXPECT_THAT((std::array{color(a), color(b)}), testing::UnorderedElementsAre(0, 1));
  EXPECT_EQ(color(p), 5);
  EXPECT_EQ(FindBrokenDependence(*f.entry, scheduler.result), "");
}

// A chain whose member past the first is read by the head of another chain interferes with it, although it ends where
// that chain starts: here the chain of `a` stops at `b`, whose shallow reader `t` starts a chain of its own. A chain of
// M0 takes a colour too, though it holds no register of either file.
TEST(InstScheduler, ClusterColoursSeparateAChainFromTheChainThatReadsItsMember) {
  using sc::MachineReg;
  test::MachineIrFixture f;
  f.compiler->Options().Set(Option::MinRegisterSchedule);
  SCMachineInst* const a = f.b.EmitTo(MachineReg::NewVgpr(), VMovB32, 1);
  SCMachineInst* const b = f.b.EmitTo(MachineReg::NewVgpr(), VAddU32, a, 1);
  SCMachineInst* deep = f.b.EmitTo(MachineReg::NewVgpr(), VAddU32, b, 2);
  for (u32 i = 0; i < 10; ++i) deep = f.b.EmitTo(MachineReg::NewVgpr(), VAddU32, deep, 1);
  deep->SetKept();
  SCMachineInst* const t = f.b.EmitTo(MachineReg::NewVgpr(), VAddU32, b, 3);
  f.b.EmitTo(MachineReg::NewVgpr(), VAddU32, t, 1)->SetKept();
  SCMachineInst* const m0 = f.b.EmitTo(kM0Reg, SMovB32, 1);
  f.b.EmitTo(kM0Reg, SAddU32, m0, 1)->SetKept();

  CreateUseCounts(f.cfg, f.compiler->PassArena());
  BlockGraph scheduler(f.compiler, *f.entry);
  scheduler.ClearScheduled();
  scheduler.ScheduleClusters();
  const SCClusterFacts& chain = *NodeOf(a)->cluster;
  const SCClusterFacts& reader = *NodeOf(t)->cluster;
  ASSERT_EQ(NodeOf(b)->cluster->clusterId, chain.clusterId);
  ASSERT_NE(reader.clusterId, chain.clusterId);
  ASSERT_THAT(reader.clusterLinks, testing::Contains(u32(chain.clusterId)));
  EXPECT_GE(chain.color, 0);
  EXPECT_GE(reader.color, 0);
  EXPECT_NE(chain.color, reader.color);
  EXPECT_GE(NodeOf(m0)->cluster->color, 0);
  EXPECT_EQ(FindBrokenDependence(*f.entry, scheduler.result), "");
}

// Cluster mode moves a value's reader up to it, ahead of an unrelated instruction, in blocks of 3 to 10000
// instructions; a larger block keeps its order.
TEST(InstScheduler, ClustersOrderBlocksOfUpToTenThousandInstructions) {
  for (const u32 size : {3u, 10000u, 10001u}) {
    SCOPED_TRACE(size);
    test::MachineIrFixture f;
    f.compiler->Options().Set(Option::MinRegisterSchedule);
    SCShaderResultBuilder results(f.compiler);
    f.compiler->shader.builder = &results;
    SCMachineInst* const value = f.b.EmitTo(MachineReg::NewVgpr(), VMovB32, 3);
    f.b.EmitTo(MachineReg::NewVgpr(), VMovB32, 4)->SetKept();
    SCMachineInst* const reader = f.b.EmitTo(MachineReg::NewVgpr(), VAddU32, value, 1);
    reader->SetKept();
    for (u32 i = 3; i < size; ++i) f.b.EmitTo(MachineReg::NewVgpr(), VMovB32, 5)->SetKept();
    ScheduleInsts(f.compiler);
    EXPECT_EQ(value->Next() == reader, size <= 10000);
  }
}

// After allocation, a block is ordered by latency where that is cheaper: a scalar load's reader waits for the load,
// so a move that does not read it goes first. A relative move keeps its block's order, and that of every later one.
TEST(InstScheduler, AfterAllocationLoadsGoFirstUntilARelativeMove) {
  using sc::MachineReg;
  struct Block {
    SCMachineBlock* block;
    std::vector<SCMachineInst*> order;  // As written: the load, its reader, the move that does not read it.
  };
  for (const bool relativeMove : {false, true}) {
    SCOPED_TRACE(relativeMove);
    test::MachineIrFixture f;
    SCShaderResultBuilder results(f.compiler);
    f.compiler->shader.builder = &results;
    SCMachineInst* const descriptor = f.Input(MachineReg::Sgpr(8, 16));
    f.entry->RemoveEdge(f.exit);
    SCMachineBlock* const blocks[] = {f.NewBlock(), f.NewBlock()};
    f.entry->AddEdge(blocks[0]);
    blocks[0]->AddEdge(blocks[1]);
    blocks[1]->AddEdge(f.exit);
    std::vector<Block> written;
    for (u32 i = 0; i < 2; ++i) {
      MachineBuilder b = MachineBuilder::AtEnd(blocks[i]);
      if (i == 0 && relativeMove) b.EmitTo(MachineReg::Vgpr(9), VMovrelsB32, MachineReg::Vgpr(0), 0);
      SCMachineInst* const load = b.EmitTo(MachineReg::Sgpr(20 + i), SBufferLoadDwordx, descriptor, 4 * i, 0);
      SCMachineInst* const reader = b.EmitTo(MachineReg::Vgpr(1 + i), VAddU32, load, MachineReg::Vgpr(0));
      SCMachineInst* const other = b.EmitTo(MachineReg::Vgpr(3 + i), VMovB32, 5);
      written.push_back({blocks[i], {load, reader, other}});
    }
    ASSERT_EQ(f.compiler->Try([&] { ScheduleAllocatedInsts(f.compiler); }), SCError::None);
    for (const Block& w : written) {
      std::vector<SCMachineInst*> order;
      for (SCMachineInst* inst : w.block->Insts()) {
        if (!inst->Is(VMovrelsB32)) order.push_back(inst);
      }
      const std::vector<SCMachineInst*> expected =
          relativeMove ? w.order : std::vector<SCMachineInst*>{w.order[0], w.order[2], w.order[1]};
      EXPECT_EQ(order, expected) << PrintMachineIr(f.cfg);
    }
  }
}

}  // namespace
}  // namespace qor::sc
