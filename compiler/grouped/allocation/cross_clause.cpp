#include "compiler/grouped/allocation/cross_clause.h"

#include "compiler/grouped/allocation/channel_liveness.h"
#include "compiler/grouped/allocation/groups.h"
#include "compiler/ir/component_sources.h"
#include "compiler/ir/inst.h"
#include "compiler/ir/reg_types.h"
#include "compiler/ir/unit/block.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

// The first instruction of the group that ends just before `inst`, or null at the start of the block.
SCInst* PreviousGroupStart(SCInst* inst) {
  SCInst* const last = inst->Prev();
  return last->IsMarker() ? nullptr : GroupFirst(last);
}

bool HasLiveAlu(const SCArenaVector<SCInst*>& group) {
  return std::any_of(group.begin(), group.end(),
                     [](const SCInst* inst) { return inst->IsLive() && inst->Has(OpTrait::AluClass); });
}

bool OpensClause(const SCArenaVector<SCInst*>& group) {
  return std::any_of(group.begin(), group.end(), [](const SCInst* inst) { return inst->Has(InstFlag::GroupStart); });
}

u32 CountSrcs(const SCInst& inst) { return inst.Has(OpTrait::VariableSrcs) ? inst.numSrcs : inst.GetNumFixedSrcs(); }

bool IsBefore(const SCInst* inst, const SCShaderUnit& unit) { return inst->Id() <= unit.classic.instWatermark; }

// Every channel that the operand reads comes from one member of the previous group: the first channel's writer, or
// an instruction of its partial-write chain next to it.
bool ReadsPreviousGroup(const SCInst* reader, u32 k, SCInst* previous) {
  SCInst* const def = reader->GetSrcDef(k);
  const SCInst* first = nullptr;
  bool readsAny = false;
  for (const u32 channel : reader->GetSwizzle(k).ChannelsRead()) {
    const ComponentDef source = FindComponentSource(def, channel);
    if (!source.def || !source.def->IsFlaggedTypeDst()) return false;
    if (!FindGroupMemberWriting(previous, source.def, source.component)) return false;
    if (!first) first = source.def;
    const bool sameValue = source.def == first || source.def->GetExtraSrcDef() == first ||
                           (first->HasExtraSrc() && first->GetLastSrcDef() == source.def);
    if (!sameValue) return false;
    readsAny = true;
  }
  return readsAny;
}

// The channels that a copy of the marked read's value must write, and what it copies.
struct CopyRequest {
  SCInst* value;
  ChannelMask mask;
};

CopyRequest RequestFor(const SCInst* reader, u32 k) {
  SCInst* const def = reader->GetSrcDef(k);
  const Swizzle swizzle = reader->GetSwizzle(k);
  if (def->Has(OpTrait::MemAccess)) return {def, ChannelMask(swizzle.ChannelsRead())};
  if (const i32 channel = swizzle.UniformSelector(); channel >= 0) {
    const ComponentDef source = FindComponentSource(def, u32(channel));
    if (source.def) return {source.def, ChannelMask(ChannelSet::Of(source.component))};
  }
  return {def, def->mask};
}

}  // namespace

void MarkCrossClauseReads(SCInst* first) {
  SCShaderUnit& unit = first->Unit();
  // A group that control or order holds in place is its own reference: it reads nothing of the group before it.
  SCInst* const previousStart = first->Info().layout.Has(OpLayout::Held) ? first : PreviousGroupStart(first);
  if (!previousStart) return;
  SCArenaVector<SCInst*> group(unit.Compiler().PassArena());
  SCArenaVector<SCInst*> previous(unit.Compiler().PassArena());
  CollectGroup(first, group);
  CollectGroup(previousStart, previous);
  if (!HasLiveAlu(previous) || !HasLiveAlu(group) || previousStart->Has(InstFlag::CrossClauseCopy)) return;
  if (OpensClause(group) || first->Has(InstFlag::ReadsAcrossClause)) return;
  for (SCInst* const member : group) {
    if (!member->IsLive() || !IsBefore(member, unit)) continue;
    for (u32 k = 1; k <= CountSrcs(*member); ++k) {
      const SCInst* const def = member->GetSrcDef(k);
      if (!def || !IsBefore(def, unit) || !InfoOf(def->DstType()).Has(RegTypeFlag::Value)) continue;
      if (!ReadsPreviousGroup(member, k, previousStart)) continue;
      member->Set(InstFlag::ReadsAcrossClause);
      member->Operand(k).readsAcrossClause = true;
    }
  }
}

// A group that control or order holds in place opens a clause of its own: a clause that reaches it ends there.
bool NeedsClauseBreak(const SCInst* inst) {
  const auto held = [](const SCInst* member) { return member->Info().layout.Has(OpLayout::Held); };
  if (held(inst)) return true;
  const SCInst* last = inst;
  while (last->Has(InstFlag::JoinNext) && !last->Next()->IsMarker()) last = last->Next();
  u32 count = 0;
  while (!last->IsMarker()) {
    const SCInst* first = last;
    while (!first->Prev()->IsMarker() && first->Prev()->Has(InstFlag::JoinNext)) first = first->Prev();
    if (held(first)) return false;
    for (const SCInst* member = last;; member = member->Prev()) {
      if (member->IsLive()) {
        if (member->Has(InstFlag::GroupStart)) return false;
        if (++count >= kMaxClauseInsts) return true;
      }
      if (member == first) break;
    }
    last = first->Prev();
  }
  return false;
}

SCInst* MakeMaskedCopy(SCInst* source, ChannelMask mask, i32 reg) {
  SCInst* const copy = SCCreateInst(source->Unit(), IrOp::Mov);
  copy->SetOperandReg(0, RegType::Temp, reg);
  copy->mask = mask;
  copy->SetOperandFrom(
      1,
      {.regNum = source->Dst().regNum, .regType = source->DstType(), .swizzle = Swizzle::IdentityOn(mask.Written())});
  copy->SetSrcDef(1, source);
  copy->AddExtraSrc(source);
  copy->Set(InstFlag::ForwardedProducer | InstFlag::AllocatorMarked);
  return copy;
}

namespace {

// The copies that one reading group makes, in the order they stand before it.
class CrossClauseCopies {
 public:
  CrossClauseCopies(SCInst* first, SCArenaVector<SCInst*>& copies) : first_(first), copies_(copies) {}

  // A copy of `request`'s channels of its value: one already made where it covers them, else a new one, put at the
  // end of the copies or, for a value that a later copy inherits, at their front.
  SCInst* CopyOf(CopyRequest request, bool atFront) {
    for (SCInst* const made : copies_) {
      if (made->GetSrcDef(1) != request.value) continue;
      const ChannelSet left = request.mask.Written() - made->WrittenChannels();
      if (left.Empty()) return made;
      request.mask = request.mask.RestrictedTo(left);
    }
    SCShaderUnit& unit = first_->Unit();
    if (copies_.size() == kMaxCrossClauseCopies) {
      unit.Compiler().Fail(SCError::Internal, "a group reads more values across a clause than it has copies for");
    }
    SCInst* const copy = MakeMaskedCopy(request.value, request.mask, request.value->Dst().regNum);
    first_->Block()->InsertBefore(atFront && !copies_.empty() ? copies_.front() : first_, copy);
    copies_.insert(atFront ? copies_.begin() : copies_.end(), copy);
    ++unit.classic.crossClauseCopies;
    return copy;
  }

  // The channels that a partial write keeps from the writes before it are read across the clause as well: each
  // earlier write of the chain gets a copy of the read channels that it provides. A copy that writes all its value
  // writes then keeps the earlier copy's channels, so the read sees copies only.
  void CopyInherited(SCInst* value, SCInst* copy, ChannelSet read) {
    ChannelSet left = read - value->mask.Written();
    SCInst* nearer = copy;
    for (SCInst* earlier = value->GetExtraSrcDef(); earlier && !left.Empty(); earlier = earlier->GetExtraSrcDef()) {
      const ChannelSet provided = left & earlier->mask.Written();
      const bool linkable =
          nearer && nearer->GetExtraSrcDef() == value && nearer->WrittenChannels() == value->mask.Written();
      value = earlier;
      if (provided.Empty()) {
        nearer = nullptr;
        continue;
      }
      SCInst* const earlierCopy = CopyOf({earlier, earlier->mask.RestrictedTo(provided)}, true);
      if (linkable) nearer->SetSrcDef(nearer->numSrcs, earlierCopy);
      nearer = earlierCopy;
      left = left - provided;
    }
  }

 private:
  SCInst* first_;
  SCArenaVector<SCInst*>& copies_;
};

}  // namespace

void RepairCrossClauseReads(SCInst* first) {
  SCShaderUnit& unit = first->Unit();
  SCArenaVector<SCInst*> group(unit.Compiler().PassArena());
  CollectGroup(first, group);
  SCArenaVector<SCInst*> copies(unit.Compiler().PassArena());
  CrossClauseCopies maker(first, copies);
  for (SCInst* const member : group) {
    if (!member->IsLive() || !member->Has(InstFlag::ReadsAcrossClause)) continue;
    for (u32 k = 1; k <= member->numSrcs; ++k) {
      if (!member->Operand(k).readsAcrossClause || !member->GetSrcDef(k)) continue;
      SCInst* const def = member->GetSrcDef(k);
      const CopyRequest request = RequestFor(member, k);
      SCInst* const copy = maker.CopyOf(request, false);
      if (request.value == def && def->HasExtraSrc() && !def->Has(OpTrait::MemAccess)) {
        maker.CopyInherited(def, copy, member->GetSwizzle(k).ChannelsRead());
      }
      member->SetSrcDef(k, copy);
      member->Operand(k).readsAcrossClause = false;
    }
  }
  if (copies.empty()) return;
  if (first->Has(InstFlag::GroupStart)) {
    copies.front()->Set(InstFlag::GroupStart);
    first->Clear(InstFlag::GroupStart);
  }
  for (SCInst* const copy : copies) {
    copy->Set(InstFlag::JoinNext, copy != copies.back());
    copy->Set(InstFlag::CrossClauseCopy);
  }
}

}  // namespace qor::sc
