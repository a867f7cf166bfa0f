// The definition of each symbol that reaches the current point of a walk of the dominator tree.
#pragma once

#include "compiler/ir/unit/shader_unit.h"

namespace qor::sc {

// The symbol that gets a new value from the instruction, or null.
inline SCIlSymbol* GetDefinedSymbol(const SCInst* inst) {
  return inst->flags.HasAny(InstFlag::DstIsSymbol | InstFlag::TargetDstReg) ? inst->GetDstSymbol() : nullptr;
}

// Gives the instruction's destination the name that it has in SSA form.
void BindDst(SCInst* inst);

// What a temporary, or an element of a private array, holds before it is written: made in the entry block when first
// asked for, one for the unit.
SCInst* GetDefaultValueDef(SCShaderUnit& unit);

class SCReachingDefs {
 public:
  explicit SCReachingDefs(SCShaderUnit& unit);

  // A symbol that is read before it is written gets a definition in the entry block.
  SCInst* GetReachingDef(SCIlSymbol* symbol);
  void Define(const SCIlSymbol* symbol, SCInst* def);

  // Closing a scope takes back the definitions made since it was opened.
  u32 OpenScope() const { return undo_.size(); }
  void CloseScope(u32 scope);

 private:
  SCInst* CreateInitialDef(SCIlSymbol* symbol);
  SCInst* Declare(IrOp op, SCIlSymbol* symbol);
  SCInst* DeclareConstantVector(SCIlSymbol* symbol);

  SCShaderUnit& unit_;
  SCArenaVector<SCInst*> current_;  // By symbol id.
  SCArenaVector<std::pair<u32, SCInst*>> undo_;
};

}  // namespace qor::sc
