// A forward data-flow analysis of the wait counters, which inserts the waits as it goes.
//
// It follows the wave, not the lanes: from each block to the next of the layout and to the targets of its branches. A
// block is done again whenever more arrives at it. What arrives only accumulates, so the analysis ends.
#include "compiler/machine/encode/wait_insertion.h"

#include "compiler/core/compiler.h"
#include "compiler/machine/cfg/cfg.h"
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

SCMachineSrcSlot Whole(SCMachineOperand* operand) { return MachineSrc(operand).slot; }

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

class WaitInsertion {
 public:
  WaitInsertion(SCCfg& cfg, const SCMachineInstSet& drainsVm)
      : cfg_(cfg),
        compiler_(cfg.Compiler()),
        isa_(compiler_.Isa()),
        drainsVm_(drainsVm),
        guardsVccBranches_(compiler_.IsOptionEnabled(Option::VccZeroClobberWorkaround)),
        vccProducers_(compiler_.PassArena()),
        counters_(compiler_.PassArena()),
        blocks_(compiler_.PassArena().NewSpan<BlockState>(cfg.BlockCount(), compiler_.PassArena())),
        spareWaits_(compiler_.PassArena()) {}

  void Run();

 private:
  struct BlockState {
    explicit BlockState(SCArena& arena) : arriving(arena) {}

    SCWaitCounters::Snapshot arriving;
    bool isDone = false;
  };

  void FindVccProducers();
  void ProcessBlock(SCMachineBlock* block);
  void FlowTo(const SCMachineBlock* block);
  void InsertWait(SCMachineBlock* block, SCMachineInst* before, WaitCounts counts);

  WaitCounts ComputeWait(const SCMachineInst& inst);
  void DrainAll();
  void AwaitFence(const SCMachineInstFence& fence);
  void AwaitOperands(const SCMachineInst& inst);

  void RecordEvents(const SCMachineInst& inst);
  void RecordVectorMemory(const SCMachineInst& inst);
  void IssueLoad(WaitEvent event, WaitCounter counter, const SCMachineInst& inst);
  void HoldVgprSources(const SCMachineInst& inst);

  SCCfg& cfg_;
  SCCompiler& compiler_;
  const SCIsaGeneration& isa_;
  const SCMachineInstSet& drainsVm_;
  bool guardsVccBranches_;
  SCMachineInstSet vccProducers_;
  SCWaitCounters counters_;
  std::span<BlockState> blocks_;
  SCArenaVector<SCMachineInst*> spareWaits_;
};

void WaitInsertion::Run() {
  if (guardsVccBranches_) FindVccProducers();
  for (bool worked = true; std::exchange(worked, false);) {
    for (SCMachineBlock* const block : cfg_.Blocks()) {
      if (std::exchange(blocks_[block->Id()].isDone, true)) continue;
      ProcessBlock(block);
      worked = true;
    }
  }
}

// On some chips a scalar load that returns corrupts the bit that says whether VCC is zero.
void WaitInsertion::FindVccProducers() {
  for (const SCMachineBlock* const block : cfg_.Blocks()) {
    for (const SCMachineInst* const inst : block->Insts()) {
      if (!inst->IsVccBranch()) continue;
      for (u32 i = 0; i < inst->GetNumSrcSlots(); ++i) {
        const SCMachineInst* def = inst->GetSrcKind(i) == Kind::Vcc ? inst->GetSrcDef(i) : nullptr;
        while (def && vccProducers_.Insert(def) && def->Is(Op::SMovB64) && def->GetSrcKind(0) == Kind::Vcc) {
          def = def->GetSrcDef(0);
        }
      }
    }
  }
}

void WaitInsertion::FlowTo(const SCMachineBlock* block) {
  BlockState& state = blocks_[block->Id()];
  if (counters_.MergeInto(state.arriving)) state.isDone = false;
}

void WaitInsertion::ProcessBlock(SCMachineBlock* block) {
  counters_.Load(blocks_[block->Id()].arriving);
  bool fallsThrough = true;
  for (SCMachineInst* const inst : block->Insts().Early()) {
    if (inst->Is(Op::SWaitcnt)) {
      inst->Unlink();
      spareWaits_.push_back(inst);
    } else if (!IsBookkeeping(*inst)) {
      InsertWait(block, inst, ComputeWait(*inst));
      RecordEvents(*inst);
      if (const SCMachineBlock* const target = JumpTarget(*inst)) FlowTo(target);
      if (inst->Is(Op::SSetpcB64, Op::SCbranchJoin, Op::SCbranchGFork)) {
        for (const SCMachineBlock* const succ : block->succs) FlowTo(succ);
      }
      fallsThrough &= !EndsPath(*inst);
    }
  }
  if (fallsThrough && block->Next()) FlowTo(block->Next());

  // Nothing is known of what a caller has left unfinished.
  if (block->IsFunctionEntry() && !block->IsMainEntry()) {
    InsertWait(block, block->GetFirstAfterEntryPseudos(), {0, 0, 0});
  }
}

void WaitInsertion::InsertWait(SCMachineBlock* block, SCMachineInst* before, WaitCounts counts) {
  if (counts == WaitCounts{kNoWait, kNoWait, kNoWait}) return;
  SCMachineInst* const wait =
      spareWaits_.empty() ? SCMachineInst::CreateByOpcode(compiler_, Op::SWaitcnt) : spareWaits_.pop_back();
  for (u32 i = 0; i < counts.size(); ++i) wait->SetSrcImm32(i, counts[i]);
  block->InsertBefore(before, wait);
}

WaitCounts WaitInsertion::ComputeWait(const SCMachineInst& inst) {
  if (drainsVm_.Contains(&inst)) counters_.Drain(Vm);
  if (vccProducers_.Contains(&inst) && counters_.IsPending(WaitEvent::ScalarMemory)) counters_.Drain(Lgkm);
  if (guardsVccBranches_ && inst.IsVccBranch() && counters_.IsPending(WaitEvent::ScalarMemory)) {
    compiler_.Fail(SCError::InvalidShader, "a scalar load may return between a write of VCC and the branch on it");
  }

  // Both of these tell the next stage that it may read what this one has stored.
  const bool endsGeometry = inst.Is(Op::SSendmsg) && inst.Cast<SCMachineInstSopp>().message == MessageKind::GsDone;
  const bool publishesParameters = inst.GetDstKind() == Kind::ParamExport && compiler_.Stage() == SCStage::Vertex &&
                                   compiler_.Chip().flags.Has(SCChipFlag::ParametersInMemory);
  if (endsGeometry || publishesParameters) counters_.Drain(Vm);

  if (inst.Is(Op::Ret)) DrainAll();
  if (inst.Is(Op::Fence)) AwaitFence(inst.Cast<SCMachineInstFence>());
  AwaitOperands(inst);

  const WaitCounts counts = counters_.TakeWait();
  if (compiler_.Chip().tuning.waitMode != SCWaitMode::DrainAll || std::ranges::max(counts) == kNoWait) return counts;
  DrainAll();
  counters_.TakeWait();
  return {0, 0, 0};
}

void WaitInsertion::DrainAll() {
  for (const WaitCounter counter : kWaitCounters) counters_.Drain(counter);
}

// A wave sees its own accesses in order, so a fence for a group that is one wave need not wait.
void WaitInsertion::AwaitFence(const SCMachineInstFence& fence) {
  const bool hasOtherWaves = !compiler_.Builder().GroupFitsOneWave();
  const bool ordersLds = hasOtherWaves || compiler_.IsOptionEnabled(Option::LdsFenceWorkaround);
  const bool ordersMemory = hasOtherWaves || !fence.groupScope;
  for (u32 i = 0; i < fence.GetNumSrcSlots(); ++i) {
    switch (fence.GetSrcKind(i)) {
      case Kind::LdsToken:
        if (!ordersLds) break;
        counters_.Drain(Lgkm);
        if (isa_.LdsFenceWaitsVm()) counters_.Drain(Vm);
        break;
      case Kind::GdsToken:
      case Kind::UavToken:
      case Kind::RingToken:
      case Kind::GlobalToken:
      case Kind::TessFactorToken:
        if (!ordersMemory) break;
        counters_.Drain(Exp);
        counters_.Drain(fence.GetSrcKind(i) == Kind::GdsToken ? Lgkm : Vm);
        break;
      default: break;
    }
  }
}

void WaitInsertion::AwaitOperands(const SCMachineInst& inst) {
  // These operations read the execution mask for as long as they read their data.
  if (inst.WritesExec()) {
    counters_.Await(WaitEvent::PixelExport);
    counters_.Await(WaitEvent::GdsData);
  }

  // An export of 16-bit values may convert them where they are.
  const bool overwritesSrcs = inst.IsExport() && inst.Cast<SCMachineInstExport>().halfData;
  for (const SCMachineSrcSlot& slot : inst.Srcs()) {
    counters_.Await(Vm, slot);
    counters_.Await(Lgkm, slot);
    if (overwritesSrcs) counters_.Await(Exp, slot);
  }

  // Vector loads return in order, so one may overwrite what an earlier one has yet to deliver.
  const bool isVectorLoad = inst.IsVectorMemory() && inst.IsLoad();
  for (SCMachineOperand* const dst : inst.Dsts()) {
    if (!isVectorLoad) counters_.Await(Vm, Whole(dst));
    counters_.Await(Lgkm, Whole(dst));
    counters_.Await(Exp, Whole(dst));
  }
}

void WaitInsertion::IssueLoad(WaitEvent event, WaitCounter counter, const SCMachineInst& inst) {
  counters_.Issue(event);
  for (SCMachineOperand* const dst : inst.Dsts()) counters_.Stamp(counter, Whole(dst));
}

void WaitInsertion::HoldVgprSources(const SCMachineInst& inst) {
  for (u32 i = 0; i < inst.GetNumSrcSlots(); ++i) {
    if (inst.IsSrcVgpr(i)) counters_.Stamp(Exp, inst.GetSrcSlot(i));
  }
}

void WaitInsertion::RecordEvents(const SCMachineInst& inst) {
  if (inst.IsVectorMemory()) {
    RecordVectorMemory(inst);
  } else if (const auto* const ds = inst.As<SCMachineInstDs>()) {
    IssueLoad(ds->gds ? WaitEvent::Gds : WaitEvent::Lds, Lgkm, inst);
    if (!ds->gds) return;
    counters_.Issue(WaitEvent::GdsData);
    HoldVgprSources(inst);
  } else if (inst.IsExport()) {
    IssueLoad(EventOfExport(inst.GetDstKind()), Exp, inst);
    HoldVgprSources(inst);
  } else if (inst.IsScalarMemory() || inst.Is(Op::SMemtime, Op::SMemrealtime)) {
    IssueLoad(WaitEvent::ScalarMemory, Lgkm, inst);
    if (inst.IsStore()) counters_.Stamp(Lgkm, inst.GetSrcSlot(scalar_memory_src::kData));
  } else if (inst.Is(Op::SSendmsg)) {
    counters_.Issue(WaitEvent::Message);
  }
}

void WaitInsertion::RecordVectorMemory(const SCMachineInst& inst) {
  IssueLoad(WaitEvent::VectorMemory, Vm, inst);
  if (const auto* const load = inst.As<SCMachineInstBufferLoad>(); load && load->toLds) counters_.StampLds();
  if (inst.IsFlatForm()) {
    IssueLoad(WaitEvent::Lds, Lgkm, inst);
    if (MayGoToLdsOrPastIt(inst)) counters_.StampMixedFlat();
  } else if (isa_.VmemStoreCountsExp() && (inst.IsStore() || inst.IsAtomic())) {
    counters_.Issue(WaitEvent::StoreData);
    counters_.Stamp(Exp, inst.GetSrcSlot(memory_src::kData));
  }
  if (NeedsVskip(inst)) {
    counters_.Drain(Vm);
    counters_.TakeWait();
  }
}

}  // namespace

void InsertWaits(SCCfg& cfg, const SCMachineInstSet& drainsVm) { WaitInsertion(cfg, drainsVm).Run(); }

bool NeedsVskip(const SCMachineInst& inst) {
  return inst.Has(MachineInstFlag::Vskip) && inst.IsVector() && inst.IsLoad() && inst.GetResourceSrcIndex() >= 0 &&
         inst.GetSamplerSrcIndex() < 0 && !inst.Compiler().IsOptionEnabled(Option::SkipIndexedResourceTypeCheck);
}

}  // namespace qor::sc
