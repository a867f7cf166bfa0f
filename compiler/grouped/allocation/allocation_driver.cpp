// The earlier generations' register allocation over a whole unit: writes are combined once, then each iteration
// builds the interference graph afresh, merges registers through it and colours it; a failed colouring spills and
// tries again.
#include <optional>

#include "compiler/core/bit_vector.h"
#include "compiler/core/hash_table.h"
#include "compiler/grouped/allocation/channel_liveness.h"
#include "compiler/grouped/allocation/clause_forming.h"
#include "compiler/grouped/allocation/constant_derived.h"
#include "compiler/grouped/allocation/indexed_arrays.h"
#include "compiler/grouped/allocation/prepare_allocation.h"
#include "compiler/grouped/allocation/register_colorer.h"
#include "compiler/grouped/allocation/register_maps.h"
#include "compiler/grouped/allocation/register_tuples.h"
#include "compiler/grouped/allocation/scratch_slots.h"
#include "compiler/grouped/allocation/spill_builders.h"
#include "compiler/grouped/allocation/spilling.h"
#include "compiler/grouped/target/classic_target.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

// Units larger than this merge registers in few rounds, and stop merging once spilling stops making progress.
constexpr u32 kLargeUnitInsts = 70000;
constexpr i32 kLargeUnitCoalescingIterations = 5;
constexpr u32 kStalledIterationsBeforeBuildOnly = 2;
// Every register but the hardware ones takes part in the one class of ordinary registers.
constexpr u32 kOrdinaryClass = 0;

u32 CountLiveInsts(const SCShaderUnit& unit) {
  u32 count = 0;
  for (const SCBlock* const block : unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) count += inst->IsLive();
  }
  return count;
}

// A value that allocation gives a register, whether or not it is still live.
bool TakesRegister(const SCInst& inst) { return !inst.IsMarker() && inst.IsFlaggedTypeDst(); }

// Values bound to a hardware register keep its number; every other register is renumbered from the first after the
// file's hardware registers, so that the two stay apart until each allocation iteration numbers them densely.
void NumberTemporaries(SCShaderUnit& unit, u32 hardwareRegisters) {
  SCCompiler& compiler = unit.Compiler();
  unit.classic.numbering = ClassicRegisterNumbering::Temporaries;
  unit.classic.hardwareRegisters = hardwareRegisters;
  unit.classic.temporaries = 0;
  unit.classic.registerCount = hardwareRegisters;
  SCHashMap<i32, u32> numbers(compiler.PassArena());
  for (SCBlock* const block : unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      if (!TakesRegister(*inst)) continue;
      const i32 reg = inst->Dst().regNum;
      if (inst->Has(InstFlag::TargetDstReg)) {
        if (reg < 0 || u32(reg) >= hardwareRegisters)
          compiler.Fail(SCError::Internal, "a value bound past the registers");
        continue;
      }
      const auto [number, isNew] = numbers.Emplace(reg, 0u);
      if (isNew) *number = NewTempRegister(unit);
      inst->SetOperandReg(0, inst->DstType(), i32(*number));
    }
  }
}

// Hardware registers of the temporaries' range are coloured already; the reserved ones above stand in nobody's way,
// since no other register can reach them.
void FillTables(SCRegisterTables& tables, const SCShaderUnit& unit, u32 limit) {
  const u32 count = unit.classic.registerCount;
  const ClassicRegisterMaps& maps = unit.classic.maps;
  tables.classOf.resize(count, SCRegisterTables::kNone);
  tables.registerOf.resize(count, SCRegisterTables::kNone);
  for (u32 reg = 0; reg < count; ++reg) {
    if (const i32 phys = HardwareRegisterOf(unit, reg); phys != ClassicRegisterMaps::kUnset) {
      const bool coloured = (*maps.regMapRange)[reg] == 0;
      tables.classOf[reg] = coloured ? i32(kOrdinaryClass) : SCRegisterTables::kNone;
      tables.registerOf[reg] = coloured ? phys : SCRegisterTables::kNone;
      continue;
    }
    // Indices before the virtual registers that no bound value took stand for nothing.
    if (reg < unit.classic.hardwareRegisters) {
      tables.classOf[reg] = SCRegisterTables::kNone;
      tables.registerOf[reg] = SCRegisterTables::kNone;
      continue;
    }
    if (ClassOfRegister(unit, reg) != ClassicRegisterClass::Ordinary) {
      unit.Compiler().Fail(SCError::Unsupported, "hardware registers for clause- and group-local values");
    }
    tables.classOf[reg] = i32(kOrdinaryClass);
    tables.registerOf[reg] = SCRegisterTables::kNone;
  }
  tables.classBegin[kOrdinaryClass] = 0;
  tables.classEnd[kOrdinaryClass] = limit;
  tables.registerBudget = limit;
  for (u32 reg = unit.classic.arrayRegistersBegin; reg < unit.classic.arrayRegistersEnd; ++reg) {
    tables.available.Clear(reg);
  }
}

void CoalesceTuples(SCRegisterColorer& graph, const SCRegisterTupleList& tuples, SCArena& arena) {
  if (tuples.empty()) return;
  SCArenaVector<std::span<const u32>> webs(arena);
  for (const SCRegisterTuple* const tuple : tuples) webs.push_back(tuple->Registers());
  graph.CoalesceWebs(webs);
}

// The temporaries that the live values hold are taken from the unit's free registers, as those of the inputs are:
// the stage descriptor counts the thread's registers from there.
void TakeHeldTemporaries(SCShaderUnit& unit) {
  const ClassicRegisterMaps& maps = unit.classic.maps;
  for (const SCBlock* const block : unit.Blocks()) {
    for (const SCInst* const inst : block->Insts()) {
      if (!inst->IsLive() || !TakesRegister(*inst)) continue;
      const i32 reg = inst->Dst().regNum;
      if (reg >= maps.rangeLow[0] && reg < maps.rangeHigh[0] && u32(reg) < unit.freeRegisters.size()) {
        unit.freeRegisters.Clear(u32(reg));
      }
    }
  }
}

// Every value, and every move that coalescing took away, names its hardware register.
void AssignRegisters(SCShaderUnit& unit, const SCRegisterTables& tables, std::span<SCInst* const> removed) {
  const auto assign = [&](SCInst* inst) {
    const u32 node = u32(inst->Dst().regNum);
    const i32 phys = HardwareRegisterOf(unit, node);
    const i32 reg = phys != ClassicRegisterMaps::kUnset ? phys : tables.registerOf[node];
    if (reg == SCRegisterTables::kNone) unit.Compiler().Fail(SCError::Internal, "a value left without a register");
    inst->SetOperandReg(0, inst->DstType(), reg);
  };
  for (SCBlock* const block : unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      if (TakesRegister(*inst)) assign(inst);
    }
  }
  // A move that coalescing took away is still in its block, where the walk gave it its register already: a second
  // pass would read that register as an index.
  for (SCInst* const move : removed) {
    if (!move->IsLinked() || !TakesRegister(*move)) assign(move);
  }
}

// Once a colouring has failed, what allocation marked keeps its register in the colourings after it: the values whose
// reads spilling took to memory, the reloads, moves and copies that spilling and the clause repairs made, and the
// phis that have no place for a store. Spilling one of them again would only add a store and a reload for reads that
// lie next to it, and relieve nothing.
void PinConstantDerived(SCShaderUnit& unit, SCRegisterColorer& graph, SCBitVector& candidates) {
  for (SCBlock* const block : unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      if (!inst->IsLive() || inst->Has(InstFlag::WritesNothing)) continue;
      if (IsReload(*inst)) inst->Set(InstFlag::AllocatorMarked);
      if (!inst->IsFlaggedTypeDst() || inst->Has(InstFlag::PinnedDst) || inst->Has(InstFlag::NoRegister) ||
          inst->Has(OpTrait::WritesAllChannels) || !inst->Has(InstFlag::AllocatorMarked) || inst->Dst().regNum < 0) {
        continue;
      }
      const u32 reg = u32(inst->Dst().regNum);
      if (reg < graph.size()) candidates.Clear(graph.Find(reg));
    }
  }
}

class SCAllocationIterations {
 public:
  SCAllocationIterations(SCTargetClassic& target, SCShaderUnit& unit, const SCRegisterTupleList& tuples, bool large,
                         bool arraysPlaced)
      : target_(target),
        unit_(unit),
        compiler_(unit.Compiler()),
        tuples_(tuples),
        large_(large),
        arraysPlaced_(arraysPlaced) {}

  void Run() {
    const u32 limit = target_.GetMaxTempRegisters();
    bool failedBefore = false;
    // Iterations whose spill set was as large as the one before.
    u32 stalled = 0;
    u32 lastSpills = 0;
    u32 revirtualizeThreshold = 0;
    bool renumber = true;
    for (i32 iteration = 0;; ++iteration) {
      if (iteration >= compiler_.limits.allocationIterations) {
        compiler_.Fail(SCError::OutOfRegisters, "the allocation did not colour within its iterations");
      }
      const u32 fileBase = unit_.classic.hardwareRegisters;
      if (renumber) NumberRegisters(unit_, iteration > 0);
      renumber = true;
      if (iteration == 0) RenumberTuples(fileBase);
      SCArena arena(compiler_);
      SCRegisterTables tables(arena, 0, 1, SCTargetClassic::kRegistersPerThread);
      FillTables(tables, unit_, limit);
      SCRegisterColorer graph(compiler_, tables);
      CoalesceTuples(graph, tuples_, arena);
      SCChannelLiveness liveness(unit_, graph);
      liveness.Compute(false);
      SCArenaVector<SCInst*> phiCopies(arena), moves(arena), clauseOpeners(arena);
      PrepareAllocation({.graph = graph,
                         .liveness = liveness,
                         .unit = unit_,
                         .strict = failedBefore,
                         .buildOnly = large_ && stalled > kStalledIterationsBeforeBuildOnly,
                         .coalescedPhiCopies = phiCopies,
                         .coalescedMoves = moves,
                         .clauseOpeners = clauseOpeners});
      FillTables(tables, unit_, limit);
      if (graph.size() != unit_.classic.registerCount) {
        compiler_.Fail(SCError::Internal, "the allocation's graph and the unit count registers apart");
      }
      // Once the unit is known not to fit, colouring goes by cost, and the cheapest values are left without a
      // register; values whose spilling would change no read are never among them.
      std::optional<SCBitVector> candidates;
      if (failedBefore) {
        candidates = WorthSpilling(graph, arena);
        PinConstantDerived(unit_, graph, *candidates);
        WeighSpills(graph, *candidates);
      }
      if (!graph.Colour(failedBefore)) {
        Finish(tables, phiCopies, moves);
        return;
      }
      if (!candidates) candidates = WorthSpilling(graph, arena);
      RestoreCoalescedMoves(moves, clauseOpeners);
      RestoreCoalescedMoves(phiCopies, clauseOpeners);
      const SCBitVector spilled = SpilledRegisters(graph, *candidates, arena);
      const u32 spills = spilled.Count();
      compiler_.Retry().NoteSpillCount(spills);
      if (failedBefore) CheckThatSpillingHelps(graph, *candidates, spills);
      failedBefore = true;
      // A first colouring, which chose without costs, that left only such values without a register is followed by
      // one that chooses by cost.
      // Nothing was spilled: the numbers and maps of this iteration stand for the next.
      if (spills == 0) {
        renumber = false;
        continue;
      }
      if (arraysPlaced_) {
        // The next attempt keeps the arrays in memory, where spilling can make room.
        compiler_.Retry().Settings().promoteScratchArrays = false;
        compiler_.Fail(SCError::OutOfRegisters, "the arrays placed in registers leave too few for the values");
      }
      if (spills == lastSpills) ++stalled;
      lastSpills = spills;
      ++unit_.classic.spillIterations;
      InsertSpillCode(unit_, spilled, {.reloadsPerChannel = target_.ReloadsPerChannel()});
      FormClauses(unit_);
      RevirtualizeRegisters(unit_, true, revirtualizeThreshold);
      InitRegisterMaps(unit_);
    }
  }

 private:
  void Finish(const SCRegisterTables& tables, SCArenaVector<SCInst*>& phiCopies, SCArenaVector<SCInst*>& moves) {
    SCArenaVector<SCInst*> removed(phiCopies);
    removed.append(moves);
    AssignRegisters(unit_, tables, removed);
    for (SCInst* const move : removed) move->Block()->DetachInst(move);
    TakeHeldTemporaries(unit_);
    if (unit_.classic.spillIterations > 0) ScratchSlotsOf(unit_).Compact();
  }

  // The graph's nodes, by their representatives, that hold a register whose spilling would take a read to memory.
  SCBitVector WorthSpilling(SCRegisterColorer& graph, SCArena& arena) {
    const SCBitVector candidates = FindSpillCandidates(unit_, arena);
    SCBitVector nodes(arena, graph.size());
    for (u32 reg = 0; reg < graph.size(); ++reg) {
      if (reg < candidates.size() && candidates.Test(reg)) nodes.Set(graph.Find(reg));
    }
    return nodes;
  }

  // Spill costs, where a node whose spilling would change no read is never spilled.
  void WeighSpills(SCRegisterColorer& graph, const SCBitVector& candidates) {
    graph.ComputeSpillCosts(unit_);
    for (u32 node = 0; node < graph.size(); ++node) {
      if (graph.Find(node) == node && !candidates.Test(node)) graph.Node(node).cost = SCColourNode::kNeverSpill;
    }
  }

  // Colouring by cost gives every value that spilling cannot serve its register before any that it can: when one of
  // them finds none, what stands in its way is fixed, and no spill makes room, whether or not the colouring left
  // values that spilling can serve without a register too.
  void CheckThatSpillingHelps(const SCRegisterColorer& graph, const SCBitVector& candidates, u32 spills) {
    for (const u32 node : graph.SpillSet()) {
      if (!candidates.Test(node)) {
        compiler_.Fail(SCError::OutOfRegisters, "a value that no spill can serve finds no register");
      }
    }
    if (spills == 0) compiler_.Fail(SCError::OutOfRegisters, "a colouring failed with nothing to spill");
  }

  // A register merged into a spilled one is spilled with it; a node whose spilling would change nothing is not.
  static SCBitVector SpilledRegisters(SCRegisterColorer& graph, const SCBitVector& candidates, SCArena& arena) {
    SCBitVector spilled(arena, graph.size());
    for (u32 reg = 0; reg < graph.size(); ++reg) {
      const u32 node = graph.Find(reg);
      spilled.Set(reg, graph.SpillSet().Test(node) && candidates.Test(node));
    }
    return spilled;
  }

  // The tuples were made while virtual registers counted from the file's end; they follow the first numbering.
  void RenumberTuples(u32 fileBase) {
    for (SCRegisterTuple* const tuple : tuples_) {
      for (u32& reg : std::span(tuple->registers).first(tuple->count)) {
        if (reg < fileBase) compiler_.Fail(SCError::Internal, "a tuple of a register bound to the hardware");
        reg = reg - fileBase + unit_.classic.hardwareRegisters;
      }
    }
  }

  SCTargetClassic& target_;
  SCShaderUnit& unit_;
  SCCompiler& compiler_;
  const SCRegisterTupleList& tuples_;
  bool large_;
  bool arraysPlaced_;
};

}  // namespace

void SCTargetClassic::GenerateCodeClassic(SCShaderUnit& unit) {
  SCCompiler& compiler = unit.Compiler();
  SCArena arena(compiler);
  const bool large = CountLiveInsts(unit) > kLargeUnitInsts;
  if (large) compiler.limits.coalescingIterations = kLargeUnitCoalescingIterations;
  SCRegisterTupleList tuples(arena);
  tuples.reserve(2);
  const bool arraysPlaced = PlaceIndexedArrays(unit);
  NumberTemporaries(unit, SCTargetClassic::kRegistersPerThread);
  switch (unit.Stage()) {
    case SCStage::Vertex:
    case SCStage::Geometry:
    case SCStage::Hull:
    case SCStage::Domain: CombineOutputWrites(unit, tuples); break;
    case SCStage::Pixel: CombineColourExports(unit, tuples); break;
    default: break;
  }
  CombineMemoryWrites(unit, tuples);
  if (!(featureFlags & kFeatureBit2) || (featureFlags & kFeatureBit3)) InsertRegisterDefinitions(unit);
  // The definitions just made are hardware registers that the maps count.
  InitRegisterMaps(unit);
  if (unit.classic.temporaries == 0) {
    // Every value is bound to its register already.
    TakeHeldTemporaries(unit);
    return;
  }
  MarkConstantDerived(unit);
  SCAllocationIterations(*this, unit, tuples, large, arraysPlaced).Run();
}

}  // namespace qor::sc
