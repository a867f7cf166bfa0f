/*
 * Folds a doubled add into an output scale, and joins two writes of different channels of one
 * fixed register into one instruction. The merge walks down the chain of previous values behind
 * the instruction's source, looks at each member for a partner that reads it, and takes over the
 * partner's channels before unlinking it. The global and the local form share that walk and differ
 * only in where they search. Use counts are adjusted by hand here, except in a unit whose
 * KeepsUses holds.
 */
#include "compiler/middle/simplify/register_writes.h"

#include "compiler/ir/target_ops.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {
namespace {

// The chains of previous values that a merge looks down.
constexpr u32 kMaxMergeChain = 4;

bool ReadsAlike(const SCInst* a, u32 j, const SCInst* b, u32 k) {
  return a->GetSrcDef(j) == b->GetSrcDef(k) && a->GetSwizzle(j) == b->GetSwizzle(k) &&
         a->GetSrcNeg(j) == b->GetSrcNeg(k) && a->GetSrcAbs(j) == b->GetSrcAbs(k);
}

bool WritesWWithOthers(const SCInst* inst) {
  const ChannelSet written = inst->WrittenChannels();
  return written.Has(kW) && written != ChannelSet::Of(kW);
}

bool WritesSameFixedRegister(const SCInst* a, const SCInst* b) {
  return a->DstType() == b->DstType() && a->Dst().regNum == b->Dst().regNum;
}

// `partner` reads the chain member `member` as `inst` reads its own source, and writes what `inst` leaves: the two
// are one instruction that writes both channel sets.
bool CanMerge(const SCInst* inst, const SCInst* partner, const SCInst* member) {
  if (partner == inst || !partner->IsLive() || !partner->Is(inst->Opcode())) return false;
  if (!WritesSameFixedRegister(inst, partner) || partner->GetSrcDef(1) != member) return false;
  // The partner has a single source in total, while `inst` may also carry an extra one, which the
  // merge leaves in place.
  if (partner->numSrcs != 1 || inst->GetNumSrcsBeforeExtra() != 1) return false;
  if (partner->GetSrcNeg(1) != inst->GetSrcNeg(1) || partner->GetSrcAbs(1) != inst->GetSrcAbs(1)) return false;
  // Clamp, output scale and modes belong to the whole instruction, so one merged write could not
  // keep two settings.
  if (partner->Has(InstFlag::Clamp) != inst->Has(InstFlag::Clamp) || partner->outputScale != inst->outputScale ||
      partner->modes != inst->modes) {
    return false;
  }
  return (inst->WrittenChannels() & partner->WrittenChannels()).Empty();
}

// The channels that the partner reads of `member` reach `inst`'s own source unchanged: no member above it writes them.
bool ReadsThroughChain(const SCInst* inst, const SCInst* partner, const SCInst* member) {
  // If `inst` reads A, which writes x over a previous value B, a partner reading B.y passes, but
  // one reading B.x fails: through A, x would be A's value.
  const ChannelSet read = partner->GetSwizzle(1).ChannelsRead(partner->WrittenChannels());
  for (const SCInst* above = inst->GetSrcDef(1); above != member; above = above->GetExtraSrcDef()) {
    if (!(above->WrittenChannels() & read).Empty()) return false;
  }
  return true;
}

SCInst* FindPartnerAmongUsers(const SCInst* inst, const SCInst* member) {
  for (SCInst* const user : member->users) {
    if (CanMerge(inst, user, member) && ReadsThroughChain(inst, user, member)) return user;
  }
  return nullptr;
}

SCInst* FindPartnerAmongRoots(const SCInst* inst, const SCInst* member, const SCShaderUnit& unit) {
  for (SCInst* const root : unit.Roots()) {
    if (CanMerge(inst, root, member) && ReadsThroughChain(inst, root, member)) return root;
  }
  return nullptr;
}

}  // namespace

void MergeFixedRegisterWritesUngated(SCInst* inst, bool global, SCShaderUnit& unit) {
  if (!inst->Has(InstFlag::TargetDstReg) || WritesWWithOthers(inst) || inst->GetSrcDef(1) == nullptr) return;
  SCInst* member = inst->GetSrcDef(1);
  for (u32 depth = 0; member && depth < kMaxMergeChain; ++depth, member = member->GetExtraSrcDef()) {
    // Such a member ends the search, so the members below it are not tried either.
    if (member->HasResultSwizzle() || member->IsDeclarationLike()) return;
    SCInst* const partner = global ? FindPartnerAmongRoots(inst, member, unit) : FindPartnerAmongUsers(inst, member);
    if (!partner) continue;
    Swizzle swizzle = inst->GetSwizzle(1);
    // With `inst` writing x from x and the partner writing z from y, the result writes x and z,
    // and its swizzle reads y for z.
    for (const u32 channel : partner->WrittenChannels()) {
      inst->mask.Set(channel, partner->mask[channel]);
      swizzle.Set(channel, partner->GetSwizzle(1)[channel]);
    }
    // The partner read `member`; the merged write reads it through its own source.
    inst->SetSwizzle(1, swizzle);
    unit.outputs.Forget(partner);
    // One partner is merged per call; the walk stops here.
    RemoveReleasingSrcs(partner);
    return;
  }
}

SCInst* FoldDoubledAdd(SCInst* inst) {
  if (!inst->Is(IrOp::FAdd) || inst->Has(InstFlag::Needed)) return inst;
  if (inst->RequiresExactFloat()) return inst;
  // An add at scale 2 can become a move at 3, but at 3 it stays an add, since 4 is out of range.
  if (!ReadsAlike(inst, 1, inst, 2) || !IsResultScaleLegal(inst->outputScale + 1, IrOp::FAdd)) return inst;
  SCInst* const def = inst->GetSrcDef(1);
  inst->ChangeOpcode(IrOp::Mov);
  // The add counted its source twice and the move reads it once, so one use goes.
  if (def && !inst->Unit().KeepsUses()) def->UncountUse();
  ++inst->outputScale;
  return inst;
}

void MergeFixedRegisterWrites(SCInst* inst, SCShaderUnit& unit) {
  if (unit.Compiler().IsOptionEnabled(Option::SplitFixedRegisterW)) MergeFixedRegisterWritesUngated(inst, false, unit);
}

void MergeFixedRegisterWritesGlobal(SCInst* inst, SCShaderUnit& unit) {
  if (unit.Compiler().IsOptionEnabled(Option::SplitFixedRegisterW)) MergeFixedRegisterWritesUngated(inst, true, unit);
}

// The earlier generations scale any float result by 2^-3 to 2^3.
bool IsResultScaleLegal(i32 scale, IrOp op) {
  // No scale is legal for any opcode, integer ones included.
  if (scale == 0) return true;
  const TargetOpInfo& info = TargetInfoOf(op);
  const bool computesFloat =
      info.Has(TargetOpFlag::Alu) && !info.flags.HasAny(TargetOpFlag::Integer | TargetOpFlag::IntegerResult);
  return computesFloat && scale >= kMinOutputScale && scale <= kMaxOutputScale;
}

void RemoveReleasingSrcs(SCInst* inst) {
  // An instruction that is no longer live returns here, so its sources are not released twice.
  if (!inst->IsLive()) return;
  if (!inst->Unit().KeepsUses()) {
    for (const u32 k : inst->Srcs()) {
      if (SCInst* const def = inst->GetSrcDef(k)) def->UncountUse();
    }
  }
  inst->Remove();
}
}  // namespace qor::sc
