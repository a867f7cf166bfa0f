// A forward walk of the wait counters over the blocks, which inserts the waits as it goes.
#include "compiler/machine/encode/wait_insertion.h"

#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/block_order.h"
#include "compiler/machine/cfg/cfg.h"
#include "compiler/machine/cfg/region.h"
#include "compiler/machine/encode/final_code.h"
#include "compiler/machine/encode/wait_counters.h"
#include "compiler/machine/ir/builder.h"
#include "compiler/machine/ir/source_positions.h"
#include "compiler/machine/result/result_builder.h"

namespace qor::sc {
namespace {

using enum WaitCounter;
using Kind = OperandKind;
using Op = MachineOp;

bool MayGoToLdsOrPastIt(const SCMachineInst& inst) {
  bool lds = false, other = false;
  for (const SCMachineSrcSlot& slot : inst.Srcs()) {
    if (slot.operand && slot.operand->IsMemoryToken()) (slot.operand->kind == Kind::LdsToken ? lds : other) = true;
  }
  return lds && other;
}

WaitEvent EventOfExport(Kind target) {
  if (target == Kind::PositionExport) return WaitEvent::PositionExport;
  return target == Kind::ParamExport ? WaitEvent::ParameterExport : WaitEvent::PixelExport;
}

// A loop that is processed again and again.
struct LoopRun {
  u32 repetitions = 0;
  SCMachineInst* drainWait = nullptr;  // Before the footer's branch, once the loop has repeated enough.
};

// From the third repetition of a loop on, its footer drains every counter, after which what reaches the header along
// the back edge no longer changes.
constexpr u32 kRepetitionsBeforeDrain = 3;

class WaitInsertion {
 public:
  WaitInsertion(SCCfg& cfg, const SCMachineInstSet& drainsVm)
      : cfg_(cfg),
        compiler_(cfg.Compiler()),
        isa_(compiler_.Isa()),
        drainsVm_(drainsVm),
        guardsVccBranches_(compiler_.IsOptionEnabled(Option::VccZeroClobberWorkaround)),
        vccProducers_(compiler_.PassArena()),
        states_(compiler_.PassArena().NewSpan<SCWaitCounters>(cfg.BlockCount())),
        loopRuns_(compiler_.PassArena()) {}

  void Run();

 private:
  SCWaitCounters& StateOf(const SCMachineBlock* block) { return states_[block->Id()]; }
  SCLoopRegion* LoopOf(const SCMachineBlock* block);

  void FindVccProducers();
  void InsertBlockWaits(SCMachineBlock* block);
  void MergeWaitStates(const SCMachineBlock* block);
  void MergeFrom(SCWaitCounters& state, const SCWaitCounters& pred);
  void DrainLoopFooter(SCMachineBlock* footer, LoopRun& run);

  SCMachineInst* ComputeWait(const SCMachineInst& inst, SCWaitCounters& state);
  void AwaitFence(const SCMachineInstFence& fence, SCWaitCounters& state);
  void AwaitOperands(const SCMachineInst& inst, SCWaitCounters& state);
  SCMachineInst* MakeWait(const SCMachineInst& inst, SCWaitCounters& state, const WaitCounts& counts);

  void RecordInstEvents(const SCMachineInst& inst, SCWaitCounters& state);

  SCCfg& cfg_;
  SCCompiler& compiler_;
  const SCIsaGeneration& isa_;
  const SCMachineInstSet& drainsVm_;
  bool guardsVccBranches_;
  SCMachineInstSet vccProducers_;
  std::span<SCWaitCounters> states_;
  SCHashMap<const SCLoopRegion*, LoopRun> loopRuns_;
};

// Reverse post-order, so that a block comes after what reaches it but along a back edge. A loop is processed again
// from its header for as long as one of its waits changes.
void WaitInsertion::Run() {
  SCMachineBlock::BlockVector order(compiler_.PassArena());
  order.reserve(cfg_.BlockCount() + 1);
  CollectRegionsPostOrder(EdgeSet::WithSecondary, cfg_, order);
  if (guardsVccBranches_) FindVccProducers();

  bool jumpedBack = false;
  for (i32 position = i32(order.size()); position >= 1;) {
    SCMachineBlock* const block = order[position - 1];
    SCWaitCounters& state = StateOf(block);
    state.isProcessed = true;
    state.position = position;
    SCLoopRegion* const loop = LoopOf(block);
    if (loop && loop->header == block && !jumpedBack && !state.waitVisited) state.revisit = true;
    InsertBlockWaits(block);
    state.waitVisited = true;
    jumpedBack = false;

    if (loop && loop->footer == block) {
      SCWaitCounters& header = StateOf(loop->header);
      LoopRun& run = loopRuns_[loop];
      if (header.revisit && header.isProcessed && header.position > position) {
        header.revisit = false;
        ++run.repetitions;
        position = header.position;
        jumpedBack = true;
        continue;
      }
      run.repetitions = 0;
    }
    --position;
  }
}

SCLoopRegion* WaitInsertion::LoopOf(const SCMachineBlock* block) {
  SCWaitCounters& state = StateOf(block);
  if (!std::exchange(state.loopCached, true)) state.innermostLoop = block->InnermostLoop();
  return state.innermostLoop;
}

// On some chips a scalar load that returns corrupts the bit that says whether VCC is zero.
void WaitInsertion::FindVccProducers() {
  for (const SCMachineBlock* const block : cfg_.Blocks()) {
    for (const SCMachineInst* const inst : block->Insts()) {
      if (!inst->IsVccBranch()) continue;
      // The branch tests the VCC of its first such source.
      u32 i = 0;
      while (i < inst->GetNumSrcSlots() && inst->GetSrcKind(i) != Kind::Vcc) ++i;
      const SCMachineInst* def = i < inst->GetNumSrcSlots() ? inst->GetSrcDef(i) : nullptr;
      while (def && vccProducers_.Insert(def) && def->Is(Op::SMovB64) && def->GetSrcKind(0) == Kind::Vcc) {
        def = def->GetSrcDef(0);
      }
    }
  }
}

void WaitInsertion::InsertBlockWaits(SCMachineBlock* block) {
  MergeWaitStates(block);
  SCWaitCounters& state = StateOf(block);
  SCLoopRegion* const loop = LoopOf(block);
  LoopRun* const run = loop && loop->footer == block ? &loopRuns_[loop] : nullptr;
  for (SCMachineInst* const inst : block->Insts().Early()) {
    if (inst->Is(Op::SWaitcnt)) {
      inst->Unlink();
      // The drain is put back below when it is still wanted; no other wait may take it over.
      if (!run || inst != run->drainWait) state.reusableWait = inst;
      continue;
    }
    if (guardsVccBranches_ && inst->IsVccBranch() && state.Outstanding(Lgkm) > 0 && state.IsSmemPending()) {
      compiler_.Fail(SCError::InvalidShader, "a scalar load may return between a write of VCC and the branch on it");
    }
    if (SCMachineInst* const wait = ComputeWait(*inst, state)) block->InsertBefore(inst, wait);
    RecordInstEvents(*inst, state);
    // The encoder closes the skip of such a load with a full wait on the vector memory counter.
    if (NeedsVskip(*inst)) state.waited[SCWaitCounters::Index(Vm)] = state.issued[SCWaitCounters::Index(Vm)];
    state.reusableWait = nullptr;
  }
  state.reusableWait = nullptr;
  if (run) DrainLoopFooter(block, *run);
}

// Once made, the drain stays: the waits of the loop were settled on a back edge that brings nothing.
void WaitInsertion::DrainLoopFooter(SCMachineBlock* footer, LoopRun& run) {
  SCWaitCounters& state = StateOf(footer);
  const bool isOutstanding =
      std::ranges::any_of(kWaitCounters, [&](WaitCounter counter) { return state.Outstanding(counter) > 0; });
  if (!run.drainWait && isOutstanding && run.repetitions >= kRepetitionsBeforeDrain) {
    run.drainWait = SCMachineInst::CreateByOpcode(compiler_, Op::SWaitcnt);
    for (u32 i = 0; i < kNumWaitCounters; ++i) run.drainWait->SetSrcImm32(i, 0);
  }
  if (!run.drainWait) return;
  state.waited = state.issued;
  footer->InsertBeforeBranch(run.drainWait);
}

void WaitInsertion::MergeWaitStates(const SCMachineBlock* block) {
  SCWaitCounters& state = StateOf(block);
  state.Clear();
  // A predecessor that is not yet processed is one along a back edge, which the loop's next turn brings in. One of
  // which nothing is known makes this block so too.
  const auto isKnown = [&](const SCMachineBlock* pred) {
    const SCWaitCounters& other = StateOf(pred);
    if (other.isProcessed && other.unknown) state.unknown = true;
    return other.isProcessed && !other.unknown;
  };
  // The wave falls through to a block with no lane active too, and what it left unfinished there still writes the
  // registers, in other lanes: a secondary predecessor counts as any other.
  SCWaitCounters::ByCounter<i32> outstanding{}, flat{};
  const auto addCounts = [&](const SCMachineBlock* pred) {
    if (!isKnown(pred)) return;
    const SCWaitCounters& other = StateOf(pred);
    for (const WaitCounter counter : kWaitCounters) {
      const u32 c = SCWaitCounters::Index(counter);
      outstanding[c] = std::max(outstanding[c], other.issued[c] - other.waited[c]);
      flat[c] = std::max(flat[c], other.flatMixed[c] - other.waited[c]);
    }
  };
  for (const SCMachineBlock* const pred : block->preds) addCounts(pred);
  for (const SCMachineBlock* const pred : block->secondaryPreds) addCounts(pred);
  // Nothing is known of what the caller of a subroutine has left unfinished.
  if (state.unknown || (block->IsFunctionEntry() && !block->IsMainEntry())) {
    state.unknown = true;
    return;
  }
  state.issued = outstanding;
  state.flatMixed = flat;
  for (const SCMachineBlock* const pred : block->preds) MergeFrom(state, StateOf(pred));
  for (const SCMachineBlock* const pred : block->secondaryPreds) MergeFrom(state, StateOf(pred));
}

// The numbers of the predecessor are moved so that its last operation has the number of this block's last: a register
// keeps the fewest operations issued after its own that any way here has.
void WaitInsertion::MergeFrom(SCWaitCounters& state, const SCWaitCounters& pred) {
  const auto mergeStamps = [](std::span<i32> into, std::span<const i32> from, i32 highest, i32 done, i32 shift) {
    for (i32 slot = 0; slot <= highest; ++slot) {
      if (from[slot] > done) into[slot] = std::max(into[slot], from[slot] + shift);
    }
  };
  for (const WaitCounter counter : kWaitCounters) {
    const u32 c = SCWaitCounters::Index(counter);
    if (pred.waited[c] >= pred.issued[c]) continue;
    const i32 shift = state.issued[c] - pred.issued[c];
    mergeStamps(state.stamps[c], pred.stamps[c], pred.maxVgprSlot, pred.waited[c], shift);
    state.maxVgprSlot = std::max(state.maxVgprSlot, pred.maxVgprSlot);
    if (counter == Lgkm) {
      mergeStamps(state.sgprStamps, pred.sgprStamps, pred.maxSgprSlot, pred.waited[c], shift);
      state.maxSgprSlot = std::max(state.maxSgprSlot, pred.maxSgprSlot);
    }
    for (u32 k = 0; k < kNumWaitEvents; ++k) {
      if (CounterOf(WaitEvent(k)) != counter || pred.lastEvent[k] <= pred.waited[c]) continue;
      if (const i32 number = shift + pred.lastEvent[k]; number > 0) {
        state.lastEvent[k] = std::max(state.lastEvent[k], number);
      }
    }
  }
}

// Only these never wait: the values of a join and the end of a value's life. A line that a debugger stops on waits
// where its own code would.
bool TakesNoWait(const SCMachineInst& inst) {
  if (inst.Has(MachineInstFlag::Elidable)) return IsBookkeeping(inst);
  return inst.Is(Op::Merge, Op::Phi, Op::TermOpnd);
}

SCMachineInst* WaitInsertion::ComputeWait(const SCMachineInst& inst, SCWaitCounters& state) {
  state.needed = {};
  if (TakesNoWait(inst)) return nullptr;
  // Whatever the caller left unfinished.
  if (std::exchange(state.unknown, false)) {
    for (const WaitCounter counter : kWaitCounters) state.AwaitEvent(counter, SCWaitCounters::kUnknownEvent);
  }
  if (drainsVm_.Contains(&inst)) state.Drain(Vm);

  // Both of these tell the next stage that it may read what this one has stored.
  const bool endsGeometry = inst.Is(Op::SSendmsg) && inst.Cast<SCMachineInstSopp>().message == MessageKind::GsDone;
  // The stores of the parameters name their channels' targets too, but only the export publishes them.
  const bool publishesParameters = inst.IsExport() && inst.GetDstKind() == Kind::ParamExport &&
                                   compiler_.Stage() == SCStage::Vertex &&
                                   compiler_.Chip().flags.Has(SCChipFlag::ParametersInMemory);
  if (inst.Is(Op::Ret)) {
    for (const WaitCounter counter : kWaitCounters) {
      if (state.Outstanding(counter) > 0) state.Drain(counter);
    }
  } else if (endsGeometry) {
    state.Drain(Vm);
  } else if (inst.Is(Op::Fence)) {
    AwaitFence(inst.Cast<SCMachineInstFence>(), state);
  } else {
    // The export still reads its data, which may come from the data share: it waits for that as any reader does.
    if (publishesParameters) state.Drain(Vm);
    AwaitOperands(inst, state);
  }

  if (std::ranges::none_of(state.needed, std::identity{})) return nullptr;
  WaitCounts counts{kNoWait, kNoWait, kNoWait};
  if (compiler_.Chip().tuning.waitMode == SCWaitMode::DrainAll) {
    counts = {0, 0, 0};
    state.waited = state.issued;
  } else {
    for (const WaitCounter counter : kWaitCounters) {
      const u32 c = SCWaitCounters::Index(counter);
      if (!state.needed[c]) continue;
      // A wave stalls when a counter is full, so it can never have more unfinished operations than that.
      const i32 capacity = i32(SCIsaGeneration::GetCounterCapacity(counter));
      if (const i32 count = state.Outstanding(counter); count < capacity) {
        counts[c] = count;
      } else if (counter != Exp) {
        state.waited[c] = state.issued[c] - capacity;
      }
    }
  }
  if (counts == WaitCounts{kNoWait, kNoWait, kNoWait}) return nullptr;
  return MakeWait(inst, state, counts);
}

// A wait that is already there with the counts it needs stays; any other change to the waits of a loop has the loop
// processed again.
SCMachineInst* WaitInsertion::MakeWait(const SCMachineInst& inst, SCWaitCounters& state, const WaitCounts& counts) {
  SCMachineInst* const reused = state.reusableWait;
  const auto countOf = [&](u32 i) { return i32(reused->GetSrc(i)->Imm32()); };
  if (reused && countOf(0) == counts[0] && countOf(1) == counts[1] && countOf(2) == counts[2]) return reused;
  if (SCLoopRegion* const loop = LoopOf(inst.Block())) StateOf(loop->header).revisit = true;
  SCMachineInst* const wait = reused ? reused : SCMachineInst::CreateByOpcode(compiler_, Op::SWaitcnt);
  for (u32 i = 0; i < kNumWaitCounters; ++i) wait->SetSrcImm32(i, counts[i]);
  return wait;
}

// A wave sees its own accesses in order, so a fence for a group that is one wave need not wait.
void WaitInsertion::AwaitFence(const SCMachineInstFence& fence, SCWaitCounters& state) {
  const bool hasOtherWaves = !compiler_.Builder().GroupFitsOneWave();
  const bool ordersLds = hasOtherWaves || compiler_.IsOptionEnabled(Option::LdsFenceWorkaround);
  const bool ordersMemory = hasOtherWaves || !fence.groupScope;
  for (u32 i = 0; i < fence.GetNumSrcSlots(); ++i) {
    switch (fence.GetSrcKind(i)) {
      case Kind::LdsToken:
        if (!ordersLds) break;
        state.Drain(Lgkm);
        if (isa_.LdsFenceWaitsVm()) state.Drain(Vm);
        break;
      case Kind::GdsToken:
        if (!ordersMemory) break;
        state.Drain(Exp);
        state.Drain(Lgkm);
        break;
      case Kind::UavToken:
      case Kind::RingToken:
      case Kind::GlobalToken:
      case Kind::TessFactorToken:
        if (!ordersMemory) break;
        state.Drain(Exp);
        state.Drain(Vm);
        break;
      default: break;
    }
  }
}

void WaitInsertion::AwaitOperands(const SCMachineInst& inst, SCWaitCounters& state) {
  using Slots = SCWaitCounters::Slots;
  // These operations read the execution mask for as long as they read their data.
  if (inst.WritesExec()) {
    state.AwaitEvent(Exp, state.lastEvent[SCWaitCounters::Index(WaitEvent::PixelExport)]);
    state.AwaitEvent(Exp, state.lastEvent[SCWaitCounters::Index(WaitEvent::GdsData)]);
  }
  if (vccProducers_.Contains(&inst) && state.IsSmemPending()) state.Drain(Lgkm);

  const auto isVectorOrShare = [](const Slots& slots) { return !slots.isScalar; };
  for (const SCMachineSrcSlot& src : inst.Srcs()) {
    const Slots slots = SCWaitCounters::SlotsOf(src);
    if (isVectorOrShare(slots)) state.AwaitStamps(Vm, slots);
    if (slots.first < SCWaitCounters::kMemorySlot || slots.isScalar) state.AwaitStamps(Lgkm, slots);
  }

  // Vector loads return in order, so one may overwrite what an earlier one has yet to deliver.
  const bool isVectorLoad = inst.IsVectorMemory() && inst.IsLoad();
  const auto awaitWriteOf = [&](const Slots& slots) {
    if (isVectorOrShare(slots)) {
      if (!isVectorLoad) state.AwaitStamps(Vm, slots);
      state.AwaitStamps(Exp, slots);
    }
    if (slots.first < SCWaitCounters::kMemorySlot || slots.isScalar) state.AwaitStamps(Lgkm, slots);
  };
  for (const SCMachineOperand* const dst : inst.Dsts()) awaitWriteOf(SCWaitCounters::SlotsOf(dst));
  // An export of 16-bit values converts them where they are, so it writes its sources too.
  if (inst.IsExport() && inst.Cast<SCMachineInstExport>().halfData) {
    for (const SCMachineSrcSlot& src : inst.Srcs()) state.AwaitStamps(Exp, SCWaitCounters::SlotsOf(src));
  }
}

void WaitInsertion::RecordInstEvents(const SCMachineInst& inst, SCWaitCounters& state) {
  using enum WaitEvent;
  if (const auto* const ds = inst.As<SCMachineInstDs>()) {
    if (!ds->gds) return state.RecordEvent(Lds, inst);
    state.RecordEvent(Gds, inst);
    state.RecordEvent(GdsData, inst);
  } else if (inst.IsFlatForm()) {
    state.RecordEvent(VectorMemory, inst);
    state.RecordEvent(Lds, inst);
    if (MayGoToLdsOrPastIt(inst)) {
      for (const WaitCounter counter : {Vm, Lgkm}) {
        state.flatMixed[SCWaitCounters::Index(counter)] = state.issued[SCWaitCounters::Index(counter)];
      }
    }
  } else if (inst.IsVectorMemory()) {
    state.RecordEvent(VectorMemory, inst);
    if (isa_.VmemStoreCountsExp() && (inst.IsStore() || inst.IsAtomic())) state.RecordEvent(StoreData, inst);
  } else if (inst.IsExport()) {
    state.RecordEvent(EventOfExport(inst.GetDstKind()), inst);
  } else if (inst.Is(Op::SLoadDwordx, Op::SBufferLoadDwordx, Op::SBufferStoreDwordx, Op::SMemtime, Op::SMemrealtime)) {
    state.RecordEvent(ScalarMemory, inst);
  } else if (inst.Is(Op::SSendmsg)) {
    state.RecordEvent(Message, inst);
  }
}

}  // namespace

void InsertWaits(SCCfg& cfg, const SCMachineInstSet& drainsVm) { WaitInsertion(cfg, drainsVm).Run(); }

bool NeedsVskip(const SCMachineInst& inst) {
  return inst.Has(MachineInstFlag::Vskip) && inst.IsVector() && inst.IsLoad() && inst.GetResourceSrcIndex() >= 0 &&
         inst.GetSamplerSrcIndex() < 0 && !inst.Compiler().IsOptionEnabled(Option::SkipIndexedResourceTypeCheck);
}

}  // namespace qor::sc
