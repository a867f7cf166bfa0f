// Phis that merge nothing.
#include "compiler/middle/channels/trivial_phis.h"

#include "compiler/core/hash_table.h"
#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {

namespace {

// A copy that writes every channel read through it holds what its source holds there.
bool PassesOn(const SCInst* copy, Swizzle swizzle) {
  return copy->Is(IrOp::Mov) && copy->IsSrcUnmodified(1) && copy->GetSrcDef(1) &&
         copy->mask.Computed().HasAll(swizzle.ChannelsRead());
}

// What source k reads, seen through copies that change neither a value nor its channels.
SCInst* FindSrcBehindCopies(const SCInst* inst, u32 k) {
  SCInst* const def = inst->GetSrcDef(k);
  const Swizzle own = inst->GetSwizzle(k);
  Swizzle swizzle = own;
  SCInst* reached = def;
  for (; reached && PassesOn(reached, swizzle); reached = reached->GetSrcDef(1)) {
    swizzle = ComposeSwizzle(reached->GetSwizzle(1), swizzle);
  }
  return reached && reached != def && swizzle == own && reached->IsFlaggedTypeDst() ? reached : def;
}

}  // namespace

SCInst* FindUniqueSrcDef(const SCInst* phi) {
  SCInst* unique = nullptr;
  for (const u32 k : phi->Srcs()) {
    // A source that moves channels about, the phi's own included, brings another value than its definition holds.
    if (!phi->GetSwizzle(k).RestrictedTo(phi->WrittenChannels()).IsIdentity()) return nullptr;
    SCInst* const def = FindSrcBehindCopies(phi, k);
    if (!def || def == phi || def == unique) continue;
    if (unique) return nullptr;
    unique = def;
  }
  return unique;
}

void ReplaceAllUsesWith(SCInst* old, SCInst* replacement) {
  while (!old->users.empty()) {
    SCInst* const user = old->users.back();
    for (const u32 k : user->Srcs()) {
      if (user->GetSrcDef(k) == old) user->SetSrcDef(k, replacement);
    }
  }
}

// Last in, first out: a phi that read a removed one is looked at again, once however many of its sources went, until
// the compiler's limit on removed phis is reached.
void BypassTrivialPhis(SCShaderUnit& unit) {
  SCArena& arena = unit.Compiler().PassArena();
  SCArenaVector<SCInst*> pending(arena);
  SCHashSet<const SCInst*> queued(arena);
  for (const SCBlock* const block : unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      if (inst->IsPhi() && inst->IsLive() && queued.Insert(inst)) pending.push_back(inst);
    }
  }
  const i32 limit = unit.Compiler().limits.removedPhis;
  while (!pending.empty() && unit.removedPhis < limit) {
    SCInst* const phi = pending.back();
    pending.pop_back();
    queued.Erase(phi);
    if (!phi->IsLive()) continue;
    SCInst* const source = FindUniqueSrcDef(phi);
    if (!source) continue;
    for (SCInst* const user : phi->users) {
      if (user->IsPhi() && user != phi && queued.Insert(user)) pending.push_back(user);
    }
    ReplaceAllUsesWith(phi, source);
    phi->Remove();
    ++unit.removedPhis;
  }
}

// A phi ignores the modifiers that its operands carry; the move would apply them. The phis stay at the head of the
// block.
void ReducePhiToMove(SCInst* phi, u32 k) {
  phi->Operand(k).neg = phi->Operand(k).abs = false;
  phi->ReduceToMoveOfSrc(k);
  phi->Clear(InstFlag::Slotless | InstFlag::WritesNothing);
  phi->Block()->InsertAfterPhis(phi);
}

}  // namespace qor::sc
