// Which components of the middle IR's registers are live at the borders of each block.
#include "compiler/cfg/component_liveness.h"

#include "compiler/ir/component_sources.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

bool IsTracked(const SCInst* inst) { return inst && inst->IsFlaggedTypeDst() && inst->Dst().regNum >= 0; }

u32 ComponentOf(const SCInst* def, u32 channel) { return kNumChannels * u32(def->Dst().regNum) + channel; }

u32 CountComponents(const SCShaderUnit& unit) {
  u32 count = 0;
  for (const SCBlock* block : unit.Blocks()) {
    for (const SCInst* inst : block->Insts()) {
      if (IsTracked(inst)) count = std::max(count, ComponentOf(inst, kW) + 1);
    }
  }
  return count;
}

void AddComponents(SCBitVector& set, const SCInst* def, ChannelSet channels) {
  for (const u32 channel : channels) set.Set(ComponentOf(def, channel));
}

// The channels that a partial write takes over from the previous value.
ChannelSet KeptChannels(const SCInst* inst) {
  ChannelSet kept;
  if (!IsTracked(inst->GetExtraSrcDef())) return kept;
  for (const u32 channel : inst->mask.Unwritten()) {
    kept.Set(channel, IsChannelWrittenInChain(inst->GetExtraSrcDef(), channel));
  }
  return kept;
}

bool IsDefinedInGroup(const SCInst* inst, const SCInst* def) {
  while (inst != def && inst->Prev()->Has(InstFlag::JoinNext)) inst = inst->Prev();
  return inst == def;
}

void AddUses(const SCInst* inst, const SCBitVector& defined, SCBitVector& in) {
  const auto use = [&](const SCInst* def, ChannelSet channels) {
    for (const u32 channel : channels) {
      if (!defined.Test(ComponentOf(def, channel))) in.Set(ComponentOf(def, channel));
    }
  };
  for (const u32 k : OperandIndices{1, inst->GetNumSrcsBeforeExtra()}) {
    if (IsTracked(inst->GetSrcDef(k))) use(inst->GetSrcDef(k), inst->GetSwizzle(k).ChannelsRead());
  }
  if (!IsDefinedInGroup(inst, inst->GetExtraSrcDef())) use(inst->GetExtraSrcDef(), KeptChannels(inst));
}

void NoteQuadSources(SCAnyBlock* any, const SCInst* inst) {
  for (const u32 k : inst->Srcs()) {
    SCInst* const def = inst->GetSrcDef(k);
    if (!IsTracked(def)) continue;
    const SCBlock* dominator = any;
    while (dominator && dominator != def->Block()) dominator = dominator->idom;
    if (dominator == any) {
      any->MoveToEnd(def);
    } else if (dominator) {
      any->outerValues.Remove(def);
      any->outerValues.push_back(def);
    }
  }
}

}  // namespace

SCIfHeaderBlock* FindEnclosingIf(const SCBlock* inside) {
  SCBlock* block = inside->GetPred(0);
  while (block && !block->IsIfHeader()) {
    if (block->IsIfFooter()) {
      block = block->As<SCIfFooterBlock>()->header->GetPred(0);
    } else if (block->IsPostLoopFooter()) {
      block = block->As<SCLoopFooterBlock>()->header->FindSimpleOrEntryPred();
    } else {
      block = block->IsLoopHeader() ? block->FindSimpleOrEntryPred() : block->GetPred(0);
    }
  }
  return block ? block->As<SCIfHeaderBlock>() : nullptr;
}

bool RefreshMirrorSets(SCAnyBlock* any) {
  const auto isGone = [](const SCInst* value) { return !value->IsLive() || !IsTracked(value); };
  const u32 before = any->outerValues.size() + any->values.size();
  any->outerValues.RemoveIf(isGone);
  any->values.RemoveIf(isGone);
  const bool hasChanged = any->outerValues.size() + any->values.size() != before;

  SCArenaVector<SCInst*> previousValues(any->Unit().Compiler().PassArena());
  for (const SCInst* value : any->values) {
    SCInst* const previous = value->GetExtraSrcDef();
    if (previous && previous->Block() == any) previousValues.push_back(previous);
  }
  for (SCInst* const previous : previousValues) any->MoveToEnd(previous);
  if (!hasChanged) return false;

  const SCIfHeaderBlock* const enclosing = FindEnclosingIf(any);
  const SCBlock* const end = enclosing ? enclosing->footer : nullptr;
  for (SCBlock* block = any->GetSucc(0); block && block != end && !block->IsBreakOrContinue();
       block = block->GetSucc(0)) {
    if (block->IsIfHeader()) {
      block = block->As<SCIfHeaderBlock>()->footer;
    } else if (block->IsLoopHeader()) {
      block = block->As<SCLoopHeaderBlock>()->postLoopFooter;
    } else {
      for (const SCInst* inst : block->Insts()) {
        const bool readsQuads = inst->Has(OpTrait::ImplicitDerivatives) || inst->Is(IrOp::FetchDescriptor);
        if (inst->IsLive() && readsQuads) NoteQuadSources(any, inst);
      }
    }
  }
  return true;
}

SCComponentLiveness::SCComponentLiveness(SCShaderUnit& unit) {
  SCArena& arena = unit.Compiler().PassArena();
  const u32 components = CountComponents(unit);
  sets_ = arena.NewSpan<Sets>(unit.NumBlockIds());
  for (const SCBlock* block : unit.Blocks()) {
    SetsOf(block) = {{arena, components}, {arena, components}, {arena, components}};
  }
  unit.flags.Set(UnitFlag::LivenessComputed);

  // The blocks that the entry reaches are the program and, along the edges behind its exit, the subroutines.
  bool hasCalls = false;
  for (SCBlock* const block : unit.GetDfsOrder()) {
    ScanBlock(block);
    if (block->IsMirror()) SeedMirrorBlock(block);
    const SCBlock* const entry = block->functionEntry;
    if (entry && entry->IsSubrEntry()) SetsOf(entry).defined.OrWith(SetsOf(block).defined);
    hasCalls |= block->IsCallBlock();
  }

  // What is live behind one call must not seem live before another, so it reaches the subroutine only afterwards.
  for (const bool returnsToCallers : {false, true}) {
    for (bool changed = !returnsToCallers || hasCalls; changed;) {
      changed = false;
      for (const SCBlock* block : unit.GetReverseDfsOrder()) changed |= Propagate(block, returnsToCallers);
    }
  }
}

SCComponentLiveness::Sets& SCComponentLiveness::SetsOf(const SCBlock* block) const { return sets_[block->Id()]; }

// The instructions of a group all read before any of them writes. What is dead neither reads nor writes.
void SCComponentLiveness::ScanBlock(SCBlock* block) {
  Sets& sets = SetsOf(block);
  const SCInst* group = nullptr;
  for (const SCInst* inst : block->Insts()) {
    if (!group) group = inst;
    // A group that a phi starts is one of the joins at the head of the block, which the edges account for.
    const bool isJoin = group->IsPhi();
    if (!isJoin && inst->IsLive() && !inst->IsPhi()) AddUses(inst, sets.defined, sets.in);
    if (inst->Has(InstFlag::JoinNext)) continue;
    if (isJoin) {
      group = nullptr;
      continue;
    }
    for (const SCInst* member = std::exchange(group, nullptr); member != inst->Next(); member = member->Next()) {
      if (!member->IsLive() || member->IsPhi() || !IsTracked(member)) continue;
      AddComponents(sets.defined, member, member->WrittenChannels() | KeptChannels(member));
    }
  }
}

void SCComponentLiveness::SeedMirrorBlock(SCBlock* block) {
  SCAnyBlock* const any = block->As<SCMirrorBlock>()->mirrored;
  RefreshMirrorSets(any);
  const SCBlock* const header = FindEnclosingIf(block);
  for (const SCInst* value : any->outerValues) AddComponents(SetsOf(block).in, value, value->WrittenChannels());
  for (const SCInst* value : any->values) {
    if (!IsTracked(value)) continue;
    AddComponents(SetsOf(block).in, value, value->WrittenChannels());
    if (header) AddComponents(SetsOf(header).defined, value, value->WrittenChannels());
  }
}

// True if more has become live at the start of the block.
bool SCComponentLiveness::Propagate(const SCBlock* block, bool returnsToCallers) {
  // The edge behind an exit leads to the next subroutine, which is no part of what runs after it: a program's exit
  // has nothing live after it, and a subroutine's exit goes back to the calls, once they are known.
  if (block->IsExit()) return false;
  Sets& sets = SetsOf(block);
  if (!block->IsSubrExit()) {
    for (const SCBlock* succ : block->succs) sets.out.OrWith(SetsOf(succ).in);
  } else if (returnsToCallers) {
    for (const SCBlock* call : block->As<SCSubrExitBlock>()->entry->callers)
      sets.out.OrWith(SetsOf(call->GetSucc(0)).in);
  }
  if (returnsToCallers && block->IsSubrEntry()) return false;

  bool changed = false;
  if (const auto* call = block->As<SCCallBlock>()) {
    sets.defined.OrWith(SetsOf(call->callee).defined);
    sets.out.OrWith(SetsOf(call->callee).in);
  }
  for (const u32 component : sets.out) {
    if (!sets.defined.Test(component)) changed |= sets.in.Insert(component);
  }
  return changed;
}

}  // namespace qor::sc
