// Phis that merge nothing.
#include "compiler/middle/channels/trivial_phis.h"

#include "compiler/cfg/shader_unit.h"

namespace qor::sc {

SCInst* FindUniqueSrcDef(const SCInst* phi) {
  SCInst* unique = nullptr;
  for (const u32 k : phi->Srcs()) {
    SCInst* const def = phi->GetSrcDef(k);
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

// In the order of the list, so that a run of such phis hands its readers over once.
void BypassTrivialPhis(SCShaderUnit& unit) {
  SCArenaVector<SCInst*> pending(unit.Compiler().PassArena());
  for (const SCBlock* const block : unit.Blocks()) {
    for (SCInst* const inst : block->Insts()) {
      if (inst->IsPhi()) pending.push_back(inst);
    }
  }
  for (u32 i = 0; i < pending.size(); ++i) {
    SCInst* const phi = pending[i];
    if (!phi->IsLive() || phi->WrittenChannels().Empty() || phi->Block()->IsSubrEntry()) continue;
    SCInst* const source = FindUniqueSrcDef(phi);
    if (!source) continue;
    for (SCInst* const user : phi->users) {
      if (user->IsPhi()) pending.push_back(user);
    }
    ReplaceAllUsesWith(phi, source);
    phi->Remove();
  }
}

}  // namespace qor::sc
