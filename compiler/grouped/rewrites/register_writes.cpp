// Rewrites of single writes: a doubled add folded into an output scale, two writes of one fixed register merged, and a
// definition split from its readers by a move.
#include "compiler/grouped/rewrites/rewrite_support.h"
#include "compiler/grouped/rewrites/value_rewrites.h"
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
  if (partner->numSrcs != 1 || inst->GetNumSrcsBeforeExtra() != 1) return false;
  if (partner->GetSrcNeg(1) != inst->GetSrcNeg(1) || partner->GetSrcAbs(1) != inst->GetSrcAbs(1)) return false;
  if (partner->Has(InstFlag::Clamp) != inst->Has(InstFlag::Clamp) || partner->outputScale != inst->outputScale ||
      partner->modes != inst->modes) {
    return false;
  }
  return (inst->WrittenChannels() & partner->WrittenChannels()).Empty();
}

// The channels that the partner reads of `member` reach `inst`'s own source unchanged: no member above it writes them.
bool ReadsThroughChain(const SCInst* inst, const SCInst* partner, const SCInst* member) {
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
    if (member->HasResultSwizzle() || member->IsDeclarationLike()) return;
    SCInst* const partner = global ? FindPartnerAmongRoots(inst, member, unit) : FindPartnerAmongUsers(inst, member);
    if (!partner) continue;
    Swizzle swizzle = inst->GetSwizzle(1);
    for (const u32 channel : partner->WrittenChannels()) {
      inst->mask.Set(channel, partner->mask[channel]);
      swizzle.Set(channel, partner->GetSwizzle(1)[channel]);
    }
    // The partner read `member`; the merged write reads it through its own source.
    inst->SetSwizzle(1, swizzle);
    unit.outputs.Forget(partner);
    RemoveReleasingSrcs(partner);
    return;
  }
}

SCInst* FoldDoubledAdd(SCInst* inst) {
  if (!inst->Is(IrOp::FAdd) || inst->Has(InstFlag::Needed)) return inst;
  if (inst->Unit().Compiler().RequiresExactFloat(*inst)) return inst;
  if (!ReadsAlike(inst, 1, inst, 2) || !IsResultScaleLegal(inst->outputScale + 1, IrOp::FAdd)) return inst;
  SCInst* const def = inst->GetSrcDef(1);
  inst->ChangeOpcode(IrOp::Mov);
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

void SplitDefWithMove(SCInst* user, u32 k, SCInst* def, SCShaderUnit&) {
  const u32 uses = def->GetUseCount();
  const bool needed = def->Has(InstFlag::Needed);
  // The copy computes the value and takes over the uses of the sources; the definition becomes a move of the copy.
  SCInst* const copy = def->Clone();
  def->Block()->InsertBefore(def, copy);
  // The copy keeps the kind of what it writes: a constant-cache read stays one, and only the move takes a register.
  if (!copy->Has(InstFlag::TargetDstReg)) copy->SetOperandReg(0, def->DstType(), i32(copy->Id()));
  copy->AddSrcUses();
  for (const u32 j : def->Srcs()) def->ResetOperand(j);
  def->numSrcs = 0;
  def->Clear(InstFlag::HasExtraSrc | InstFlag::Clamp | InstFlag::TargetDstReg);
  def->SetOpcode(IrOp::Mov);
  def->numSrcs = 1;
  def->outputScale = 0;
  def->modes = {};
  // A partial write's readers also read the channels of its previous values, which the move must pass on.
  ChannelSet provided;
  for (const SCInst* member = copy; member; member = member->GetExtraSrcDef()) provided |= member->WrittenChannels();
  def->mask = ChannelMask(provided);
  def->SetDstToOwnTemp();
  def->SetOperandFrom(1, {.regNum = i32(copy->Id()), .regType = copy->DstType()});
  def->SetSrcDef(1, copy);
  copy->SetUseCount(1);
  def->SetUseCount(uses);
  if (user->GetSrcDef(k) != def) user->SetSrcDefCounted(k, def);
  def->Set(InstFlag::Needed, needed);
  def->ClearSwizzlesOfUnwrittenChannels();
}

SCInst* GetSrcDefOr(const SCInst* inst, u32 k, SCInst* fallback) { return inst ? inst->GetSrcDef(k) : fallback; }

}  // namespace qor::sc
