// Copy classes: a value that a chain of identity moves or partial writes joins to one that must stay in a general
// register (it crosses blocks, feeds a phi, lives in an ANY block) must stay there too, since a clause temporary lives
// only inside one clause. And the split of reads that answer through the local-data queue.
#include "compiler/core/compiler.h"
#include "compiler/grouped/groups/group_traits.h"
#include "compiler/grouped/schedule/bundle_scheduler.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/reg_types.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/shader_unit.h"
#include "compiler/middle/needed_insts.h"

namespace qor::sc {
namespace {

// Union-find over instruction ids. A root's poison says that its class must keep general registers.
class CopyClasses {
 public:
  CopyClasses(SCArena& arena, u32 ids) : parent_(arena, ids), poison_(arena, ids, false) {
    for (u32 id = 0; id < ids; ++id) parent_[id] = id;
  }

  u32 Find(u32 id) {
    u32 root = id;
    while (parent_[root] != root) root = parent_[root];
    while (parent_[id] != root) id = std::exchange(parent_[id], root);
    return root;
  }

  void Union(const SCInst& a, const SCInst& b) {
    const u32 rootA = Find(a.Id()), rootB = Find(b.Id());
    const bool poison =
        poison_[rootA] || poison_[rootB] || a.Has(InstFlag::KeepGeneral) || b.Has(InstFlag::KeepGeneral);
    const u32 root = std::min(rootA, rootB);
    parent_[std::max(rootA, rootB)] = root;
    poison_[root] = poison;
  }

  // A member whose partner has no definition in the classes still keeps its own mark: it joins no class, but a
  // value that must stay in a general register must not lose that for want of one.
  void Join(const SCInst& inst, const SCInst* partner) {
    if (partner && Covers(*partner)) {
      Union(inst, *partner);
    } else if (inst.Has(InstFlag::KeepGeneral)) {
      Poison(inst);
    }
  }

  void Poison(const SCInst& inst) { poison_[Find(inst.Id())] = true; }
  bool IsPoisoned(const SCInst& inst) { return poison_[Find(inst.Id())]; }
  bool Covers(const SCInst& inst) const { return inst.Id() < parent_.size(); }

 private:
  SCArenaVector<u32> parent_;
  SCArenaVector<bool> poison_;
};

template <typename Visit>
void ForEachLiveInst(SCShaderUnit& unit, Visit visit) {
  for (SCBlock* block : unit.Blocks()) {
    for (SCInst* inst : block->Insts()) {
      if (inst->IsLive()) visit(*block, *inst);
    }
  }
}

void KeepGeneral(SCInst* inst) {
  if (inst) inst->Set(InstFlag::KeepGeneral);
}

// Image operations that read a resource at an address (the quad derivatives read none), and descriptor fetches.
bool ReadsAtAnAddress(const SCInst& inst) {
  return (inst.Has(OpTrait::TexResource) && !inst.Has(OpTrait::QuadDerivative)) || inst.Is(IrOp::FetchDescriptor);
}

bool IsQueueRead(const SCInst& inst) {
  return inst.Has(OpTrait::LdsRead) ||
         (HasGroupTrait(inst.Opcode(), GroupTrait::SpecialLoad) && inst.GetSrcType(1) == RegType::Lds);
}

// The clamp and the output scale stay with the instruction that computes, not with the queue or the pop.
void ClearResultModifiers(SCInst& inst) {
  inst.Clear(InstFlag::Clamp);
  inst.outputScale = 0;
}

Swizzle SelectorOnWritten(const SCInst& inst, u32 selector) {
  Swizzle swizzle = Swizzle::Unused();
  for (u32 channel : inst.WrittenChannels()) swizzle.Set(channel, selector);
  return swizzle;
}

}  // namespace

void SCBundleScheduler::ClassifyCopyChains() {
  CopyClasses classes(arena_, unit_.NumInstIds());

  ForEachLiveInst(unit_, [&](SCBlock& block, SCInst& inst) {
    inst.Dst().def = nullptr;
    if (block.IsAny()) inst.Set(InstFlag::KeepGeneral);
    if (inst.Is(IrOp::ScopeCopy)) inst.SetOpcode(IrOp::Mov);
    if (HasGroupTrait(inst.Opcode(), GroupTrait::SpecialLoad) &&
        (inst.DstType() == RegType::Kc || inst.DstType() == RegType::KcAl)) {
      constantBufferDecls_ = std::max(constantBufferDecls_, inst.ConstantCache().buffer + 1);
    }
    if (inst.IsPhi()) {
      inst.Set(InstFlag::KeepGeneral);
      for (u32 k : inst.Srcs()) KeepGeneral(inst.GetSrcDef(k));
      return;
    }
    for (u32 k : inst.Srcs()) {
      SCInst* const def = inst.GetSrcDef(k);
      if (def && def->Block() != &block) KeepGeneral(def);
    }
  });

  ForEachLiveInst(unit_, [&](SCBlock&, SCInst& inst) {
    if (!classes.Covers(inst)) return;
    if (inst.HasExtraSrc()) {
      classes.Join(inst, inst.GetExtraSrcDef());
    } else if (inst.IsForwardableIdentityMove() && !inst.IsSrcConstantKind(1)) {
      classes.Join(inst, inst.GetSrcDef(1));
    } else if (inst.Has(InstFlag::KeepGeneral)) {
      classes.Poison(inst);
    }
  });

  // In the valid-pixel mode helper pixels stop running, but what an image read's address is computed from must run in
  // them too: those instructions are collected, and their blocks keep the helpers.
  const bool collectsAddressSources =
      compiler_.IsOptionEnabled(Option::ValidPixelMode) && unit_.Stage() == SCStage::Pixel;
  SCArenaVector<SCInst*> addressSources(compiler_.PassArena());
  ForEachLiveInst(unit_, [&](SCBlock&, SCInst& inst) {
    if (!classes.Covers(inst)) return;
    inst.Set(InstFlag::KeepGeneral, classes.IsPoisoned(inst));
    if (IsQueueRead(inst)) SplitQueueRead(inst);
    if (!collectsAddressSources || !ReadsAtAnAddress(inst)) return;
    if (SCInst* const address = inst.GetSrcDef(1); address && !address->Has(InstFlag::Collected)) {
      address->Set(InstFlag::Collected);
      addressSources.push_back(address);
    }
  });
  if (!addressSources.empty()) {
    PropagateNeededMarks(unit_, addressSources, InstFlag::Collected, BlockFlag::NoValidPixelMode);
  }
}

// The read becomes an operation that writes channel x of a queue register, and the instruction a move that pops the
// queue into the channels it wrote. A partial write keeps its previous value as the extra source of the pop; where
// the pop must land in a general register, a plain move of an unassigned copy of the pop does that.
void SCBundleScheduler::SplitQueueRead(SCInst& inst) {
  SCInst* previous = nullptr;
  if (inst.HasExtraSrc()) {
    previous = inst.GetExtraSrcDef();
    inst.RemoveExtraSrc();
  }
  SCBlock& block = *inst.Block();
  SCInst* const queue = inst.Clone();
  block.InsertBefore(&inst, queue);
  queue->AddSrcUses();
  queue->Clear(InstFlag::KeepGeneral);
  queue->SetOperandReg(0, RegType::LdsQueue, i32(queue->Id()));
  queue->mask = ChannelMask::Of(kX);
  ClearResultModifiers(*queue);

  const Swizzle popSwizzle = SelectorOnWritten(inst, kX);
  inst.DropSrcUses();
  inst.SetOpcode(IrOp::Mov);
  inst.Clear(InstFlag::Slotless | InstFlag::WritesNothing);
  inst.numSrcs = 1;
  inst.ResetOperand(1);
  inst.SetSrcDef(1, queue);
  inst.SetSwizzle(1, popSwizzle);
  inst.Operand(1).readsPreviousResult = true;
  if (!previous) return;

  if (inst.Has(InstFlag::KeepGeneral) || !compiler_.Attempt().scheduleAllocatesRegisters) {
    SCInst* const pop = inst.Clone();
    pop->SetOperandReg(0, RegType::Temp, i32(pop->Id()));
    block.InsertBefore(&inst, pop);
    pop->AddSrcUses();
    inst.SetSrcDef(1, pop);
    inst.Operand(1).readsPreviousResult = false;
    inst.SetSwizzle(1, Swizzle::IdentityOn(inst.WrittenChannels()));
    ClearResultModifiers(inst);
  }
  inst.AddExtraSrc(previous);
}

}  // namespace qor::sc
